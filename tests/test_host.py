"""The host program with the recording GUI double: start-up, its tray menu, and
the calls it hands to the call handling, against the local CRM service."""

import builtins
import io
import os
import subprocess
import sys
import webbrowser

import pytest

from conf_helpers import TITLE, config, sample  # noqa: F401 (a fixture)
from conftest import CRM_KEY, CRM_SECRET, ROOT, STAND_INS, protect, write_config
from host import voztrama

import conf
import crmlink
import libquillconfig

SETTINGS, CLIENT = conf.conf, crmlink.apicrmforce
MENU = ["", ["Configuración", "Tema", "About...", "---", "Salir"]]
SEED = {"accounts": [{"id": 1, "name": "SOLO CUENTA", "phone": "+34 910 000 001"}],
        "contacts": [{"id": 21, "firstName": "Solo", "phone1": "+34 920 000 002"}]}


@pytest.fixture
def settings(crm_factory, monkeypatch):
    """config.ini with the credentials (the secret protected) of a local CRM with two records."""
    server = crm_factory(seed=SEED)
    write_config("[api]\napi_key = %s\nprivate_key = %s\ncamposlibres = \n\n[windows]\nidioma = es\n"
                 "autocierre_tiempo = 0\ntema = DarkBlue16\nappandroid = No\n" % (CRM_KEY, protect(CRM_SECRET)))
    monkeypatch.delenv("VOZTRAMA_UPDATE_HOST", raising=False)
    monkeypatch.setattr("sys.argv", ["voztrama.py"])
    return server


@pytest.fixture
def steps(monkeypatch):
    """The order of the start-up's steps, each still done for real."""
    done = []

    def record(owner, name, result=None):
        real = getattr(owner, name)

        def step(*args):
            done.append((name,) + args)
            return real(*args) if result is None else result(*args)
        monkeypatch.setattr(owner, name, step)

    record(libquillconfig, "update", result=lambda *a: None)
    record(conf, "conf")
    record(crmlink, "apicrmforce")
    return done


@pytest.mark.parametrize("update_host, updated", [(None, False), ("", False), ("127.0.0.1", True)])
def test_start_up(settings, steps, monkeypatch, gui, update_host, updated):
    if update_host is not None:
        monkeypatch.setenv("VOZTRAMA_UPDATE_HOST", update_host)
    monkeypatch.setattr("sys.argv", ["voztrama.py", "S", "+34 910 000 001"])
    host = voztrama.Voztrama()
    assert steps == [("update", "voztrama", "1.0")] * updated + [("conf",), ("apicrmforce",)]
    assert host.lpara.activo and host.lpara.listaparametro == ["voztrama.py", "s", "+34 910 000 001"]
    assert type(host.variable) is SETTINGS
    assert type(host.variable.crmlink) is CLIENT and host.variable.crmlink.logged_in
    assert [r.path for r in settings.requests] == ["/api/v4/login"]
    assert gui.trays == [host.tray] and host.tray.kwargs["menu"] == MENU


def test_self_update_may_end_the_process(settings, monkeypatch):
    def restart(*args):
        raise SystemExit()
    monkeypatch.setenv("VOZTRAMA_UPDATE_HOST", "127.0.0.1")
    monkeypatch.setattr(libquillconfig, "update", restart)
    monkeypatch.setattr(conf, "conf", lambda: pytest.fail("the settings were built after the exit"))
    with pytest.raises(SystemExit):
        voztrama.Voztrama()


def test_numbers_are_the_arguments_that_are_no_flags_nor_blank():
    assert voztrama.numbers_of(["voztrama.py", "s", "", "S", "T", "  ", "test", "+34 910 000 001", " 600\t"]) == [
        "+34 910 000 001", "600"]


def test_a_blank_number_opens_nothing(settings, browser, gui, monkeypatch):
    monkeypatch.setattr("sys.argv", ["voztrama.py", "", " "])
    monkeypatch.setattr("sys.stdin", io.StringIO(""))
    monkeypatch.setattr(voztrama, "browser_or_printer", lambda: None)
    voztrama.main()
    assert browser.urls == [] and gui.windows == [] and gui.tray_messages == []
    assert [r.path for r in settings.requests] == ["/api/v4/login"]


