"""The unit tests' recording double reads as the real toolkit reads, for the windows the modules build.

Each layout below is made of the calls the modules make, with their options;
it is built once with the double and once with the real toolkit, and both
must give the same read: the same event and the same values map (keys and
values). The double must also refuse what the toolkit refuses, so that a
unit test cannot pass on a call the real toolkit would not take.
"""

import base64

import pytest



@pytest.fixture
def flag(sg, tmp_path):
    path = tmp_path / "es.png"
    path.write_bytes(base64.b64decode(sg.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION))
    return str(path)


def choice_window(g, real, flag):
    names = ["ALFA SL", "BETA SA"]
    column = [[g.Button("Abrir web informacion", key="verwer", size=(10, 3))]]
    return "Empresa eInforma", [
        [g.Listbox(values=names, size=(20, 5), font="Mambo 10", select_mode=g.LISTBOX_SELECT_MODE_MULTIPLE,
                   key="-LISTBOX-", enable_events=False), g.Column(column)],
        [g.Button("USAR DATOS EINFORMA", font="Mambo 10", key="-exportar-", expand_x=10)],
        [g.StatusBar("", size=(30, 1), key="-STATUS-")],
    ], dict(finalize=True, keep_on_top=True)


def settings_window(g, real, flag):
    background = g.theme_background_color()
    credentials = [[g.Text("api_key API Forcemanager:       "), g.Input(key="api_key", default_text="clave")],
                   [g.Text("Client_secret API Forcemanager: "),
                    g.Input(key="private_key", default_text="secreto", password_char="*")]]
    slider = g.Slider(range=(0, 10), resolution=1, tick_interval=1, disable_number_display=False,
                      default_value="60", size=(40, 20), orientation="horizontal", font=("Helvetica", 10),
                      key="-tiempo-")
    return "Configuración", [
        [g.Text(">> CAMBIAR IDIOMA / CHANGE LANGUAGE <<", font="Mambo 10", justification="center")],
        [g.Button(image_filename=flag, key="es-I-", border_width=0, size=(1, 1)), g.VerticalSeparator(),
         g.Button(image_filename=flag, key="en-I-", border_width=0, size=(1, 1))],
        [g.Menu([["&Ayuda", ["---", "About..."]]], tearoff=True, key="-MENUBAR-")],
        [g.Frame("Introduzca los datos del API", credentials, font="Mambo 10")],
        [g.HorizontalSeparator()],
        [g.Column([[g.Frame("AutoCierre (Minutos):", [[slider]], font="Mambo 10")]]),
         g.Column([[g.Text("¿Usar APP Android?", font="Mambo 10")],
                   [g.Button("", image_data=real.ICON_BUY_ME_A_COFFEE, key="-ANDROID-",
                             button_color=(background, background), border_width=0, auto_size_button=True)]])],
        [g.Frame("Campos libre asignados:", [[g.Multiline("Z_01 -> Codpost", key="-RES-", justification="c",
                                                          size=(72, 5))]])],
        [g.Button("Ok", font="Mambo 20", expand_x=True), g.Text(" " * 20),
         g.Button("Cerrar", key="Quit", font="Mambo 10")],
    ], dict(finalize=True, keep_on_top=True, icon=real.ICON_BUY_ME_A_COFFEE, auto_size_text=True,
            auto_size_buttons=True)


def link_window(g, real, flag):
    def column(title, values, key, events):
        return g.Column([[g.Text(title)], [g.Listbox(values, key=key, size=(35, 15), enable_events=events)]])
    return "Asignar Campos disponibles", [
        [column("Campos libres CRM", ["Z_01", "Z_02"], "-LIBRETEAM-", True), g.VSeparator(),
         column("Datos disponibles", ["Codpost"], "-LIBRE-", False)],
        [g.HSeparator()],
        [g.Multiline("", key="-RES-", justification="center", size=(78, 10))],
        [g.Button("Unir", key="-UNIR-", expand_x=True, size=(10, 2))],
        [g.Button("Aplicar", key="-aplicar-", expand_x=False, size=(15, 2)),
         g.Button("Cancelar", key="-EXIT-", expand_x=False, size=(10, 1))],
    ], dict(keep_on_top=True, icon=real.ICON_BUY_ME_A_COFFEE)


def theme_window(g, real, flag):
    return "Configura Aspecto", [
        [g.Text("Lista Aspecto disponible")],
        [g.Listbox(values=g.theme_list(), size=(20, 12), key="-LIST-", enable_events=True)],
        [g.Button("OK", key="-ok-"), g.Button("Salir", key="-S-")],
    ], dict(icon=real.ICON_BUY_ME_A_COFFEE, keep_on_top=True)


