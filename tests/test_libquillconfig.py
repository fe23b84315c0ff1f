"""libquillconfig: the INI completion and value map, the resource folder and the
start-up flags, driven as the settings object and the host drive them."""

import configparser
import os
import pathlib
import shutil
import subprocess
import sys
import types

import pytest

import conftest
import libquillconfig

MODEL = [
    {"api": {"api_key": "", "private_key": "", "camposlibres": ""}},
    {"windows": {"idioma": "es", "autocierre_tiempo": "60", "tema": "DarkBlue16", "appandroid": "1"}},
]

MODEL_TEXT = (
    "[api]\napi_key = \nprivate_key = \ncamposlibres = \n\n"
    "[windows]\nidioma = es\nautocierre_tiempo = 60\ntema = DarkBlue16\nappandroid = 1\n\n"
)


def settings(text=None, model=MODEL, ficheroini="config.ini"):
    """A settings object as its constructor leaves it before calling manejoini."""
    if text is not None:
        conftest.write_config(text)
    parser = configparser.ConfigParser()
    parser.read("config.ini", encoding="utf-8")
    return types.SimpleNamespace(configparser=parser, modelo=model, ficheroini=ficheroini)


def config_text():
    return pathlib.Path("config.ini").read_bytes().decode("utf-8").replace(os.linesep, "\n")


# -- module contents ---------------------------------------------------------

ORDER = ["configparser", "os", "sys", "FTP", "sg", "psutil", "time", "path", "rmtree",
         "FtpUploadTracker", "splash", "foldimg", "parametros", "defsilencio", "update",
         "actualizar_variables", "manejoini"]


def test_module_contents_stand_in_their_order():
    import ftplib
    import PySimpleGUI
    import psutil

    names = [n for n in vars(libquillconfig) if not n.startswith("__")]
    assert names == ORDER
    m = libquillconfig
    assert (m.configparser, m.os, m.sys, m.FTP, m.sg, m.psutil, m.time, m.path, m.rmtree) == (
        configparser, os, sys, ftplib.FTP, PySimpleGUI, psutil, __import__("time"), os.path,
        shutil.rmtree)
    assert m.parametros.__bases__ == (object,)


@pytest.mark.parametrize("function, signature", [
    ("manejoini", "(self: object, enc: object = 'utf-8')"),
    ("actualizar_variables", "(self: object)"),
    ("foldimg", "(cdir: object)"),
    ("defsilencio", "()"),
    ("update", "(cual: object, nversion: object = None)"),
])
def test_parameter_names_and_defaults(function, signature):
    assert getattr(libquillconfig, function).__doc__.startswith(function + signature)


@pytest.mark.parametrize("missing", ["PySimpleGUI", "psutil"])
def test_import_fails_without_an_outside_package(missing):
    code = ("import sys; sys.modules[%r] = None\n"
            "sys.path[:0] = [%r, %r]\n"
            "import libquillconfig" % (missing, str(conftest.BUNDLE), str(conftest.STAND_INS)))
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert done.returncode != 0
    assert "ImportError" in done.stderr or "ModuleNotFoundError" in done.stderr


# -- manejoini ---------------------------------------------------------------

@pytest.mark.parametrize("before, lnuevo, after", [
    pytest.param(None, True, MODEL_TEXT, id="no-file"),
    pytest.param(
        "# mis ajustes\n[api]\nAPI_KEY=clave\nprivate_key   =   secreto\ncamposlibres=\n\n"
        "[windows]\n; comentario\nidioma=fr\nautocierre_tiempo=6\ntema=Reddit\nappandroid=si\n",
        False,
        "[api]\napi_key = clave\nprivate_key = secreto\ncamposlibres = \n\n"
        "[windows]\nidioma = fr\nautocierre_tiempo = 6\ntema = Reddit\nappandroid = si\n\n",
        id="complete-file"),
    pytest.param(
        "[api]\napi_key = k\nprivate_key = p\ncamposlibres = \n"
        "[windows]\ntema = Reddit\nidioma = de\nappandroid = 0\n",
        True,
        "[api]\napi_key = k\nprivate_key = p\ncamposlibres = \n\n"
        "[windows]\ntema = Reddit\nidioma = de\nappandroid = 0\nautocierre_tiempo = 60\n\n",
        id="one-option-missing"),
    pytest.param(
        "[windows]\nidioma = \nautocierre_tiempo = \ntema = \nappandroid = \n"
        "[api]\napi_key = \nprivate_key = \ncamposlibres = \n",
        False,
        "[windows]\nidioma = \nautocierre_tiempo = \ntema = \nappandroid = \n\n"
        "[api]\napi_key = \nprivate_key = \ncamposlibres = \n\n",
        id="empty-values-count-as-present"),
    pytest.param(
        "[API]\napi_key = grande\n\n[windows]\nidioma = es\nautocierre_tiempo = 60\n"
        "tema = DarkBlue16\nappandroid = 1\n",
        True,
        "[API]\napi_key = grande\n\n"
        "[windows]\nidioma = es\nautocierre_tiempo = 60\ntema = DarkBlue16\nappandroid = 1\n\n"
        "[api]\napi_key = \nprivate_key = \ncamposlibres = \n\n",
        id="section-API-in-capitals"),
    pytest.param(
        "[otra]\nvalor = 1\nlista = a\n\tb\n[api]\napi_key = k\nprivate_key = p\ncamposlibres = x\n"
        "extra = sí\n[windows]\nidioma = es\nautocierre_tiempo = 60\ntema = DarkBlue16\n"
        "appandroid = 1\n[última]\n",
        False,
        "[otra]\nvalor = 1\nlista = a\n\tb\n\n"
        "[api]\napi_key = k\nprivate_key = p\ncamposlibres = x\nextra = sí\n\n"
        "[windows]\nidioma = es\nautocierre_tiempo = 60\ntema = DarkBlue16\nappandroid = 1\n\n"
        "[última]\n\n",
        id="extra-sections-and-options-stay"),
])
def test_manejoini_completes_and_rewrites(before, lnuevo, after, capsys):
    self = settings(before)
    assert libquillconfig.manejoini(self) is lnuevo
    assert config_text() == after
    assert capsys.readouterr().out == ""
    # The parser holds what was written, so a second pass adds nothing.
    assert libquillconfig.manejoini(self) is False
    assert config_text() == after


