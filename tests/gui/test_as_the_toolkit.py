"""Where the toolkit is less kind than one would wish, in real windows: a notice
blocks for its time and fails on a picture file it cannot open, the tray icon
without a picture is one empty pixel that only a right click opens, popups are
kept on top only when they ask, and a read that returned an event cancels the
window's auto-close. The recording double of the unit tests does the same."""

import pathlib
import subprocess
import time
import tkinter as tk

import pytest

MENU = ["", ["Configuración", "Tema", "About...", "---", "Salir"]]
ERROR_TEXT = "[Errno 13] Permission denied: 'voztrama.exe'"


@pytest.fixture
def tray(sg, ui):
    made = sg.SystemTray()
    yield made
    made.close()


def click_at(x, y, button):
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x), str(y)], check=True)
    subprocess.run(["xdotool", "click", button], check=True)


def test_a_file_name_that_is_no_picture_fails_the_notice_and_the_message_form_shows(sg, ui, tray, double):
    # the update's swap-failure notice gave the application's name as the third positional: a picture file
    with pytest.raises(tk.TclError, match='couldn\'t open "voztrama"'):
        tray.show_message("FALLO Renombra fichero", ERROR_TEXT, "voztrama",
                          messageicon=sg.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION)
    with pytest.raises(tk.TclError, match='couldn\'t open "voztrama"'):
        double.SystemTray().show_message("FALLO Renombra fichero", ERROR_TEXT, "voztrama",
                                         messageicon=double.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION)
    assert [t.title() for t in ui.toplevels()] == [""]  # the tray's own icon, no notice

    seen = {}

    def look():
        top = ui.toplevel("FALLO Renombra fichero")
        seen["texts"] = ui.texts(top)
        seen["picture"] = [w.cget("image") != "" for w in ui.widgets(top, tk.Label)][0]
        seen["on top"] = bool(top.attributes("-topmost"))
        ui.shot("tray_notice", top)

    ui.after(2000, look)
    start = time.monotonic()
    got = tray.show_message("FALLO Renombra fichero", "voztrama: " + ERROR_TEXT,
                            messageicon=sg.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION)
    waited = time.monotonic() - start
    assert got == sg.TIMEOUT_KEY
    assert 4.8 < waited < 8  # faded in, shown and faded out with the defaults: about 5 seconds
    assert seen == {"texts": ["FALLO Renombra fichero", "voztrama: " + ERROR_TEXT], "picture": True, "on top": True}
    assert [t.title() for t in ui.toplevels()] == [""]  # gone by itself

    recorded = double.SystemTray()
    assert recorded.show_message("FALLO Renombra fichero", "voztrama: " + ERROR_TEXT,
                                 messageicon=double.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION) == sg.TIMEOUT_KEY
    assert [m.duration for m in double.recorder.tray_messages] == [5000]


@pytest.mark.parametrize("time_, blocks, duration", [
    ((0, 600), (0.55, 1.5), 600), ((300, 400), (0.95, 2.2), 1000), (700, (2.6, 4.2), 2700),
], ids=["display only", "fade and display", "display time alone"])
def test_a_notice_blocks_for_its_time_while_windows_keep_their_events(sg, ui, tray, double, time_, blocks,
                                                                       duration):
    window = sg.Window("Sigue", [[sg.Button("Pulsado")]], finalize=True)
    seen = []
    ui.after(250, lambda: (seen.append(ui.texts(ui.toplevel("Verificando"))), ui.click(window["Pulsado"].widget)))
    start = time.monotonic()
    assert tray.show_message("Verificando", "Telefono 600123123", time=time_) == sg.TIMEOUT_KEY
    assert blocks[0] < time.monotonic() - start < blocks[1]
    assert seen == [["Verificando", "Telefono 600123123"]]
    assert window.read(timeout=0)[0] == "Pulsado"  # clicked while the notice blocked: kept for its read
    window.close()
    double.SystemTray().show_message("Verificando", "Telefono 600123123", time=time_)
    assert double.recorder.tray_messages[-1].duration == duration


