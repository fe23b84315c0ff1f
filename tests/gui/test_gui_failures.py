"""Windows whose loop ends by an error, in real windows: after the failure no
window of the program is left on the screen."""

import pathlib
import subprocess
import tkinter as tk

import pytest

from conf_helpers import SAMPLE, TITLE, config

NUMBER = "+34 699 000 999"


def on_screen(ui, *titles):
    """The windows titled so that are still mapped, as tk and the window manager see them."""
    ui.root.update()
    mapped = [top.title() for top in ui.toplevels() if top.winfo_ismapped()]
    managed = subprocess.run(["wmctrl", "-l"], capture_output=True, text=True, check=True).stdout
    return [t for t in titles if t in mapped or t in managed]


@pytest.fixture
def settings(sg, monkeypatch, directory_factory, browser):
    """A settings object over a complete file, its windows drawn by the real toolkit."""
    import conf
    import firmscout
    monkeypatch.setattr(conf, "sg", sg)
    monkeypatch.setattr(firmscout, "sg", sg)
    directory_factory(SAMPLE)
    pathlib.Path("config.ini").write_text(config(api_key="clave", private_key="secreto", idioma="xx"),
                                          encoding="utf-8")
    return conf.conf()


def test_settings_window_whose_save_fails_leaves_no_window(ui, settings):
    settings.ficheroini = str(pathlib.Path("no-such-folder") / "config.ini")
    seen = {}

    def press_ok():
        top = ui.toplevel(TITLE)
        seen["before"] = top.winfo_ismapped()
        ui.click(ui.button(top, "Ok"))

    ui.after(1500, press_ok)
    with pytest.raises(FileNotFoundError):
        settings.inicioconfig()
    assert seen["before"]
    assert on_screen(ui, TITLE) == []


def when(ui, ready, action, tries=100):
    """Runs action on tk's timer as soon as ready() gives something, and hands that to it."""
    def attempt(left):
        found = ready()
        if found:
            action(found)
        elif left:
            ui.after(100, attempt, left - 1)
        else:
            raise AssertionError("never ready for %s" % action.__name__)
    ui.after(100, attempt, tries)


def test_settings_window_refusing_a_value_stays_open_and_usable(ui, settings):
    before = pathlib.Path("config.ini").read_bytes()
    seen = {}

    def settings_window():
        return [top for top in ui.toplevels() if top.title() == TITLE and top.winfo_viewable()]

    def error_popup():
        return [top for top in ui.toplevels() if top.title() != TITLE and top.winfo_viewable()]

    def type_a_lone_percent(found):
        key = ui.widgets(found[0], tk.Entry)[0]
        key.delete(0, "end")
        key.insert(0, "%")
        ui.click(ui.button(found[0], "Ok"))
        when(ui, error_popup, look_and_dismiss)

    def look_and_dismiss(found):
        seen["titles"] = [top.title() for top in ui.toplevels() if top.winfo_ismapped()]
        seen["texts"] = ui.texts(found[0])
        ui.click(ui.button(found[0], "Error"))
        when(ui, lambda: not error_popup() and settings_window(), close)

    def close(found):
        ui.click(ui.button(found[0], "Cerrar"))

    when(ui, settings_window, type_a_lone_percent)
    settings.inicioconfig()
    assert TITLE in seen["titles"] and len(seen["titles"]) == 2
    assert "Valor no admitido en el campo api_key" in "\n".join(seen["texts"])
    assert pathlib.Path("config.ini").read_bytes() == before
    assert settings.configparser.get("api", "api_key") == "clave"
    assert on_screen(ui, TITLE) == []


def test_new_contact_window_whose_registration_fails_leaves_no_window(ui, sg, monkeypatch, crm_factory, browser):
    import callflow
    from callflow_helpers import WINDOW, logged_in_client, make_host
    from simulators import Reply
    monkeypatch.setattr(callflow, "sg", sg)
    crm = crm_factory()
    client = logged_in_client(crm)
    crm.reply_override = {"POST /api/v4/accounts": Reply.json(400, {"code": 400, "message": "account refused"})}

    def fill_and_send():
        top = ui.toplevel(WINDOW)
        ui.type_into(ui.widgets(top, tk.Entry)[0], "Ana")
        ui.click(ui.button(top, "OK"))

    ui.after(1500, fill_and_send)
    with pytest.raises(Exception) as failure:
        callflow.alta(make_host(client), NUMBER)
    assert not isinstance(failure.value, AssertionError)
    assert [r.path for r in crm.requests if r.method == "POST"] == ["/api/v4/accounts"]
    assert on_screen(ui, WINDOW) == []
