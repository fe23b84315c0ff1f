"""The self-update against a real FTP update server (pyftpdlib on 127.0.0.1, port
212), with programs signed by the signing command, real processes named like the
program, and the recording GUI double."""

import builtins
import configparser
import ctypes
import ctypes.util
import ftplib
import os
import pathlib
import shutil
import subprocess
import sys
import uuid

import psutil
import pytest

import conftest
import libquillconfig
from ftpserver import UpdateServer

USER, PASSWORD = "actualizador", "clave-de-prueba"
SIGN = conftest.BUILD / "tools" / "voztrama-sign"
INFO = "icon-information"
OLD = b"programa instalado\n"
NEW = bytes(range(256)) * 78 + b"fin"      # 19971 bytes: blocks of 8192, 8192 and 3587
NEW_BARS = [49, 53, 55]                     # 45 + round(8192/19971*10), ... , 45 + 10


def sign(key, program, app, version):
    subprocess.run([str(SIGN), "sign", str(key), str(program), app, version], check=True)


@pytest.fixture(scope="session")
def signing_key(tmp_path_factory):
    """A key pair made by the signing command; the secret key lives outside the project."""
    key = tmp_path_factory.mktemp("firma") / "actualizaciones.key"
    done = subprocess.run([str(SIGN), "keygen", str(key)], capture_output=True, text=True, check=True)
    return key, done.stdout.strip()


@pytest.fixture
def app():
    """A name no other process on the machine carries (and short enough for the kernel's process name)."""
    return "vz" + uuid.uuid4().hex[:8]


class Updates:
    """The update server's folder tree and the server over it."""

    def __init__(self, root, app, key, monkeypatch):
        self.root, self.app, self.key, self.monkeypatch = root, app, key, monkeypatch
        self.server = None
        (root / app).mkdir(parents=True)

    def publish(self, version, content=NEW, signed=True, signed_as=None):
        """The program in a version folder, signed for this application and
        version, or for those `signed_as` names (application, version)."""
        folder = self.root / self.app / version
        folder.mkdir()
        program = folder / (self.app + ".exe")
        program.write_bytes(content)
        if signed:
            sign(self.key, program, *(signed_as or (self.app, version)))
        return program

    def start(self, **options):
        self.server = UpdateServer(self.root, USER, PASSWORD, **options).start()
        return self.server

    def stop(self):
        if self.server is not None:
            self.server.stop()


@pytest.fixture
def updates(tmp_path, app, signing_key, monkeypatch):
    key, public = signing_key
    monkeypatch.setenv("VOZTRAMA_UPDATE_HOST", "127.0.0.1")
    monkeypatch.setenv("VOZTRAMA_UPDATE_USER", USER)
    monkeypatch.setenv("VOZTRAMA_UPDATE_PASSWORD", PASSWORD)
    monkeypatch.setenv("VOZTRAMA_UPDATE_PUBLIC_KEY", public)
    monkeypatch.setattr(sys, "argv", ["voztrama"])
    site = Updates(tmp_path / "ftp", app, key, monkeypatch)
    yield site
    site.stop()


@pytest.fixture
def installed(app):
    """The program in the working folder after its first run ("bak" exists)."""
    pathlib.Path(app + ".exe").write_bytes(OLD)
    os.mkdir("bak")


@pytest.fixture
def copies(tmp_path, app):
    """Starts n real processes whose name is the program's file name."""
    started = []

    def start(n):
        program = tmp_path / "copias" / (app + ".exe")
        program.parent.mkdir(exist_ok=True)
        shutil.copy("/bin/sleep", program)
        started.extend(subprocess.Popen([str(program), "120"]) for _ in range(n))
        names = lambda: [p.info["name"] for p in psutil.process_iter(["name"])]  # noqa: E731
        assert names().count(app + ".exe") == n
        return started

    yield start
    for process in started:
        process.kill()
        process.wait()


def run(app, version="1.0"):
    """What update ends with: ("return", value) or ("exit", the exit request's code)."""
    try:
        return "return", libquillconfig.update(app, version)
    except SystemExit as request:
        return "exit", request.code