@pytest.mark.parametrize("picture", [False, True], ids=["no picture", "a picture"])
def test_the_tray_icon_a_left_click_activates_and_a_right_click_opens_the_menu(sg, ui, picture):
    options = {"data_base64": sg.ICON_BUY_ME_A_COFFEE} if picture else {}
    tray = sg.SystemTray(menu=MENU, tooltip="Voztrama", **options)
    try:
        icon = ui.toplevel("Voztrama")
        size = (32, 32) if picture else (1, 1)  # without a picture: one empty pixel, nothing to find
        assert (icon.winfo_width(), icon.winfo_height()) == size
        assert icon.winfo_rootx() + size[0] <= ui.root.winfo_screenwidth() - 5
        x, y = icon.winfo_rootx() + size[0] // 2, icon.winfo_rooty() + size[1] // 2
        (menu,) = [w for w in icon.winfo_children() if w.winfo_class() == "Menu"]

        ui.after(200, click_at, x, y, "1")
        assert tray.read(timeout=5000) == sg.EVENT_SYSTEM_TRAY_ICON_ACTIVATED == "__ACTIVATED__"
        assert not menu.winfo_ismapped()

        def choose():
            assert menu.winfo_ismapped(), "a right click pops the menu up"
            menu.invoke(menu.index("Tema"))
            menu.unpost()

        ui.after(200, click_at, x, y, "3")
        ui.after(900, choose)
        assert tray.read(timeout=5000) == "Tema"
    finally:
        tray.close()


@pytest.mark.parametrize("filename", ["hola.ico", "missing.png"])
def test_a_tray_picture_tk_cannot_open_fails(sg, ui, double, tmp_path, filename):
    path = tmp_path / filename
    if filename.endswith(".ico"):
        path.write_bytes(pathlib.Path(__file__).parents[2].joinpath("resources", "img", "hola.ico").read_bytes())
    for toolkit in (sg, double):
        with pytest.raises(tk.TclError):
            toolkit.SystemTray(menu=MENU, filename=str(path))
    assert ui.toplevels() == []


@pytest.fixture
def chooser(sg, monkeypatch, crm_factory, directory):
    """A settings object whose module shows its windows with the real toolkit."""
    import conf
    from conf_helpers import config
    crm = crm_factory()
    pathlib.Path("config.ini").write_text(config(api_key=crm.api_key, private_key=crm.private_key),
                                          encoding="utf-8")
    obj = conf.conf()
    monkeypatch.setattr(conf, "sg", sg)
    theme = sg.theme()
    yield obj
    sg.theme(theme)


def test_the_theme_choosers_sample_popup_shows_above_the_chooser(sg, ui, chooser):
    import builtins
    title = builtins._("Configura Aspecto")
    pick = next(n for n in sg.theme_list() if n != "DarkBlue16")
    seen = {}

    def choose():
        (listbox,) = ui.widgets(ui.toplevel(title), tk.Listbox)
        ui.select(listbox, sg.theme_list().index(pick))

    def look():
        popup = ui.toplevel("Este tema es  %s" % pick)
        seen["on top"] = bool(popup.attributes("-topmost"))
        seen["seen"] = ui.pixel(popup.winfo_rootx() + 3, popup.winfo_rooty() + 3) == popup.cget("bg")
        ui.shot("conf_theme_sample_popup", popup)

    def leave():
        ui.click(ui.button(ui.toplevel(title), "Salir"))

    ui.after(1000, choose)
    ui.after(2000, look)
    ui.after(5000, leave)
    assert chooser.tema() == pick
    assert seen == {"on top": True, "seen": True}


def test_without_keep_on_top_a_popup_opens_behind_a_window_kept_on_top(sg, ui):
    chooser = sg.Window("Configura Aspecto", [[sg.Listbox(values=sg.theme_list(), size=(20, 12))]],
                        keep_on_top=True, finalize=True)
    seen = {}

    def look():
        popup = ui.toplevel("Este tema es  oculto")
        seen["seen"] = ui.pixel(popup.winfo_rootx() + 3, popup.winfo_rooty() + 3) == popup.cget("bg")

    ui.after(600, look)
    assert sg.popup_auto_close("Este tema es  oculto", auto_close_duration=1) == sg.TIMEOUT_KEY
    chooser.close()
    assert seen == {"seen": False}


