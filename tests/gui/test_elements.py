"""Each element kind in a real window: what the user does reaches the read."""

import tkinter as tk

import pytest


def every_element_layout(sg):
    menu = [["&Ayuda", ["---", "About..."]]]
    names = ["ALFA SL", "BETA SA", "GAMMA SC", "DELTA SL"]
    return [
        [sg.Menu(menu, tearoff=True, key="-MENUBAR-")],
        [sg.Text("Every element", font="Any 16", justification="center", expand_x=True,
                 text_color="white", background_color="#272727", p=10)],
        [sg.Text("Name:", size=(10, 1), justification="r"), sg.Input(key="-NAME-", size=(30, 1)),
         sg.Text("Secret:"), sg.Input("abc", key="-SECRET-", password_char="*", size=(10, 1))],
        [sg.Listbox(names, size=(12, 4), key="-ONE-"), sg.VerticalSeparator(),
         sg.Listbox(names, size=(12, 4), select_mode=sg.LISTBOX_SELECT_MODE_MULTIPLE, key="-MANY-"),
         sg.Column([[sg.Text("In a column")], [sg.Button("Picture", image_data=sg.ICON_BUY_ME_A_COFFEE,
                                                          key="-PIC-", border_width=0)]])],
        [sg.HorizontalSeparator()],
        [sg.Frame("A frame", [[sg.Slider(range=(0, 10), default_value="60", resolution=1, tick_interval=1,
                                         orientation="horizontal", size=(30, 20), font=("Helvetica", 10),
                                         key="-SLIDER-")]], font="Any 10"),
         sg.Image(data=sg.SYSTEM_TRAY_MESSAGE_ICON_WARNING)],
        [sg.Multiline("first line\nsecond line", size=(40, 3), justification="c", key="-NOTES-")],
        [sg.ProgressBar(100, orientation="h", size=(30, 15), border_width=2, key="-BAR-")],
        [sg.HSeparator()],
        [sg.Button("Send", font="Any 12", expand_x=True), sg.Button("Cancel", key="-CANCEL-", size=(8, 1)),
         sg.VSeparator(), sg.StatusBar("ready", size=(20, 1), key="-STATUS-")],
    ]


def test_every_element_kind_reports_what_the_user_did(sg, ui):
    window = sg.Window("Every element", every_element_layout(sg), finalize=True)
    window["-BAR-"].update(60)

    def act():
        ui.click(window["-NAME-"].widget)
        ui.type_into(window["-NAME-"].widget, "Ana Ruiz")
        ui.select(window["-ONE-"].widget, 1)
        ui.select(window["-MANY-"].widget, 0, 2, 3, 2)  # the second click on row 2 unselects it
        slider = window["-SLIDER-"].widget
        ui.drag(slider, slider.coords(10), slider.coords(3))
        ui.after(400, lambda: ui.shot("every_element", window.TKroot))
        ui.after(700, ui.click, window["Send"].widget)

    ui.after(300, act)
    event, values = window.read()
    window.close()
    assert event == "Send"
    assert values == {"-MENUBAR-": None, "-NAME-": "Ana Ruiz", "-SECRET-": "abc", "-ONE-": ["BETA SA"],
                      "-MANY-": ["ALFA SL", "DELTA SL"], "-SLIDER-": 3.0, "-NOTES-": "first line\nsecond line",
                      "-STATUS-": None}


def test_slider_starting_outside_its_range_stands_at_its_end(sg, ui):
    window = sg.Window("Slider", [[sg.Slider(range=(0, 10), default_value="60", orientation="h", key="-S-")]])
    assert window.read(timeout=0)[1] == {"-S-": 10.0}
    window.close()


