"""Window behaviour people rely on: reads, closing, auto-close, staying on top, no title bar, icons."""

import base64
import subprocess
import time

import pytest


def _parent(window_id):
    tree = subprocess.run(["xwininfo", "-tree", "-id", window_id], capture_output=True, text=True,
                          check=True).stdout
    return tree.split("Parent window id: ")[1].split("\n")[0]


def _client(top):
    """The X window that the window manager sees for a toplevel: tk's wrapper around it."""
    return _parent(str(top.winfo_id())).split()[0]


def _parent_is_root(top):
    """Whether the window sits straight on the root window, outside any window-manager frame."""
    return "(the root window)" in _parent(_client(top))


def _property(top, name):
    return subprocess.run(["xprop", "-id", _client(top), name], capture_output=True, text=True).stdout


def test_read_waits_for_an_event_and_timeouts_return_at_once(sg, ui):
    window = sg.Window("Reads", [[sg.Input("typed", key="-I-")], [sg.Button("Go")]])
    start = time.monotonic()
    assert window.read(0) == (sg.TIMEOUT_KEY, {"-I-": "typed"})
    assert window.read(timeout=0)[0] == sg.TIMEOUT_KEY
    assert time.monotonic() - start < 1
    start = time.monotonic()
    assert window.read(timeout=300)[0] == sg.TIMEOUT_KEY
    assert 0.25 < time.monotonic() - start < 2
    ui.after(600, ui.click, window["Go"].widget)
    start = time.monotonic()
    assert window.read() == ("Go", {"-I-": "typed"})
    assert time.monotonic() - start > 0.5
    window.close()


def test_closing_by_the_window_manager_reads_as_closed(sg, ui):
    assert sg.WIN_CLOSED is sg.WINDOW_CLOSED is None
    window = sg.Window("Close me", [[sg.Text("close this window")]], finalize=True)
    ui.after(400, ui.close_by_wm, window.TKroot)
    assert window.read() == (sg.WIN_CLOSED, None)
    assert window.read() == (sg.WIN_CLOSED, None)
    window.close()
    window.close()


def test_auto_close_really_closes_and_the_read_reports_it(sg, ui):
    window = sg.Window("Auto", [[sg.Text("going in a second"), sg.Input("typed", key="-I-")]], auto_close=True,
                       auto_close_duration=1, finalize=True)
    title_search = ["xdotool", "search", "--name", "^Auto$"]
    assert subprocess.run(title_search, capture_output=True).returncode == 0
    start = time.monotonic()
    assert window.read() == (sg.TIMEOUT_KEY, {"-I-": "typed"})  # first the time-out, with the values
    assert 0.8 < time.monotonic() - start < 3
    assert window.read() == (sg.WIN_CLOSED, None)
    ui.root.update()
    assert subprocess.run(title_search, capture_output=True).returncode != 0  # gone from the screen


def test_auto_close_off_waits(sg, ui):
    window = sg.Window("Stays", [[sg.Button("Done")]], auto_close=False, auto_close_duration=1)
    ui.after(1800, lambda: ui.click(window["Done"].widget))
    assert window.read()[0] == "Done"
    window.close()


