"""conf: the settings object's construction, the value map's derived entries, the
interface language, the resource folder and the about action."""

import builtins
import inspect
import pathlib
import sys

import pytest

import conftest
import crmlink
import conf
from conf_helpers import TITLE, config, sample, stored  # noqa: F401  (fixture)

pytestmark = pytest.mark.usefixtures("sample")


def translate(text):
    return builtins._(text) if hasattr(builtins, "_") else text


def test_module_contents_in_load_order():
    names = [n for n in vars(conf) if not n.startswith("__")]
    assert names == ["configparser", "gettext", "os", "locale", "webbrowser", "sg", "sys", "ast",
                     "firmscout", "libquillconfig", "foldimg", "idioma", "conf", "Acercade"]
    assert conf.sg is sys.modules["PySimpleGUI"]
    assert conf.conf.__bases__ == (object,)
    for method in ("__init__", "inicioconfig", "unircamposlibre", "tema"):
        assert callable(getattr(conf.conf, method))
    with pytest.raises(TypeError):
        conf.conf("config.ini")
    for method in ("inicioconfig", "unircamposlibre", "tema"):
        with pytest.raises(TypeError):
            getattr(conf.conf, method)(object(), "extra")


def test_foldimg_is_the_bundle_or_the_unpack_folder(monkeypatch, tmp_path):
    assert conf.foldimg("img\\api.png") == str(conftest.BUNDLE / "img" / "api.png")
    monkeypatch.setattr(sys, "_MEIPASS", str(tmp_path), raising=False)
    assert conf.foldimg("locale") == str(tmp_path / "locale")


def test_no_file_gives_the_model_defaults_and_runs_the_window(gui, browser, monkeypatch):
    monkeypatch.setenv("LC_ALL", "de_DE.UTF-8")
    settings = conf.conf()
    parser = stored()
    assert {s: dict(parser[s]) for s in parser.sections()} == {
        "api": {"api_key": "", "private_key": "", "camposlibres": ""},
        "windows": {"idioma": "de", "autocierre_tiempo": "60", "tema": "DarkBlue16", "appandroid": "1"}}
    assert settings.lnuevo is True and settings.ficheroini == "config.ini"
    assert settings.cvariables == {"api_key": "", "private_key": "", "camposlibres": "", "idioma": "de",
                                   "autocierre_tiempo": 600, "tema": "DarkBlue16", "appandroid": False,
                                   "autocierre": True}
    assert settings.app is None and settings.crmlink is None and settings.lcorrectoini is True
    # German is installed before the window is built: guide, then settings window.
    assert [w.title for w in gui.windows] == ["API-Vorgang", "Voztrama-Forcemanager-Einstellungen"]
    assert len(browser.urls) == 5


def test_file_without_windows_is_completed_and_opens_nothing(gui):
    conftest.write_config(f"[api]\napi_key = {conftest.CRM_KEY}\nprivate_key = x\ncamposlibres = \n")
    settings = conf.conf()
    assert settings.lnuevo is True
    assert dict(stored()["windows"])["tema"] == "DarkBlue16"
    assert gui.windows == []


@pytest.mark.parametrize("text, seconds, autocierre", [("0", 0, False), ("-3", -30, False), ("7", 70, True),
                                                       ("60", 600, True)])
def test_auto_close_time_is_tens_of_seconds(gui, text, seconds, autocierre):
    conftest.write_config(config(autocierre_tiempo=text))
    settings = conf.conf()
    assert (settings.cvariables["autocierre_tiempo"], settings.cvariables["autocierre"]) == (seconds, autocierre)
    assert settings.lnuevo is False


@pytest.mark.parametrize("text", ["7.5", "siete", ""])
def test_auto_close_time_not_whole_fails_construction(gui, text):
    conftest.write_config(config(autocierre_tiempo=text))
    with pytest.raises(ValueError):
        conf.conf()


@pytest.mark.parametrize("text, on", [("Si", True), ("si", True), ("SI", True), ("1", False), ("No", False),
                                      ("Sí", False)])
def test_phone_link_flag(gui, text, on):
    conftest.write_config(config(appandroid=text))
    settings = conf.conf()
    assert settings.cvariables["appandroid"] is on
    assert hasattr(settings, "app") is not on
    if not on:
        assert settings.app is None


@pytest.mark.parametrize("api_key, private_key", [("", "x"), ("k", ""), ("    ", "x")])
def test_an_empty_credential_runs_the_settings_window(gui, api_key, private_key):
    conftest.write_config(config(api_key=api_key, private_key=private_key))
    settings = conf.conf()
    # Closed with nothing saved: construction ends normally.
    assert [w.title for w in gui.windows] == [TITLE]
    assert settings.cvariables["api_key"] == api_key.strip()