def test_calls_from_the_command_line_then_standard_input(settings, browser, gui, monkeypatch):
    monkeypatch.setattr("sys.argv", ["voztrama.py", "s", "+34 910 000 001"])
    monkeypatch.setattr("sys.stdin", io.StringIO("+34 920 000 002\n\n   \n +34 950 000 005 \r\n"))
    monkeypatch.setattr(voztrama, "browser_or_printer", lambda: None)  # the recorded browser stays
    voztrama.main()
    web = settings.web_url
    assert browser.urls == [web + "accounts/1", web + "contacts/21"]
    assert [(m.title, m.message, m.tray) for m in gui.tray_messages] == [
        (builtins._("Verificando"), builtins._("Telefono ") + n, gui.trays[0]) for n in ("+34 910 000 001", "+34 920 000 002",
                                                              "+34 950 000 005")]
    assert [w.title for w in gui.windows] == ["Alta nuevo contacto / empresa"]  # the menu is the tray's
    assert gui.trays[0].kwargs["menu"] == MENU and gui.trays[0].closed


@pytest.fixture
def host(settings, gui):
    made = voztrama.Voztrama()
    settings.requests.clear()
    return made


def errors(gui):
    return [(m.title, m.message) for m in gui.tray_messages if m.title == "Error"]


def test_a_failed_call_is_shown_and_the_next_is_handled(host, settings, browser, gui, capsys):
    settings.reply_override = {"GET /api/v4/accounts": (500, "<html>fallo</html>")}
    host.run(["+34 910 000 001", "+34 920 000 002"], io.StringIO(""))
    assert browser.urls == [settings.web_url + "contacts/21"]
    err = capsys.readouterr().err
    assert err.startswith("Error en la llamada de +34 910 000 001:\nTraceback")
    assert errors(gui) == [("Error", builtins._("Telefono ") + "+34 910 000 001\nJSONDecodeError: Expecting value: line 1 column 1 "
                                     "(char 0)")]
    assert gui.tray_messages[-1].title == "Verificando"  # the next call went on
    assert gui.popups == []


def test_a_crm_gone_during_the_day_is_shown_for_each_call(host, settings, browser, gui):
    settings.stop()
    host.run(["+34 910 000 001"], io.StringIO("+34 920 000 002\n"))
    assert errors(gui) == [("Error", builtins._("Telefono ") + n + "\nConnection refused")
                           for n in ("+34 910 000 001", "+34 920 000 002")]
    assert browser.urls == [] and host.tray.closed


def test_without_a_tray_a_failed_call_shows_an_error_popup(host, settings, gui):
    host.tray = None
    settings.reply_override = {"GET /api/v4/accounts": (500, "<html>fallo</html>")}
    host.call("+34 910 000 001")
    assert [(p.kind, p.args) for p in gui.popups] == [("popup_error", (
        "Error", builtins._("Telefono ") + "+34 910 000 001\nJSONDecodeError: Expecting value: line 1 column 1 (char 0)"))]
    assert gui.tray_messages == []


def test_a_failed_menu_entry_is_shown(host, gui, endless, monkeypatch):
    def broken(self):
        raise ValueError("tema roto\nsegunda línea")
    monkeypatch.setattr(conf.conf, "tema", broken)
    gui.script("SystemTray", "Tema", "Salir")
    host.run([], endless)
    assert errors(gui) == [("Error", "Tema\nValueError: tema roto")]


def test_an_exit_request_is_explained_then_ends_the_host(host, settings, browser, gui, capsys):
    settings.reply_override = {"GET /api/v4/accounts": {"no": "una lista"}}
    with pytest.raises(SystemExit):
        host.run(["+34 910 000 001", "+34 920 000 002"], io.StringIO(""))
    assert "Error en el Query" in capsys.readouterr().out and not browser.urls
    assert [(p.kind, p.args) for p in gui.popups] == [
        ("popup_error", ("Error", "Respuesta inesperada del CRM: el programa termina\n" + builtins._("Telefono ") + "+34 910 000 001"))]