def splash_of(gui):
    windows = gui.titled("Window Title")
    assert len(windows) <= 1
    return windows[0] if windows else None


def bars(gui):
    window = splash_of(gui)
    return [args[0] for args, _ in window.find("-PROGRESS_BAR-").updates] if window else []


def notices(gui):
    return [(m.title, m.message, m.args, m.kwargs) for m in gui.tray_messages]


def recorded(app):
    record = configparser.ConfigParser()
    record.read("version.ver", encoding="utf-8")
    return record.get(app, "ver")


def download_notice(text_start):
    return lambda notice: notice[0] == "Error" and notice[1].startswith(text_start) and notice[2:] == ((), {})


# ---- the ordinary roads ------------------------------------------------------------------------------


def test_first_run_lists_but_does_not_update(gui, updates, app):
    updates.publish("9.0")
    server = updates.start()
    pathlib.Path(app + ".exe").write_bytes(OLD)

    assert run(app) == ("return", None)

    assert os.path.isdir("bak") and os.listdir("bak") == []
    assert pathlib.Path(app + ".exe").read_bytes() == OLD
    assert bars(gui) == [10, 20, 90, 100]
    assert notices(gui) == []
    assert [cmd for cmd, _ in server.commands if cmd in ("NLST", "CWD", "RETR", "QUIT")] == \
        ["NLST", "CWD", "NLST", "QUIT"]
    assert splash_of(gui).closed and gui.trays[0].closed and gui.trays[0].args == ()


def test_no_application_folder_on_the_server(gui, updates, app, installed):
    shutil.rmtree(updates.root / app)
    (updates.root / "otra").mkdir()
    server = updates.start()

    assert run(app) == ("return", None)
    assert bars(gui) == [10, 20, 100]
    assert server.commands_named("CWD") == [] and server.commands_named("QUIT") == []
    assert splash_of(gui).closed and gui.trays[0].closed


@pytest.mark.parametrize("case", ["wrong password", "no server", "no host configured"])
def test_server_out_of_reach(gui, updates, app, installed, monkeypatch, case):
    if case == "wrong password":
        updates.start()
        monkeypatch.setenv("VOZTRAMA_UPDATE_PASSWORD", "otra")
    elif case == "no host configured":
        updates.start()
        monkeypatch.delenv("VOZTRAMA_UPDATE_HOST")

    assert run(app) == ("return", None)
    assert notices(gui) == [("SERVIDOR DE ACTUALIZACION SIN ACCESO", "", (), {"messageicon": INFO})]
    # Left as they were: the splash at 20, the tray icon open.
    assert bars(gui) == [10, 20]
    assert not splash_of(gui).closed and not gui.trays[0].closed
    if updates.server is not None:
        assert updates.server.commands_named("NLST") == []


def test_version_record_keeps_other_applications(gui, updates, app):
    pathlib.Path("version.ver").write_text("[otra]\nver = 3.1\n\n", encoding="utf-8")
    updates.start()
    run(app, 2)
    record = configparser.ConfigParser()
    record.read("version.ver", encoding="utf-8")
    assert {s: dict(record[s]) for s in record.sections()} == {"otra": {"ver": "3.1"}, app: {"ver": "2"}}