def test_the_new_contact_window_with_auto_close_stays_open_once_the_user_typed(sg, ui, monkeypatch):
    import callflow
    from callflow_helpers import WINDOW, make_host
    monkeypatch.setattr(callflow, "sg", sg)
    host = make_host(None, autocierre=True, autocierre_tiempo=2)
    seen = {}

    def entries():
        return ui.widgets(ui.toplevel(WINDOW), tk.Entry)  # first name, last names, e-mail, company

    def type_in():
        ui.type_into(entries()[0], "Ana")
        ui.type_into(entries()[2], "ana@")  # the e-mail field reports each change: the window read an event

    def look_and_leave():
        seen["texts"] = [e.get() for e in entries()]
        ui.click(ui.button(ui.toplevel(WINDOW), "Cancelar"))

    ui.after(800, type_in)
    ui.after(4000, look_and_leave)  # twice the auto-close time
    start = time.monotonic()
    assert callflow.alta(host, "+34 699 000 999") is None
    assert time.monotonic() - start > 3.9
    assert seen == {"texts": ["Ana", "", "ana@", ""]}
    assert ui.toplevels() == []


@pytest.mark.parametrize("act, reads", [
    (None, [("__TIMEOUT__", {"-I-": "x"}), (None, None)]),
    ("-B-", [("-B-", {"-I-": "x"}), ("__TIMEOUT__", {"-I-": "x"})]),
], ids=["untouched: it closes", "an event read: it stays"])
def test_auto_close_reads_the_same_in_the_double(sg, ui, double, act, reads):
    layout = [[sg.Input("x", key="-I-"), sg.Button("B", key="-B-")]]
    window = sg.Window("Auto", layout, auto_close=True, auto_close_duration=0.8, finalize=True)
    if act:
        ui.after(200, ui.click, window["-B-"].widget)
        double.recorder.script("Auto", act)
    recorded = double.Window("Auto", [[double.Input("x", key="-I-"), double.Button("B", key="-B-")]],
                             auto_close=True, auto_close_duration=0.8)
    got = [window.read(), window.read(timeout=1500)] if act else [window.read(), window.read()]
    assert got == reads
    assert [recorded.read(), recorded.read(timeout=1500)] == reads
    window.close()


def test_the_double_reads_menus_status_bars_and_multilines_as_the_toolkit(sg, ui, double):
    def layout(g):
        return [[g.Menu([["&Ayuda", ["About..."]]], key="-MENU-")], [g.Multiline("nota \n", key="-M-")],
                [g.StatusBar("listo", size=(10, 1), key="-S-")], [g.Button("OK")]]
    window = sg.Window("Leidos", layout(sg), finalize=True)
    ui.after(200, ui.invoke_menu, window["-MENU-"].widget, "Ayuda", "About...")
    double.recorder.script("Leidos", ("About...", {"-MENU-": "About..."}), ("OK", {"-M-": "otra \n\t"}))
    recorded = double.Window("Leidos", layout(double))
    assert window.read() == recorded.read() == ("About...", {"-MENU-": "About...", "-M-": "nota", "-S-": None})
    window["-M-"].update("otra \n\t")
    ui.after(200, ui.click, window["OK"].widget)
    assert window.read() == recorded.read() == ("OK", {"-MENU-": None, "-M-": "otra", "-S-": None})
    window.close()


def test_an_unknown_theme_warns_and_falls_back(sg, double, capsys):
    before = sg.theme()
    try:
        for toolkit in (sg, double):
            assert toolkit.theme("NoSuchTheme") in sg.theme_list()
        assert "NoSuchTheme" in capsys.readouterr().out
    finally:
        sg.theme(before)