def new_contact_window(g, real, flag):
    def field(text, key, events=False):
        return [g.Text(text, size=(0, 0), justification="r", font="Any 14", expand_x=10),
                g.Input(key=key, size=(50, 0), enable_events=events)]
    background = g.theme_background_color()
    return "Alta nuevo contacto / empresa", [
        [g.Text("PULSE Redes Busqueda adicional", font="Any 20")],
        [g.Button(key="linkedin-redes-", image_filename=flag), g.Button(key="Google-redes-", image_filename=flag)],
        [g.Frame("CONTACTO", [field("Nombre", "nombre"), field("Email", "email", True)], font="Any 10")],
        [g.Frame("EMPRESA VINCULADA", [field("Empresa", "empresa", True)], font="Any 10")],
        [g.Button("Cancelar", key="Cancelar"), g.Text("   "), g.Button("OK", font="Any 20", expand_x=10),
         g.Button("", key="-TOGGLE-GRAPHIC-", image_data=real.ICON_BUY_ME_A_COFFEE,
                  button_color=(background, background), border_width=0)],
    ], dict(icon=flag.replace(".png", ".ico"), force_toplevel=True, auto_close=False, auto_close_duration=600)


def splash_window(g, real, flag):
    return "Window Title", [
        [g.Text("VOZTRAMA", justification="center", text_color="white", background_color="#272727",
                font="Calibri 20", p=20, auto_size_text=True, expand_x=True)],
        [g.HorizontalSeparator()],
        [g.ProgressBar(100, orientation="h", size=(35, 20), border_width=4, key="-PROGRESS_BAR-")],
    ], dict(margins=(30, 40), no_titlebar=True, keep_on_top=True)


def unnamed_window(g, real, flag):
    return "Unnamed", [[g.Text("label"), g.Input("a")],
                       [g.Column([[g.Button("OK"), g.Input("b")]]), g.Listbox(["x"], size=(4, 1))],
                       [g.Slider((0, 10), 2.6, 1, orientation="h"), g.Multiline("m", key="-M-")]], {}


WINDOWS = [choice_window, settings_window, link_window, theme_window, new_contact_window, splash_window,
           unnamed_window]


@pytest.mark.parametrize("make", WINDOWS, ids=[w.__name__ for w in WINDOWS])
def test_reads_give_the_same_event_and_values(sg, ui, double, flag, make):
    title, layout, options = make(double, sg, flag)
    recorded = double.Window(title, layout, **options)
    title, layout, options = make(sg, sg, flag)
    window = sg.Window(title, layout, **options)
    try:
        assert recorded.read(timeout=0) == window.read(timeout=0)
        assert recorded.read(0) == window.read(0)
    finally:
        window.close()
    recorded.close()
    assert recorded.read() == window.read() == (sg.WIN_CLOSED, None)


@pytest.mark.parametrize("call", [
    lambda g: g.Text("x", colour="red"),
    lambda g: g.Input(default="x"),
    lambda g: g.Button("a", image="x.png"),
    lambda g: g.Listbox([], default_values=["a"]),
    lambda g: g.Slider((0, 10), 5, 1, 1, "h", False, 4),
    lambda g: g.Window("t", [[]], modal=True),
    lambda g: g.Window("t", [[]]).read(wait=1),
    lambda g: g.Window("t", [[g.Input(key="k")]])["k"].update("v", bogus=True),
    lambda g: g.Window("t", [[g.Button("b")]])["b"].update("new text"),
    lambda g: g.popup_error("x", button_color=("a", "b")),
    lambda g: g.SystemTray(["", ["Salir"]], icon="hola.png"),
    lambda g: g.SystemTray.show_message(None, "t", "m", icon="x.png"),
    lambda g: g.SystemTray().read(5, 6),
    lambda g: g.theme_background_color("red"),
], ids=range(14))
def test_the_double_refuses_what_the_toolkit_refuses(sg, double, call):
    with pytest.raises(TypeError):
        call(sg)
    with pytest.raises(TypeError):
        call(double)


def test_the_double_lacks_what_the_toolkit_lacks(sg, double):
    for name in ("T", "InputText", "popup_ok", "LISTBOX_SELECT_MODE_SINGLE"):
        assert not hasattr(sg, name) and not hasattr(double.as_module(), name)
    for element in (double.Image(), double.Slider(), double.Column([])):
        with pytest.raises(AttributeError):
            element.update("x")  # the toolkit's picture, slider and column have no update


@pytest.mark.parametrize("kind, pressed", [("popup", "OK"), ("Popup", "OK"), ("popup_error", "Error"),
                                           ("popup_annoying", "OK")])
def test_popups_return_their_buttons_text(sg, ui, double, kind, pressed):
    ui.after(400, lambda: ui.click(ui.button(ui.toplevels()[-1], pressed)))
    assert getattr(sg, kind)("texto") == getattr(double, kind)("texto") == pressed
    assert sg.popup_auto_close("texto", auto_close_duration=0.3) == double.popup_auto_close("texto") == "__TIMEOUT__"


def test_a_closed_window_reads_as_closed_and_scripts_name_only_its_values(sg, ui, double):
    window = sg.Window("Closed", [[sg.Input(key="-I-")], [sg.Button("OK")]], finalize=True)
    window.close()
    double.recorder.script("Closed", "OK", ("OK", {"-NOPE-": "x"}))
    recorded = double.Window("Closed", [[double.Input(key="-I-")], [double.Button("OK")]])
    recorded.close()
    assert recorded.read() == window.read() == (sg.WIN_CLOSED, None)
    recorded = double.Window("Closed", [[double.Input(key="-I-")], [double.Button("OK")]])
    assert recorded.read() == ("OK", {"-I-": ""})
    with pytest.raises(KeyError):
        recorded.read()  # the toolkit's values would have no "-NOPE-": a test must not invent it