@pytest.mark.parametrize("silent", [False, True], ids=["with splash", "silent"])
def test_update_due_downloads_checks_swaps_and_asks_for_restart(gui, updates, app, installed, monkeypatch,
                                                                 silent):
    if silent:
        monkeypatch.setattr(sys, "argv", ["voztrama", "S"])
    # Its texts show as written, whatever translation is installed.
    builtins._ = lambda text: "traducido"  # the workdir fixture puts the old one back
    updates.publish("2.0")
    server = updates.start(order={"/" + app: ["2.0"]})

    assert run(app, "1.0") == ("exit", None)

    assert pathlib.Path(app + ".exe").read_bytes() == NEW
    assert sorted(os.listdir("bak")) == [app + ".bak"]
    assert pathlib.Path("bak", app + ".bak").read_bytes() == OLD
    # The record holds the version read at the start, in its number's text form.
    assert recorded(app) == "1.0"
    assert notices(gui) == [("Comienza descarga Update", "Version 2.0", (), {"messageicon": INFO}),
                            ("Update", "Version 2.0", (), {"messageicon": INFO}),
                            ("Renombra fichero", "version anterior " + app, (), {"messageicon": INFO})]
    (restart,) = gui.popups
    assert (restart.kind, restart.args, restart.kwargs) == (
        "popup_annoying", ("Acción necesaria", "Reinicie la aplicación correctamente actualizada"),
        {"keep_on_top": True})
    assert server.commands_named("RETR") == [app + ".exe", app + ".exe.sig"]
    assert server.commands_named("QUIT") == []
    if silent:
        assert splash_of(gui) is None
    else:
        assert bars(gui) == [10, 20, 30, 40] + NEW_BARS + [70, 80]
        assert splash_of(gui).closed
    assert not gui.trays[0].closed


def test_restart_stores_the_version_read_back_as_a_number(gui, updates, app, installed):
    updates.publish("3")
    updates.start()
    assert run(app, 2) == ("exit", None)
    assert recorded(app) == "2.0"


# ---- the downloaded program must be the published one --------------------------------------------------


def other_signature(updates, program):
    """A valid signature, but of other bytes."""
    stray = program.with_name("otro.exe")
    stray.write_bytes(b"otro programa")
    sign(updates.key, stray, updates.app, "2.0")
    shutil.move(str(stray) + ".sig", str(program) + ".sig")
    stray.unlink()


def bytes_only_signature(updates, program):
    """A valid signature in the old form, of the program's bytes alone."""
    sodium = ctypes.CDLL(ctypes.util.find_library("sodium"))
    secret = updates.key.read_bytes()
    content = program.read_bytes()
    signature = ctypes.create_string_buffer(64)
    assert sodium.crypto_sign_detached(signature, None, content, ctypes.c_ulonglong(len(content)), secret) == 0
    pathlib.Path(str(program) + ".sig").write_bytes(signature.raw)


@pytest.mark.parametrize("case, text", [
    ("bad signature", "Firma no valida"),
    ("signed for another version", "Firma no valida"),
    ("signed for another application", "Firma no valida"),
    ("signed in the old bytes-only form", "Firma no valida"),
    ("missing signature", "Firma no valida"),
    ("signature cut short", "Firma no valida"),
    ("no public key", "Firma no valida"),
    ("another public key", "Firma no valida"),
    ("short download", "Descarga incompleta: 10000 de 19971 bytes"),
    ("download cut off", "426 "),
    ("size of 2**63", "Descarga incompleta: 19971 de 9223372036854775808 bytes"),
    ("size of 2**64 + 1", "Descarga incompleta: 19971 de 18446744073709551617 bytes"),
])
def test_a_download_that_fails_its_check_replaces_nothing(gui, updates, app, installed, monkeypatch, case, text):
    # An older build, validly signed for 1.5 or for another application, put in the 2.0 folder.
    signed_as = {"signed for another version": (app, "1.5"),
                 "signed for another application": ("otra", "2.0")}.get(case)
    program = updates.publish("2.0", signed_as=signed_as)
    where = "/%s/2.0/%s.exe" % (app, app)
    options = {}
    if case == "bad signature":
        other_signature(updates, program)
    elif case == "signed in the old bytes-only form":
        bytes_only_signature(updates, program)
    elif case == "missing signature":
        os.unlink(str(program) + ".sig")
    elif case == "signature cut short":
        sig = pathlib.Path(str(program) + ".sig")
        sig.write_bytes(sig.read_bytes()[:63])
    elif case == "no public key":
        monkeypatch.delenv("VOZTRAMA_UPDATE_PUBLIC_KEY")
    elif case == "another public key":
        other = subprocess.run([str(SIGN), "keygen", str(updates.root.parent / "otra.key")],
                               capture_output=True, text=True, check=True).stdout.strip()
        monkeypatch.setenv("VOZTRAMA_UPDATE_PUBLIC_KEY", other)
    elif case == "short download":
        options = {"short": {where: 10000}}
    elif case == "download cut off":
        options = {"cut": {where: 10000}}
    elif case.startswith("size of"):
        options = {"sizes": {where: eval(case[len("size of "):])}}
    server = updates.start(**options)

    assert run(app) == ("return", None)

    assert pathlib.Path(app + ".exe").read_bytes() == OLD
    assert os.listdir("bak") == [app + ".exe"]          # the download stays in "bak"
    titles = [n[0] for n in notices(gui)]
    assert titles == ["Comienza descarga Update", "Error"]
    assert download_notice(text)(notices(gui)[1]), notices(gui)[1]
    assert gui.popups == []
    assert recorded(app) == "1.0"
    assert bars(gui)[-2:] == [90, 100] and 70 not in bars(gui)
    assert server.commands_named("QUIT") == [""]