def test_manejoini_takes_keywords_and_another_encoding():
    self = settings("[api]\napi_key = ñandú\n")
    assert libquillconfig.manejoini(self=self, enc="latin-1") is True
    assert pathlib.Path("config.ini").read_bytes().decode("latin-1").startswith(
        "[api]" + os.linesep + "api_key = ñandú" + os.linesep)


OLD = "[api]\napi_key = k\nprivate_key = p\n"


def lock_file(path):
    """Makes `path` unwritable, for root too (chattr); gives the undo."""
    if os.geteuid() != 0:
        os.chmod(path, 0o444)
        return lambda: os.chmod(path, 0o644)
    if shutil.which("chattr") is None or subprocess.run(["chattr", "+i", path]).returncode:
        pytest.skip("no way to lock a file against root here")
    return lambda: subprocess.run(["chattr", "-i", path], check=True)


@pytest.mark.parametrize("how", ["locked-file", "unknown-encoding", "unencodable-value",
                                 "folder-of-that-name", "missing-folder"])
def test_failed_rewrite_prints_keeps_old_file_and_result(how, capsys, workdir):
    conftest.write_config(OLD)
    self = settings()
    enc, undo = "utf-8", None
    if how == "locked-file":
        undo = lock_file("config.ini")
    elif how == "unknown-encoding":
        enc = "no-such-encoding"
    elif how == "unencodable-value":
        enc = "ascii"
        self.configparser.set("api", "api_key", "señal")
    elif how == "folder-of-that-name":
        os.mkdir("carpeta.ini")
        self.ficheroini = "carpeta.ini"
    else:
        self.ficheroini = os.path.join("no-existe", "config.ini")
    try:
        assert libquillconfig.manejoini(self, enc) is True
    finally:
        if undo:
            undo()
    out = capsys.readouterr().out
    assert out.startswith("No se grabo fichero config  ") and out.count("\n") == 1
    assert len(out.strip()) > len("No se grabo fichero config")
    # The old file is whole, and nothing was left beside it.
    assert pathlib.Path("config.ini").read_text(encoding="utf-8") == OLD
    assert sorted(os.listdir(workdir)) == sorted(["config.ini"] + (["carpeta.ini"] if how.startswith("folder") else []))
    # The completion stands in the parser for this run.
    assert self.configparser.get("windows", "tema") == "DarkBlue16"


def test_rewrite_through_a_link_writes_the_file_it_names(workdir):
    real = workdir / "ajustes" / "config.ini"
    real.parent.mkdir()
    real.write_text(OLD, encoding="utf-8")
    os.symlink(real, "config.ini")
    libquillconfig.manejoini(settings())
    assert os.path.islink("config.ini")
    assert "[windows]" in real.read_text(encoding="utf-8")
    assert sorted(os.listdir(real.parent)) == ["config.ini"]


@pytest.mark.parametrize("text, model, error", [
    ("[api]\napi_key = 100%\n", MODEL, configparser.InterpolationSyntaxError),
    (None, {"api": {"api_key": ""}}, TypeError),
    (None, [["api"]], TypeError),
])
def test_manejoini_lets_parser_and_model_errors_through(text, model, error):
    with pytest.raises(error):
        libquillconfig.manejoini(settings(text, model))


def test_manejoini_needs_the_three_attributes(capsys):
    parser = configparser.ConfigParser()
    with pytest.raises(AttributeError, match="ficheroini"):
        libquillconfig.manejoini(types.SimpleNamespace(configparser=parser, modelo=MODEL))
    # Not a failed write: nothing printed, no file, and the completion came first.
    assert capsys.readouterr().out == "" and not os.path.exists("config.ini")
    assert parser.get("windows", "tema") == "DarkBlue16"


# -- actualizar_variables ------------------------------------------------------

