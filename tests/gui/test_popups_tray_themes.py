"""Popups wait for the user, tray notices block until they have gone by themselves, and themes colour
later windows."""

import time

import pytest


@pytest.fixture
def theme(sg):
    before = sg.theme()
    yield sg.theme
    sg.theme(before)


@pytest.mark.parametrize("show, button, framed", [
    ("popup", "OK", True), ("Popup", "OK", True), ("popup_error", "Error", True), ("popup_annoying", "OK", False),
], ids=["popup", "Popup", "popup_error", "popup_annoying"])
def test_popups_block_until_their_button_is_pressed(sg, ui, show, button, framed):
    seen = {}

    def look_and_press():
        top = ui.toplevel("Acción necesaria")  # the first text is also the title
        seen["texts"] = ui.texts(top)
        seen["on top"] = bool(top.attributes("-topmost"))
        seen["framed"] = not top.overrideredirect()
        ui.shot(show, top)
        ui.click(ui.button(top, button))

    ui.after(700, look_and_press)
    start = time.monotonic()
    got = getattr(sg, show)("Acción necesaria", "Reinicie la aplicación correctamente actualizada",
                            keep_on_top=True, icon=sg.SYSTEM_TRAY_MESSAGE_ICON_WARNING)
    assert time.monotonic() - start > 0.6
    assert got == button
    assert seen == {"texts": ["Acción necesaria\nReinicie la aplicación correctamente actualizada"],
                    "on top": True, "framed": framed}
    assert ui.toplevels() == []


def test_popup_title_font_and_closing_by_the_window_manager(sg, ui):
    seen = {}

    def look_and_close():
        top = ui.toplevel("ERROR")
        label = [w for w in ui.widgets(top, __import__("tkinter").Label) if w.cget("text")][0]
        seen["text"], seen["font"] = label.cget("text"), label.cget("font")
        seen["on top"] = bool(top.attributes("-topmost"))
        ui.close_by_wm(top)

    ui.after(500, look_and_close)
    assert sg.Popup("Revise campo email", title="ERROR", font="Any 15") is None
    assert seen == {"text": "Revise campo email", "font": "Any 15", "on top": False}


def test_popup_auto_close_goes_by_itself(sg, ui):
    start = time.monotonic()
    ui.after(400, lambda: ui.shot("popup_auto_close", ui.toplevel("Proceso API")))
    got = sg.popup_auto_close("Obtenga api_key API Forcemanager", "Obtenga Password_id API Forcemanager",
                              title="Proceso API", keep_on_top=True, icon=sg.SYSTEM_TRAY_MESSAGE_ICON_WARNING,
                              auto_close_duration=1)
    assert got == sg.TIMEOUT_KEY  # closed by itself
    assert 0.8 < time.monotonic() - start < 3
    assert ui.toplevels() == []


def test_an_error_popup_with_a_duration_but_no_auto_close_waits(sg, ui):
    ui.after(2600, lambda: ui.click(ui.button(ui.toplevel("Solo se permite elegir un Registro por telefono"),
                                              "Error")))
    start = time.monotonic()
    assert sg.popup_error("Solo se permite elegir un Registro por telefono", keep_on_top=True,
                          auto_close_duration=2) == "Error"
    assert time.monotonic() - start > 2.5


def test_popup_shows_any_value_as_text(sg, ui):
    seen = []
    ui.after(400, lambda: (seen.extend(ui.texts(ui.toplevel("ERROR campo libre Codpost"))),
                           ui.click(ui.button(ui.toplevel("ERROR campo libre Codpost"), "Error"))))
    sg.popup_error("ERROR campo libre Codpost", ValueError("invalid literal for int() with base 10: '28.001'"))
    assert seen[0] == "ERROR campo libre Codpost\ninvalid literal for int() with base 10: '28.001'"


def test_tray_notices_show_one_after_the_other_and_go_by_themselves(sg, ui):
    tray = sg.SystemTray()
    seen = []

    def look(title):
        top = ui.toplevel(title)
        seen.append((ui.texts(top), top.overrideredirect() and bool(top.attributes("-topmost")),
                     top.winfo_rootx() > ui.root.winfo_screenwidth() // 2 and top.winfo_rooty() < 100))  # top right

    start = time.monotonic()
    ui.after(300, look, "Verificando")
    tray.show_message("Verificando", "Telefono 600123123", messageicon=sg.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION,
                      time=(100, 400))
    ui.after(300, look, "Error")
    tray.show_message("Error", "the download was cut off", time=(0, 500))  # no picture given: the information sign
    assert 1.05 < time.monotonic() - start < 4
    assert seen == [(["Verificando", "Telefono 600123123"], True, True),
                    (["Error", "the download was cut off"], True, True)]
    (icon,) = ui.toplevels()  # the notices have gone; the tray's icon stays until closed
    tray.close()
    assert ui.toplevels() == []


def test_themes(sg, ui, theme):
    names = sg.theme_list()
    assert len(names) >= 12 and "DarkBlue16" in names and len(set(names)) == len(names)
    theme("LightGrey1")
    before = sg.Window("Before", [[sg.Text("built before", key="-T-")], [sg.Button("OK")]], finalize=True)
    assert theme("DarkBlue16") == "DarkBlue16" and theme() == "DarkBlue16"
    after = sg.Window("Configura Aspecto", [[sg.Text("Lista Aspecto disponible", key="-T-")],
                                            [sg.Listbox(values=names, size=(20, 12), key="-LIST-",
                                                        enable_events=True)],
                                            [sg.Button("OK", key="-ok-"), sg.Button("Salir", key="-S-")]],
                      icon=sg.ICON_BUY_ME_A_COFFEE, keep_on_top=True, finalize=True)
    background = sg.theme_background_color()
    assert after.TKroot.cget("bg") == after["-T-"].widget.cget("bg") == background
    assert before.TKroot.cget("bg") != background  # a window keeps the theme it was built in
    ui.after(300, lambda: ui.shot("theme_chooser", after.TKroot))
    after.read(timeout=600)
    assert theme("NoSuchTheme") in names  # a warning and a theme of the toolkit, as the toolkit does
    before.close()
    after.close()


@pytest.mark.parametrize("chooser_on_top", [True, False])
def test_a_popup_kept_on_top_shows_above_the_window_kept_on_top_it_blocks(sg, ui, theme, chooser_on_top):
    # the theme chooser stays on top; its sample popup asks to be kept on top too
    chooser = sg.Window("Configura Aspecto", [[sg.Listbox(values=sg.theme_list(), size=(20, 12), key="-LIST-")],
                                              [sg.Button("OK", key="-ok-")]], keep_on_top=chooser_on_top,
                        finalize=True)
    theme("DarkRed1")
    seen = {}

    def look():
        top = ui.toplevel("Este tema es  DarkRed1")
        seen["on top"] = bool(top.attributes("-topmost"))
        seen["shown"] = ui.pixel(top.winfo_rootx() + 3, top.winfo_rooty() + 3) == top.cget("bg")

    ui.after(800, look)
    sg.popup_auto_close("Este tema es  DarkRed1", keep_on_top=True, auto_close_duration=1.5)
    chooser.close()
    assert seen == {"on top": True, "shown": True}