def test_an_expired_session_is_renewed_and_the_host_goes_on(host, settings, browser, gui):
    host.call("+34 910 000 001")
    settings.expire_sessions()
    host.run(["+34 920 000 002"], io.StringIO("+34 910 000 001\n"))
    web = settings.web_url
    assert browser.urls == [web + "accounts/1", web + "contacts/21", web + "accounts/1"]
    assert [r.path for r in settings.requests].count("/api/v4/login") == 1
    assert errors(gui) == [] and gui.popups == [] and host.tray.closed


@pytest.fixture
def endless():
    """An input that never ends while the test runs."""
    read_end, write_end = os.pipe()
    stream = os.fdopen(read_end)
    yield stream
    os.close(write_end)


def test_menu_entries(host, gui, browser, endless, monkeypatch):
    chosen = []
    monkeypatch.setattr(conf.conf, "inicioconfig", lambda self: chosen.append(("inicioconfig", self)))
    monkeypatch.setattr(conf.conf, "tema", lambda self: chosen.append(("tema", self)))
    gui.script("SystemTray", "Configuración", "__DOUBLE_CLICKED__", "Tema", "About...", "Salir", "Tema")
    host.run([], endless)
    assert chosen == [("inicioconfig", host.variable), ("tema", host.variable)]
    assert len(browser.urls) == 1 and len(gui.popups) == 1  # the about action: its page and its popup
    assert host.tray.closed and host.tray.events == ["Configuración", "__DOUBLE_CLICKED__", "Tema", "About...",
                                                     "Salir"]
    assert gui.windows == []


def test_the_menu_speaks_the_interface_language(settings, gui, endless, monkeypatch):
    write_config(config(private_key=protect(CRM_SECRET), idioma="fr"))
    chosen = []
    monkeypatch.setattr(conf.conf, "tema", lambda self: chosen.append("tema"))
    host = voztrama.Voztrama()
    assert host.tray.kwargs["menu"] == ["", ["Configuration", "Thème", "About...", "---", "Quitter"]]
    gui.script("SystemTray", "Thème", "Tema", "Quitter", "Thème")
    host.run([], endless)
    assert chosen == ["tema"] and host.tray.events == ["Thème", "Tema", "Quitter"]


def test_a_tray_read_as_closed_ends_the_host(host, gui, endless):
    gui.script("SystemTray", None)
    host.run([], endless)
    assert host.tray.closed and host.tray.events == [None]


def test_without_a_browser_the_pages_are_printed(monkeypatch, capsys):
    def none_found(using=None):
        raise webbrowser.Error("could not locate runnable browser")
    monkeypatch.setattr(webbrowser, "get", none_found)
    monkeypatch.setattr(webbrowser, "open", webbrowser.open)
    monkeypatch.setattr(webbrowser, "open_new", webbrowser.open_new)
    voztrama.browser_or_printer()
    assert webbrowser.open("http://127.0.0.1:1/web/#/companies/100", new=2, autoraise=True) is True
    webbrowser.open_new("http://127.0.0.1:1/otra")
    assert capsys.readouterr().out == ("Abriendo http://127.0.0.1:1/web/#/companies/100\n"
                                       "Abriendo http://127.0.0.1:1/otra\n")


def test_a_browser_that_is_found_is_used(monkeypatch):
    monkeypatch.setattr(webbrowser, "get", lambda using=None: webbrowser.GenericBrowser("firefox"))
    monkeypatch.setattr(webbrowser, "open", webbrowser.open)
    real = webbrowser.open
    voztrama.browser_or_printer()
    assert webbrowser.open is real


# -- start-up against a CRM that refuses or cannot be reached ------------------

REFUSED = ("popup_error", ("Error", "El CRM no acepta la clave API o el secreto: corrija los datos API"))


@pytest.fixture
def refused(settings, sample):
    """Settings whose client secret the CRM refuses."""
    write_config(config(private_key=protect("viejo-secreto")))
    return settings