def test_value_map_follows_the_model_and_is_new_each_call():
    self = settings("[windows]\ntema = Reddit\nidioma = %(tema)s-x\n[api]\nAPI_KEY = k\n"
                    "ajeno = 1\n[otra]\nappandroid = 0\n")
    first = libquillconfig.actualizar_variables(self)
    assert list(first.items()) == [
        ("api_key", "k"), ("private_key", None), ("camposlibres", None),
        ("idioma", "Reddit-x"), ("autocierre_tiempo", None), ("tema", "Reddit"), ("appandroid", None)]
    second = libquillconfig.actualizar_variables(self=self)
    assert second == first and second is not first
    second["tema"] = "otro"
    assert libquillconfig.actualizar_variables(self)["tema"] == "Reddit"


def test_value_map_after_completion_and_repeated_option():
    self = settings("[API]\napi_key = grande\n")
    libquillconfig.manejoini(self)
    assert libquillconfig.actualizar_variables(self)["api_key"] == ""
    model = [{"a": {"x": "1", "y": "2"}}, {"b": {"x": "3"}}]
    twice = settings("[a]\nx = 1\ny = 2\n[b]\nx = 3\n", model)
    assert list(libquillconfig.actualizar_variables(twice).items()) == [("x", "3"), ("y", "2")]


# -- foldimg -----------------------------------------------------------------

BUNDLE = os.path.dirname(os.path.abspath(libquillconfig.__file__))


@pytest.mark.parametrize("cdir, expected", [
    ("img", ["img"]),
    ("img\\api.png", ["img", "api.png"]),
    ("img/api.png", ["img", "api.png"]),
    ("img\\\\es.png", ["img", "es.png"]),
    ("locale/", ["locale"]),
    ("./img/../locale\\", ["locale"]),
    ("", []),
])
@pytest.mark.parametrize("meipass", [None, "unpacked"])
def test_foldimg_inside_the_bundle_folder(cdir, expected, meipass, monkeypatch, tmp_path):
    if meipass:
        monkeypatch.setattr(sys, "_MEIPASS", str(tmp_path / meipass), raising=False)
        base = str(tmp_path / meipass)
    else:
        monkeypatch.delattr(sys, "_MEIPASS", raising=False)
        base = BUNDLE
    assert libquillconfig.foldimg(cdir) == os.path.join(base, *expected)
    assert libquillconfig.foldimg(cdir=cdir) == os.path.join(base, *expected)


def test_foldimg_beside_absolute_and_wrong_type(monkeypatch, tmp_path):
    monkeypatch.setattr(sys, "_MEIPASS", str(tmp_path / "F"), raising=False)
    assert libquillconfig.foldimg("..\\otro\\x.png") == str(tmp_path / "otro" / "x.png")
    assert libquillconfig.foldimg("/var//tmp/./a/") == "/var/tmp/a"
    with pytest.raises(TypeError):
        libquillconfig.foldimg(3)


def test_foldimg_finds_the_built_pictures(monkeypatch):
    monkeypatch.delattr(sys, "_MEIPASS", raising=False)
    assert os.path.isfile(libquillconfig.foldimg("img\\hola.ico"))


# -- parametros and defsilencio ------------------------------------------------

@pytest.mark.parametrize("argv, lista, silent", [
    (["C:\\Prog\\VozTrama.exe"], None, False),
    (["C:\\Prog\\VozTrama.exe", "S", "TEST"], ["c:\\prog\\voztrama.exe", "s", "test"], True),
    (["prog", "x", "s"], ["prog", "x", "s"], True),
    (["prog", "x", "S"], ["prog", "x", "s"], True),
    (["prog", "-s"], ["prog", "-s"], False),
    (["prog", "silencio"], ["prog", "silencio"], False),
    (["prog", "s "], ["prog", "s "], False),
    (["s", "t"], ["s", "t"], False),
    (["S"], None, False),
])
def test_command_line_flags(argv, lista, silent, monkeypatch):
    monkeypatch.setattr(sys, "argv", argv)
    lpara = libquillconfig.parametros()
    assert lpara.activo is (lista is not None)
    if lista is None:
        with pytest.raises(AttributeError):
            lpara.listaparametro
    else:
        assert lpara.listaparametro == lista
    assert libquillconfig.defsilencio() is silent
    # Read once, at construction.
    monkeypatch.setattr(sys, "argv", ["otro", "Z"])
    assert getattr(lpara, "listaparametro", None) == lista


def test_defsilencio_never_raises_and_takes_no_argument(monkeypatch):
    monkeypatch.setattr(sys, "argv", None)
    assert libquillconfig.defsilencio() is False
    monkeypatch.delattr(sys, "argv")
    assert libquillconfig.defsilencio() is False
    with pytest.raises(TypeError):
        libquillconfig.defsilencio(1)


def test_parametros_documentation():
    doc = libquillconfig.parametros.__doc__
    assert doc.splitlines()[:2] == ["control de paremtros", "ejemplo de uso"]
    assert "lpara" in doc and "activo" in doc and "listaparametro" in doc and '"test"' in doc
