"""The tray icon and its menu, clicked through the X server: the icon shows from
the start (one empty pixel without a picture), a right click pops the menu up
above it, and a read returns the entry chosen, the activated or double-click
event, the time-out key or None once closed."""

import os
import subprocess
import time

import pytest

from tkdriver import SCREENSHOTS

MENU = ["", ["&Configuración", "Tema", "About...", "---", "Salir"]]


@pytest.fixture
def tray(sg, ui):
    made = sg.SystemTray(menu=MENU, data_base64=sg.ICON_BUY_ME_A_COFFEE, tooltip="Prueba")
    yield made
    made.close()


def icon_of(ui):
    (top,) = ui.toplevels()
    return top


def menu_of(top):
    (menu,) = [w for w in top.winfo_children() if w.winfo_class() == "Menu"]
    return menu


def entries(menu):
    return [menu.entrycget(i, "label") if menu.type(i) == "command" else menu.type(i)
            for i in range(menu.index("end") + 1)]


def wait_posted(menu):
    for _ in range(40):
        if menu.winfo_ismapped():
            break
        time.sleep(0.05)
        menu.update()
    assert menu.winfo_ismapped(), "the menu did not pop up"


def click_entry(ui, menu, label):
    """A real click on the posted menu's entry, once the menu is on screen."""
    wait_posted(menu)
    index = menu.index(label)
    y = menu.yposition(index) + 6
    ui._pointer_to(menu.winfo_rootx() + 20, menu.winfo_rooty() + y)
    subprocess.run(["xdotool", "click", "1"], check=True)


def click_icon(top, button="1", repeat=1):
    x, y = top.winfo_rootx() + 16, top.winfo_rooty() + 16
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x), str(y)], check=True)
    subprocess.run(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", button], check=True)


def screen_shot(name, left, top, right, bottom):
    path = os.path.join(SCREENSHOTS, name + ".png")
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
                    "+repage", path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


@pytest.mark.parametrize("options, size", [
    (lambda sg: {}, 1), (lambda sg: {"tooltip": "solo avisos"}, 1), (lambda sg: {"menu": MENU}, 1),
    (lambda sg: {"data_base64": sg.ICON_BUY_ME_A_COFFEE}, 32), (lambda sg: {"data": sg.ICON_BUY_ME_A_COFFEE}, 32),
], ids=["nothing", "tooltip", "menu", "picture", "picture data"])
def test_the_icon_shows_from_the_start_at_its_pictures_size(sg, ui, options, size):
    tray = sg.SystemTray(**options(sg))
    try:
        top = icon_of(ui)
        assert top.overrideredirect() and top.attributes("-topmost") and top.winfo_viewable()
        assert (top.winfo_width(), top.winfo_height()) == (size, size)  # without a picture: nothing to find
        screen_w, screen_h = ui.root.winfo_screenwidth(), ui.root.winfo_screenheight()
        assert screen_w - 60 < top.winfo_rootx() and screen_h - 60 < top.winfo_rooty()  # bottom right
        assert top.winfo_rootx() + size <= screen_w and top.winfo_rooty() + size <= screen_h
    finally:
        tray.close()
    assert ui.toplevels() == []


def test_a_right_click_pops_the_menu_and_the_entry_chosen_is_read(sg, ui, tray):
    top = icon_of(ui)
    menu = menu_of(top)
    assert entries(menu) == ["Configuración", "Tema", "About...", "separator", "Salir"]
    seen = {}

    def choose():
        wait_posted(menu)
        seen["menu"] = (menu.winfo_rootx(), menu.winfo_rooty(), menu.winfo_width(), menu.winfo_height())
        seen["shot"] = screen_shot("tray_menu", seen["menu"][0] - 20, seen["menu"][1] - 20,
                                   ui.root.winfo_screenwidth(), ui.root.winfo_screenheight())
        click_entry(ui, menu, "Tema")

    ui.after(200, lambda: click_icon(top, "3"))
    ui.after(400, choose)
    assert tray.read() == "Tema"
    x, y, width, height = seen["menu"]
    assert y + height <= top.winfo_rooty() and x + width <= top.winfo_rootx() + 32  # above the icon
    assert not menu.winfo_ismapped()
    assert tray.read(timeout=0) == sg.TIMEOUT_KEY  # one choice, one event


def test_an_entry_with_an_ampersand_is_read_without_it(sg, ui, tray):
    top = icon_of(ui)
    ui.after(200, lambda: click_icon(top, "3"))
    ui.after(400, lambda: click_entry(ui, menu_of(top), "Configuración"))
    assert tray.read(timeout=10000) == "Configuración"


def test_a_double_click_is_its_own_event_and_pops_no_menu(sg, ui, tray):
    top = icon_of(ui)
    ui.after(200, lambda: click_icon(top, "1", repeat=2))
    assert tray.read(timeout=10000) == sg.EVENT_SYSTEM_TRAY_ICON_ACTIVATED  # the first press
    assert tray.read(timeout=10000) == sg.EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED == "__DOUBLE_CLICKED__"
    assert tray.read(timeout=600) == sg.TIMEOUT_KEY
    assert not menu_of(top).winfo_ismapped()


def test_time_out_notices_and_close(sg, ui, tray):
    start = time.monotonic()
    assert tray.read(timeout=500) == sg.TIMEOUT_KEY
    assert 0.4 < time.monotonic() - start < 3
    seen = []
    ui.after(200, lambda: seen.append(sorted(t.title() for t in ui.toplevels())))
    tray.show_message("Verificando", "Telefono 600123123", time=(0, 500))  # the notices go to the same tray
    assert seen == [["Prueba", "Verificando"]]
    ui.after(300, tray.close)  # closed while a read waits
    assert tray.read() is None
    assert "Prueba" not in [t.title() for t in ui.toplevels()]
    assert tray.read(timeout=100) is None and tray.read() is None
