"""The host program with the recording GUI double: start-up, its tray menu, and
the calls it hands to the call handling, against the local CRM service."""

import builtins
import io
import os
import webbrowser

import pytest

from conftest import CRM_KEY, CRM_SECRET, protect, write_config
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


def test_numbers_are_the_arguments_that_are_no_flags():
    assert voztrama.numbers_of(["voztrama.py", "s", "S", "T", "test", "+34 910 000 001", "600"]) == [
        "+34 910 000 001", "600"]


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


def test_a_failed_call_is_reported_and_the_next_is_handled(host, settings, browser, capsys):
    settings.reply_override = {"GET /api/v4/accounts": (500, "<html>fallo</html>")}
    host.run(["+34 910 000 001", "+34 920 000 002"], io.StringIO(""))
    assert browser.urls == [settings.web_url + "contacts/21"]
    err = capsys.readouterr().err
    assert err.startswith("Error en la llamada de +34 910 000 001:\nTraceback")


def test_an_exit_request_ends_the_host(host, settings, browser, capsys):
    settings.reply_override = {"GET /api/v4/accounts": {"no": "una lista"}}
    with pytest.raises(SystemExit):
        host.run(["+34 910 000 001", "+34 920 000 002"], io.StringIO(""))
    assert "Error en el Query" in capsys.readouterr().out and not browser.urls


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