@pytest.mark.parametrize("on_top", [True, False])
def test_keep_on_top_stays_above_a_later_window(sg, ui, on_top):
    sg.theme("DarkRed1")
    first = sg.Window("First", [[sg.Text("first " * 20, size=(60, 10))]], keep_on_top=on_top, finalize=True)
    sg.theme("LightYellow")
    second = sg.Window("Second", [[sg.Text("second " * 20, size=(60, 10))]], finalize=True)
    sg.theme("DarkBlue3")
    first_colour = first.TKroot.cget("bg")
    ui.after(500, lambda: seen.append(ui.pixel(ui.root.winfo_screenwidth() // 2 - 200,
                                               ui.root.winfo_screenheight() // 2)))
    seen = []
    second.read(timeout=900)
    assert seen == [first_colour if on_top else second.TKroot.cget("bg")]
    assert ("_NET_WM_STATE_ABOVE" in _property(first.TKroot, "_NET_WM_STATE")) == on_top
    first.close()
    second.close()


def test_no_titlebar_shows_no_title_bar(sg, ui):
    plain = sg.Window("Framed", [[sg.Text("with a title bar")]], finalize=True)
    bare = sg.Window("Bare", [[sg.Text("no title bar", font="Any 20")]], no_titlebar=True, keep_on_top=True,
                     finalize=True)
    ui.root.update()
    time.sleep(0.3)
    assert not _parent_is_root(plain.TKroot)  # the window manager framed it
    assert _parent_is_root(bare.TKroot)  # nothing around it: no title bar to drag or close
    plain.close()
    bare.close()


def test_splash_bar_is_drawn_at_once_without_a_read(sg, ui):
    layout = [[sg.Text("VOZTRAMA", justification="center", text_color="white", background_color="#272727",
                       font="Calibri 20", p=20, auto_size_text=True, expand_x=True)],
              [sg.HorizontalSeparator()],
              [sg.Column([[sg.Text("Cargando...", text_color="white", font="Calibri 11")]]),
               sg.Column([[sg.Text("Orvan Telisk", text_color="white", font="Calibri 11", size=(35, 1),
                                   justification="right")]])],
              [sg.ProgressBar(100, orientation="h", size=(35, 20), border_width=4, key="-PROGRESS_BAR-")],
              [sg.Text("(c) the maker", text_color="white", background_color="#272727", font="Calibri 6")]]
    window = sg.Window("Window Title", layout, margins=(30, 40), no_titlebar=True, keep_on_top=True)
    window.read(0)
    bar = window["-PROGRESS_BAR-"].widget
    bar_colour, trough = sg._themes.colours()["PROGRESS"]
    probe = (bar.winfo_rootx() + int(bar.winfo_width() * 0.4), bar.winfo_rooty() + bar.winfo_height() // 2)
    window["-PROGRESS_BAR-"].update(45)
    assert ui.pixel(*probe) == bar_colour
    ui.shot("splash", window.TKroot)
    window["-PROGRESS_BAR-"].update(30)  # a value, not a step: the bar goes back
    assert ui.pixel(*probe) == trough
    window.close()


def _ico(path):
    # a Windows icon file: tk on this platform cannot read it
    png = base64.b64decode(b"".join(__import__("PySimpleGUI").SYSTEM_TRAY_MESSAGE_ICON_INFORMATION.split()))
    header = b"\0\0\1\0\1\0" + bytes([32, 32, 0, 0, 1, 0, 32, 0]) + len(png).to_bytes(4, "little") + (22).to_bytes(4, "little")
    path.write_bytes(header + png)
    return str(path)


@pytest.mark.parametrize("icon, shown", [
    ("coffee", True), ("warning png file", True), ("hola.ico", False), ("missing.png", False), (None, False),
])
def test_icons_that_tk_cannot_read_are_skipped(sg, ui, tmp_path, icon, shown):
    if icon == "coffee":
        icon = sg.ICON_BUY_ME_A_COFFEE
    elif icon == "warning png file":
        icon = tmp_path / "warning.png"
        icon.write_bytes(base64.b64decode(sg.SYSTEM_TRAY_MESSAGE_ICON_WARNING))
        icon = str(icon)
    elif icon == "hola.ico":
        icon = _ico(tmp_path / icon)
    elif icon is not None:
        icon = str(tmp_path / icon)
    window = sg.Window("Icon", [[sg.Text("an icon?")]], icon=icon, finalize=True)
    ui.root.update()
    assert window.TKroot.winfo_viewable()
    assert ("Icon (32 x 32)" in _property(window.TKroot, "_NET_WM_ICON")) == shown  # our pictures are 32 by 32
    window.close()


def test_windows_and_popups_follow_one_another_on_one_root(sg, ui):
    from PySimpleGUI import _tk
    root = _tk.root()
    for turn in range(3):
        window = sg.Window("Turn %d" % turn, [[sg.Button("Next")]])
        ui.after(200, lambda: ui.click(ui.button(ui.toplevel(ui.toplevels()[-1].title()), "Next")))
        assert window.read()[0] == "Next"
        window.close()
        assert sg.popup_auto_close("popup %d" % turn, auto_close_duration=0.3) == sg.TIMEOUT_KEY
        assert _tk.root() is root
    assert ui.toplevels() == []


def test_a_program_without_windows_needs_no_display(sg, tmp_path):
    script = (
        "import PySimpleGUI as sg\n"
        "sg.theme('DarkBlue16'); assert sg.theme() == 'DarkBlue16'; sg.theme_list(); sg.theme_background_color()\n"
        "layout = [[sg.Text('x'), sg.Input(key='-I-'), sg.Button('OK')]]\n"
        "window = sg.Window('t', layout)\n"
        "for first in (lambda: window.read(0), sg.SystemTray):\n"
        "    try:\n"
        "        first()\n"
        "    except Exception as error:\n"
        "        print(type(error).__name__)\n"
    )
    env = {"PATH": "/usr/bin:/bin", "PYTHONPATH": sg.__path__[0].rsplit("/", 1)[0]}
    done = subprocess.run(["/usr/bin/python3", "-c", script], env=env, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    # the first window is what needs a display, and it says so; the tray is a window from the start
    assert done.stdout.split() == ["TclError", "TclError"]