def test_a_cut_off_download_keeps_its_partial_file(gui, updates, app, installed):
    updates.publish("2.0")
    updates.start(cut={"/%s/2.0/%s.exe" % (app, app): 10000})
    run(app)
    assert pathlib.Path("bak", app + ".exe").read_bytes() == NEW[:10000]
    assert bars(gui) == [10, 20, 30, 40, 49, 50, 90, 100]


# ---- the version comparison ---------------------------------------------------------------------------


@pytest.mark.parametrize("version, listed, due, record", [
    ("1.10", ["1.9"], True, "1.1"),                 # 1.1 < 1.9
    ("2", ["2.0"], False, "2"),                     # equal numbers
    ("1.5", ["1.0", "2.0"], False, "1.5"),          # the first listed name counts, not the highest
    ("1.5", ["2.0", "1.0"], True, "1.5"),
    (None, ["2.0"], True, "1.0"),                   # no version given: 1.0
])
def test_versions_compare_as_numbers_against_the_first_listed(gui, updates, app, installed, version, listed,
                                                              due, record):
    for name in listed:
        updates.publish(name)
    server = updates.start(order={"/" + app: listed})

    outcome = run(app, version)

    assert outcome == (("exit", None) if due else ("return", None))
    assert bool(server.commands_named("RETR")) is due
    assert recorded(app) == record


def test_a_version_that_is_no_number_reaches_the_caller(gui, updates, app, installed):
    updates.publish("nueva")
    updates.start()
    with pytest.raises(ValueError):
        libquillconfig.update(app, "1.0")
    with pytest.raises(ValueError):
        libquillconfig.update(app, "uno")


# ---- running copies --------------------------------------------------------------------------------------


def test_three_copies_pass_when_no_update_is_due(gui, updates, app, installed, copies):
    copies(3)
    updates.start()
    assert run(app) == ("return", None)
    assert bars(gui) == [10, 20, 90, 100] and notices(gui) == []


def test_three_copies_end_the_process_when_an_update_is_due(gui, updates, app, installed, copies):
    copies(3)
    updates.publish("2.0")
    server = updates.start()
    assert run(app) == ("exit", "ya se esta ejecutando")
    assert notices(gui) == [] and server.commands_named("RETR") == []
    assert pathlib.Path(app + ".exe").read_bytes() == OLD


def test_four_copies_end_the_process_before_the_server(gui, updates, app, installed, copies):
    copies(4)
    server = updates.start()
    assert run(app) == ("exit", "ya se esta ejecutando")
    assert notices(gui) == [("OJO, EJECUTADO DOS VECES", "", (), {"messageicon": INFO})]
    assert bars(gui) == [10]
    assert server.commands == []


def test_four_copies_exit_with_status_1(updates, app, installed, copies):
    copies(4)
    updates.start()
    script = ("import sys, guidouble; sys.modules['PySimpleGUI'] = guidouble.as_module(); "
              "import libquillconfig; libquillconfig.update(%r, '1.0')" % app)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(conftest.BUNDLE), str(conftest.STAND_INS), str(pathlib.Path(__file__).parent)]))
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, timeout=60)
    assert done.returncode == 1
    assert done.stderr.strip() == "ya se esta ejecutando"