def test_a_refused_log_in_opens_the_settings_then_builds_the_client_again(refused, gui):
    gui.script(TITLE, ("Ok", {"api_key": CRM_KEY, "private_key": CRM_SECRET}))
    host = voztrama.Voztrama()
    assert [(p.kind, p.args) for p in gui.popups] == [REFUSED]
    assert [w.title for w in gui.windows] == [TITLE] and gui.windows[0].closed
    logins = [r.json()["password"] for r in refused.requests if r.path == "/api/v4/login"]
    assert logins == ["viejo-secreto", CRM_SECRET]
    assert host.variable.crmlink.logged_in and gui.trays == [host.tray]


def test_a_refused_log_in_left_as_it_was_ends_the_program(refused, gui, capsys):
    gui.script(TITLE, "Quit")
    with pytest.raises(SystemExit) as stop:
        voztrama.Voztrama()
    assert stop.value.code == 1
    assert [(p.kind, p.args) for p in gui.popups] == [REFUSED] and gui.trays == []
    assert capsys.readouterr().err == "El CRM no acepta la clave API o el secreto, y no se han cambiado\n"


# A real host process whose toolkit is the recording double, and whose browser writes down each page.
LAUNCHER = """
import runpy, sys
sys.path[:0] = [%r, %r]
import guidouble
sys.modules["PySimpleGUI"] = guidouble.as_module()
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
""" % (str(ROOT / "tests"), str(STAND_INS))


def run_host(args, given, tmp_path, **env):
    pages = tmp_path / "pages.txt"
    recorder = tmp_path / "browser"
    recorder.write_text('#!/bin/sh\necho "$1" >> %s\n' % pages)
    recorder.chmod(0o755)
    env = dict(os.environ, BROWSER="%s %%s" % recorder, **env)
    done = subprocess.run([sys.executable, "-c", LAUNCHER, str(ROOT / "host" / "voztrama.py")] + args,
                          input=given, capture_output=True, env=env, timeout=120)
    done.pages = pages.read_text().split() if pages.exists() else []
    return done


def test_a_line_that_is_not_text_is_skipped_and_the_numbers_around_it_handled(settings, tmp_path):
    done = run_host([], b"+34 910 000 001\n\xff\xfe\n+34 920 000 002\n", tmp_path,
                    PYTHONIOENCODING="utf-8:strict")
    assert done.returncode == 0, done.stderr.decode()
    assert done.pages == [settings.web_url + "accounts/1", settings.web_url + "contacts/21"]
    assert done.stderr.decode().splitlines() == [
        "Línea de la entrada descartada, no es texto utf-8: b'\\xff\\xfe\\n'"]


def test_a_crm_out_of_reach_at_start_up_ends_with_one_line(settings, tmp_path):
    settings.stop()
    done = run_host(["+34 910 000 001"], b"", tmp_path)
    assert done.returncode == 1 and done.pages == []
    address = os.environ["VOZTRAMA_CRM_API_URL"] + "/login"
    assert done.stderr.decode() == "El CRM no está disponible en %s: Connection refused\n" % address


@pytest.mark.parametrize("failure, address, reason", [
    ("stopped", "/login", "Connection refused"),
    ("garbage", "", "JSONDecodeError: Expecting value: line 1 column 1 (char 0)"),
])
def test_a_crm_that_cannot_be_used_at_start_up_shows_a_popup(settings, gui, capsys, failure, address, reason):
    if failure == "stopped":
        settings.stop()
    else:
        settings.reply_override = {"POST /api/v4/login": (502, "<html>Bad gateway</html>")}
    with pytest.raises(SystemExit) as stop:
        voztrama.Voztrama()
    address = os.environ["VOZTRAMA_CRM_API_URL"] + address
    assert stop.value.code == 1 and gui.trays == []
    assert [(p.kind, p.args) for p in gui.popups] == [
        ("popup_error", ("Error", "El CRM no está disponible\n%s\n%s" % (address, reason)))]
    assert capsys.readouterr().err == "El CRM no está disponible en %s: %s\n" % (address, reason)