@pytest.mark.parametrize("make, act, event", [
    (lambda sg: sg.Button("Go"), lambda ui, w: ui.click(w["Go"].widget), "Go"),
    (lambda sg: sg.Button("", key="-K-", image_data=sg.ICON_BUY_ME_A_COFFEE, border_width=0),
     lambda ui, w: ui.click(w["-K-"].widget), "-K-"),
    (lambda sg: sg.Listbox(["a", "b"], enable_events=True, size=(5, 2), key="-L-"),
     lambda ui, w: ui.select(w["-L-"].widget, 1), "-L-"),
    (lambda sg: sg.Input(enable_events=True, key="-E-"),
     lambda ui, w: ui.type_into(w["-E-"].widget, "x"), "-E-"),
    (lambda sg: sg.Menu([["&File", ["Open", "---", "Sub", ["Deep"]]]], key="-M-"),
     lambda ui, w: ui.invoke_menu(w["-M-"].widget, "File", "Sub", "Deep"), "Deep"),
], ids=["text button", "picture button", "list selection", "typing", "menu entry"])
def test_element_events(sg, ui, make, act, event):
    window = sg.Window("Events", [[make(sg)], [sg.Text("-")]], finalize=True)
    ui.after(300, act, ui, window)
    got, values = window.read()
    window.close()
    assert got == event
    if event == "Deep":
        assert values["-M-"] == "Deep"


def test_menu_entries_send_their_labels_without_the_ampersand(sg, ui):
    window = sg.Window("Menu", [[sg.Menu([["&Ayuda", ["---", "About..."]]], tearoff=True, key="-MENUBAR-")],
                                [sg.Text("body")]], finalize=True)
    bar = window["-MENUBAR-"].widget
    assert bar.entrycget(0, "label") == "Ayuda" and bar.entrycget(0, "underline") == 0
    ui.after(300, ui.invoke_menu, bar, "Ayuda", "About...")
    assert window.read() == ("About...", {"-MENUBAR-": "About..."})
    assert window.read(timeout=0) == (sg.TIMEOUT_KEY, {"-MENUBAR-": None})  # shown in its own read only
    window.close()


def test_updates_change_what_the_window_shows(sg, ui):
    layout = [[sg.Text("old", key="-T-")], [sg.Input("old", key="-I-")],
              [sg.Listbox(["a", "b"], size=(8, 3), key="-L-")],
              [sg.Button("", image_data=sg.ICON_BUY_ME_A_COFFEE, key="-B-")],
              [sg.Multiline("old", key="-M-", size=(20, 2))], [sg.ProgressBar(10, size=(10, 10), key="-P-")],
              [sg.StatusBar("", size=(10, 1), key="-S-")]]
    window = sg.Window("Updates", layout, finalize=True)
    window["-T-"].update("new text")
    window["-I-"].update("new input")
    window["-I-"].update(background_color="orange")
    window["-L-"].update(values=["x", "y", "z"])
    window["-B-"].update(image_data=sg.SYSTEM_TRAY_MESSAGE_ICON_WARNING)
    window["-M-"].update("new\nlines \n\n\t")
    window["-P-"].update(5)
    window["-S-"].update("status")
    ui.after(200, lambda: ui.shot("updates", window.TKroot))
    event, values = window.read(timeout=400)
    assert event == sg.TIMEOUT_KEY
    assert values == {"-I-": "new input", "-L-": [], "-M-": "new\nlines", "-S-": None}  # trailing blanks stripped
    assert window["-T-"].widget.cget("text") == "new text"
    assert window["-I-"].widget.cget("bg") == "orange"
    assert window["-L-"].widget.get(0, "end") == ("x", "y", "z")
    assert window["-S-"].widget.cget("text") == "status"
    picture = window["-B-"].widget.cget("image")
    assert window["-B-"].widget.tk.call("image", "height", picture) == 32
    window.close()
    # after closing, updates and reads neither fail nor bring the window back
    window["-T-"].update("late")
    window["-P-"].update(9)
    window.close()
    assert window.read() == (sg.WIN_CLOSED, None)


def test_typed_update_sends_no_event(sg, ui):
    window = sg.Window("Quiet", [[sg.Input(enable_events=True, key="-E-")]], finalize=True)
    window["-E-"].update("set by the program")
    assert window.read(timeout=200)[0] == sg.TIMEOUT_KEY
    window.close()


def test_unnamed_value_elements_are_numbered_in_layout_order(sg, ui):
    window = sg.Window("Keys", [[sg.Text("label"), sg.Input("a")], [sg.Button("OK"), sg.Input("b")],
                                [sg.Listbox(["x"], size=(4, 1))]], finalize=True)
    assert window.read(0)[1] == {0: "a", 1: "b", 2: []}
    window.close()
