"""The toolkit takes the call forms of PySimpleGUI and refuses any other loudly."""

import base64
import inspect

import pytest


def positional(callable_):
    return [p.name for p in inspect.signature(callable_).parameters.values()
            if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD) and p.name != "self"]


@pytest.mark.parametrize("name, order", [
    ("Text", ["text", "size"]), ("Input", ["default_text", "size"]), ("Button", ["button_text"]),
    ("Image", ["source", "filename", "data"]), ("Listbox", ["values"]), ("Multiline", ["default_text"]),
    ("Frame", ["title", "layout"]), ("Column", ["layout"]),
    ("Slider", ["range", "default_value", "resolution", "tick_interval", "orientation", "disable_number_display"]),
    ("Menu", ["menu_definition"]), ("ProgressBar", ["max_value", "orientation", "size"]),
    ("StatusBar", ["text", "size"]), ("HorizontalSeparator", []), ("VerticalSeparator", []),
    ("Window", ["title", "layout"]),
    ("SystemTray", ["menu", "filename", "data", "data_base64", "tooltip", "metadata"]),
])
def test_positional_order_is_the_toolkits(sg, name, order):
    assert positional(getattr(sg, name)) == order


def test_defaults_people_rely_on(sg):
    assert inspect.signature(sg.Window).parameters["auto_close_duration"].default == 3
    assert inspect.signature(sg.Window.read).parameters["timeout"].default is None
    assert positional(sg.SystemTray.show_message) == ["title", "message", "filename", "data", "data_base64",
                                                      "messageicon", "time"]
    assert inspect.signature(sg.SystemTray.show_message).parameters["time"].default == (1000, 3000)
    assert sg.HSeparator is sg.HorizontalSeparator and sg.VSeparator is sg.VerticalSeparator
    assert sg.Popup is sg.popup
    assert (sg.WIN_CLOSED, sg.WINDOW_CLOSED, sg.TIMEOUT_KEY) == (None, None, "__TIMEOUT__")
    assert sg.LISTBOX_SELECT_MODE_MULTIPLE == "multiple"
    for picture in (sg.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION, sg.SYSTEM_TRAY_MESSAGE_ICON_WARNING,
                    sg.ICON_BUY_ME_A_COFFEE):
        assert base64.b64decode(picture).startswith(b"\x89PNG")


@pytest.mark.parametrize("call", [
    lambda sg: sg.Text("x", colour="red"),
    lambda sg: sg.Text("x", (10, 1), True),
    lambda sg: sg.Input(default="x"),
    lambda sg: sg.Button("a", "b"),
    lambda sg: sg.Button("a", image="x.png"),
    lambda sg: sg.Listbox([], selectmode="multiple"),
    lambda sg: sg.Slider((0, 10), 5, 1, 1, "h", False, 4),
    lambda sg: sg.ProgressBar(100, colour="red"),
    lambda sg: sg.Menu([["&A", ["b"]]], tear_off=True),
    lambda sg: sg.Frame("t", [], title_color="red"),
    lambda sg: sg.Window("t", [[]], modal=True),
    lambda sg: sg.Window("t", [[]]).read(wait=1),
    lambda sg: sg.Window("t", [[sg.Input(key="k")]])["k"].update("v", bogus=True),
    lambda sg: sg.Window("t", [[sg.Button("b")]])["b"].update("new text"),
    lambda sg: sg.popup("x", line_width=10),
    lambda sg: sg.popup_error("x", button_color=("a", "b")),
    lambda sg: sg.popup_auto_close("x", auto_close=False),
    lambda sg: sg.SystemTray(menu=["x"]),
    lambda sg: sg.SystemTray(["", ["Salir"]], icon="hola.png"),
    lambda sg: sg.SystemTray.show_message(None, "t", "m", icon="x.png"),
    lambda sg: sg.theme_background_color("red"),
], ids=lambda call: inspect.getsource(call).split("lambda sg: ")[1].strip().rstrip(","))
def test_unknown_options_fail_loudly(sg, call):
    with pytest.raises(TypeError):
        call(sg)


@pytest.mark.parametrize("layout", [
    "not rows", [["not an element"]], [[None]], ["row not in a list"],
])
def test_a_layout_that_is_not_rows_of_elements_fails(sg, layout):
    with pytest.raises(TypeError):
        sg.Window("t", layout)


def test_keys_and_reuse_are_checked(sg):
    with pytest.raises(ValueError):
        sg.Window("t", [[sg.Input(key="k"), sg.Input(key="k")]])
    element = sg.Text("shared")
    sg.Window("one", [[element]])
    with pytest.raises(ValueError):
        sg.Window("two", [[element]])
    with pytest.raises(KeyError):
        sg.Window("t", [[sg.Text("x")]])["-MISSING-"]
    with pytest.raises(ValueError):
        sg.Listbox([], select_mode="many")
    with pytest.raises(ValueError):
        sg.Text("x", justification="middle")