# ---- the swap -----------------------------------------------------------------------------------------


def refuse_renames(monkeypatch, *sources):
    """os.rename refuses to move the files `sources`."""
    real_rename = os.rename

    def rename(source, target):
        if source in sources:
            raise PermissionError(13, "Permiso denegado")
        return real_rename(source, target)
    monkeypatch.setattr(os, "rename", rename)


@pytest.mark.parametrize("failing", ["first rename", "second rename"])
def test_a_failed_swap_leaves_the_program_in_place(gui, updates, app, installed, monkeypatch, failing):
    updates.publish("2.0")
    server = updates.start()
    download = os.path.join("bak", app + ".exe")
    if failing == "first rename":
        os.unlink(app + ".exe")
    else:
        refuse_renames(monkeypatch, download)

    assert run(app) == ("return", None)

    title, text, args, kwargs = notices(gui)[-1]
    assert (title, args, kwargs) == ("FALLO Renombra fichero", (), {"messageicon": INFO})
    if failing == "first rename":
        assert text == app + ": No such file or directory"
    else:
        assert text == app + ": Permiso denegado"
        # The previous program is back in the working folder, the new one still in "bak".
        assert pathlib.Path(app + ".exe").read_bytes() == OLD
        assert os.listdir("bak") == [app + ".exe"]
    assert gui.popups == [] and recorded(app) == "1.0"
    assert bars(gui)[-2:] == [90, 100] and server.commands_named("QUIT") == [""]


def test_a_put_back_that_fails_too_says_where_the_previous_program_is(gui, updates, app, installed, monkeypatch):
    updates.publish("2.0")
    updates.start()
    aside = os.path.join("bak", app + ".bak")
    refuse_renames(monkeypatch, os.path.join("bak", app + ".exe"), aside)

    assert run(app) == ("return", None)
    title, text, args, kwargs = notices(gui)[-1]
    assert (title, args, kwargs) == ("FALLO Renombra fichero", (), {"messageicon": INFO})
    assert text.startswith(app + ": Permiso denegado") and text.endswith(aside)
    assert "No se repuso la version anterior" in text
    assert pathlib.Path(aside).read_bytes() == OLD and not os.path.exists(app + ".exe")


@pytest.mark.parametrize("due", [True, False], ids=["update due", "no update due"])
def test_a_swap_killed_between_its_renames_is_recovered_by_the_next_update(gui, updates, app, due):
    # What a kill after the first rename leaves: no program, the previous one in "bak".
    os.mkdir("bak")
    pathlib.Path("bak", app + ".bak").write_bytes(OLD)
    pathlib.Path("bak", app + ".exe").write_bytes(NEW)
    updates.publish("2.0")
    updates.start()

    outcome = run(app, "1.0" if due else "2.0")

    if due:
        assert outcome == ("exit", None)
        assert pathlib.Path(app + ".exe").read_bytes() == NEW
        assert pathlib.Path("bak", app + ".bak").read_bytes() == OLD
        assert [n[0] for n in notices(gui)] == ["Comienza descarga Update", "Update", "Renombra fichero"]
    else:
        assert outcome == ("return", None)
        assert pathlib.Path(app + ".exe").read_bytes() == OLD
        assert notices(gui) == []


def test_a_bak_holding_the_only_copy_is_never_emptied(gui, updates, app, monkeypatch):
    os.mkdir("bak")
    pathlib.Path("bak", app + ".bak").write_bytes(OLD)
    # The put-back at the start is refused: the previous program stays in "bak" alone.
    refuse_renames(monkeypatch, os.path.join("bak", app + ".bak"))
    updates.publish("2.0")
    updates.start()

    assert run(app) == ("return", None)
    assert pathlib.Path("bak", app + ".bak").read_bytes() == OLD
    assert notices(gui)[-1][:2] == ("FALLO Renombra fichero", app + ": No such file or directory")