@pytest.mark.parametrize("elsewhere", [False, True])
def test_a_protected_secret_that_cannot_be_read_back_is_asked_for_again(gui, monkeypatch, tmp_path, elsewhere):
    protected = conftest.protect("s3creto")
    conftest.write_config(config(api_key="k", private_key=protected))
    conf.conf()
    assert gui.windows == []  # this user's own protected secret reads back
    if elsewhere:  # another user's key file: the same text opens nothing
        monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "other"))
    else:
        conftest.write_config(config(api_key="k", private_key=protected[:-8]))
    conf.conf()
    (window,) = gui.windows
    assert window.title == TITLE and window.find("private_key").kwargs["default_text"] == ""


def test_stored_language_in_capitals_installs_it_in_lower_case(gui):
    conftest.write_config(config(idioma="FR"))
    conf.conf()
    assert translate("Unir") == "Lier"
    assert stored()["windows"]["idioma"] == "FR"


def test_stored_language_without_catalogue_keeps_the_previous_one(gui, capsys):
    conf.idioma("it")
    capsys.readouterr()
    conftest.write_config(config(idioma="xx"))
    conf.conf()
    printed = capsys.readouterr().out
    assert printed.count("\n") == 1 and "xx" in printed
    assert translate("Unir") == "Collega"  # still Italian: "en" was not put in its place


def test_text_outside_ascii_survives_repeated_constructions(gui):
    links = ' "Razón Social|string|Razón Social", "Año|integer|Codpost", '
    conftest.write_config(config(camposlibres=links, tema="Azul-ñandú"))
    for _ in range(3):
        settings = conf.conf()
    assert settings.cvariables["camposlibres"] == links.strip()
    assert stored()["windows"]["tema"] == "Azul-ñandú"
    assert stored()["api"]["camposlibres"] == links.strip()


def test_french_catalogue_translates_every_module(gui):
    conf.idioma(cidioma="fr")
    assert translate("Asignar Campos disponibles") == "Attribuer les champs disponibles"
    assert translate("Texto que ningún catálogo tiene") == "Texto que ningún catálogo tiene"
    for label in ("About...", "OK", "Ok"):
        assert translate(label) == label
    conftest.write_config(config(api_key="", private_key=""))
    with pytest.raises(SystemExit):
        crmlink.apicrmforce()
    assert gui.popups_of("popup_error")[-1].args == ("ERREUR", "J'ai besoin des données de l'API pour continuer ")


def test_switching_languages_applies_to_later_texts():
    seen = []
    for code in ("es", "en", "es"):
        conf.idioma(code)
        seen.append(translate("Telefono "))
    assert seen == ["Teléfono ", "Phone ", "Teléfono "]


def test_damaged_catalogue_prints_one_line_and_keeps_the_translation(monkeypatch, tmp_path, capsys):
    conf.idioma("fr")
    folder = tmp_path / "locale" / "zz" / "LC_MESSAGES"
    folder.mkdir(parents=True)
    (folder / "zz.mo").write_bytes(b"\xde\x12\x04\x95 not a catalogue")
    monkeypatch.setattr(sys, "_MEIPASS", str(tmp_path), raising=False)
    capsys.readouterr()
    assert conf.idioma("zz") is None
    assert capsys.readouterr().out.count("\n") == 1
    assert translate("Unir") == "Lier"


def test_acercade_opens_the_maker_and_shows_the_support_line(gui, browser, monkeypatch):
    monkeypatch.setenv("VOZTRAMA_MAKER_URL", "https://maker.example/")
    assert conf.Acercade() is None
    conf.Acercade()
    assert browser.opened == [{"url": "https://maker.example/", "new": 2, "autoraise": True, "via": "open"}] * 2
    popups = gui.popups_of("popup")
    assert len(popups) == 2 and popups[0].kwargs == {"keep_on_top": True}
    assert popups[0].args == ("Necesita soporte Telefono +34 900 000 000",)


@pytest.mark.parametrize("phone, line", [(None, "Besoin d'aide ? Téléphone +34 900 000 000"),
                                         ("+33 1 23 45 67 89", "Besoin d'aide ? Téléphone +33 1 23 45 67 89")])
def test_support_line_is_translated_for_any_telephone(gui, browser, monkeypatch, phone, line):
    if phone:
        monkeypatch.setenv("VOZTRAMA_SUPPORT_PHONE", phone)
    conf.idioma("fr")
    calls = []
    french = builtins._
    # Set directly: the working-folder fixture puts the built-in back afterwards.
    builtins._ = lambda text: calls.append(text) or french(text)
    conf.Acercade()
    assert gui.popups_of("popup")[-1].args == (line,)
    # The whole line goes to the catalogue first, as one message.
    assert calls[0] == "Necesita soporte Telefono " + (phone or "+34 900 000 000")