@pytest.mark.parametrize("how, text", [("drop", "EOFError"), ("stall", "timed out")])
def test_a_connection_dropped_or_stalled_mid_download_is_reported_and_the_start_goes_on(gui, updates, app,
                                                                                       installed, how, text):
    updates.publish("2.0")
    updates.start(**{how: {"/%s/2.0/%s.exe" % (app, app): 10000}})

    assert run(app) == ("return", None)

    assert notices(gui)[-1] == ("Error", text, (), {})
    assert pathlib.Path(app + ".exe").read_bytes() == OLD
    assert bars(gui)[-2:] == [90, 100] and splash_of(gui).closed and gui.trays[0].closed


PEAK = """
import os, resource, sys
import guidouble
sys.modules["PySimpleGUI"] = guidouble.as_module()
import libquillconfig
sys.argv = ["voztrama", "s"]
try:
    libquillconfig.update(sys.argv_app, sys.argv_version)
except SystemExit:
    pass
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
"""


def test_a_50_mb_update_costs_no_more_memory_than_the_host_itself(updates, app, installed):
    big = os.urandom(1 << 20) * 50
    updates.publish("2.0", content=big)
    updates.start()
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(conftest.BUNDLE), str(conftest.STAND_INS), str(pathlib.Path(__file__).parent)]))

    def peak_kib(version):
        script = PEAK.replace("sys.argv_app", repr(app)).replace("sys.argv_version", repr(version))
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env,
                              timeout=120, check=True)
        return int(done.stdout.split()[-1])

    without = peak_kib("2.0")                 # the same process, no update due: no download
    with_download = peak_kib("1.0")
    assert pathlib.Path(app + ".exe").stat().st_size == len(big)
    assert with_download - without < 4 * 1024, (with_download, without)


def test_an_application_folder_that_cannot_be_entered_raises_after_the_check(gui, updates, app):
    # A file, not a folder, under the application's name: the listing is then taken
    # in the start folder, and the refusal of CWD reaches the caller at the end.
    shutil.rmtree(updates.root / app)
    (updates.root / app).write_bytes(b"no es una carpeta")
    server = updates.start()
    with pytest.raises(ftplib.error_perm):
        libquillconfig.update(app, "1.0")
    assert server.commands_named("NLST") == ["", ""] and server.commands_named("QUIT") == []
    assert bars(gui) == [10, 20] and not gui.trays[0].closed


def test_a_work_folder_that_cannot_be_rebuilt_is_reported_and_the_update_goes_on(gui, updates, app, tmp_path):
    pathlib.Path(app + ".exe").write_bytes(OLD)
    elsewhere = tmp_path / "otra-bak"
    elsewhere.mkdir()
    os.symlink(elsewhere, "bak")            # rmtree refuses a symbolic link
    updates.publish("2.0")
    updates.start()

    assert run(app) == ("exit", None)
    error, restart = gui.popups
    assert (error.kind, error.args, error.kwargs) == ("popup_error", ("ERROR", "no se crea carpeta bak"),
                                                      {"keep_on_top": True})
    assert restart.kind == "popup_annoying"
    assert pathlib.Path(app + ".exe").read_bytes() == NEW


# ---- the host's start-up -------------------------------------------------------------------------------


@pytest.mark.parametrize("app", ["voztrama"])
@pytest.mark.parametrize("argv", [["voztrama.py"], ["voztrama.py", "s"]], ids=["with splash", "silent"])
def test_host_start_up_updates_before_the_settings(gui, updates, app, installed, monkeypatch, argv):
    from host import voztrama
    import conf

    built = []
    monkeypatch.setattr(conf, "conf", lambda *args: built.append(args))
    monkeypatch.setattr(sys, "argv", argv)
    updates.publish("1.5")
    server = updates.start()

    with pytest.raises(SystemExit) as request:
        voztrama.Voztrama()

    assert request.value.code is None and built == []
    assert pathlib.Path("voztrama.exe").read_bytes() == NEW
    assert server.commands_named("RETR") == ["voztrama.exe", "voztrama.exe.sig"]
    assert recorded("voztrama") == "1.0"
    assert (splash_of(gui) is None) is (len(argv) == 2)
