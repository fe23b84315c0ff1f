"""conf: the settings window (free-field preparation, first-run guide, layout,
events and saving), the free-field link window and the theme chooser, driven
through the recording GUI double as the host drives them."""

import ast
import builtins
import pathlib

import pytest

import conftest
import crmlink
import conf
from conf_helpers import FREE_FIELDS, LINKS, THEMES, TITLE, config, png_header, sample, stored  # noqa: F401

pytestmark = pytest.mark.usefixtures("sample")

KEY, SECRET = conftest.CRM_KEY, conftest.CRM_SECRET


def settings(**options):
    """A settings object over a complete file; no window opens at construction.
    Its language has no catalogue, so every text shows as written."""
    options.setdefault("idioma", "xx")
    conftest.write_config(config(**options))
    return conf.conf()


@pytest.fixture
def linked(crm_factory):
    """A settings object holding a CRM client with free fields of accounts."""
    server = crm_factory(FREE_FIELDS)
    obj = settings()
    obj.crmlink = crmlink.apicrmforce()
    obj.server = server
    return obj


def rows_of(window):
    return [[e.kind for e in row] for row in window.layout]


def switch_state(image_data):
    (width, height, colour), pixels = png_header(image_data)
    assert (width, height, colour) == (100, 40, 6)
    assert pixels[0][0][3] == 0 and pixels[39][99][3] == 0  # transparent corners
    red, green, blue, _ = pixels[20][12]  # the pill's left end: the on picture's colour shows there
    return "on" if green > red + 60 else "off"


# ---- preparation ---------------------------------------------------------------

def test_preparation_without_crm_client_asks_no_crm_and_still_looks_the_sample_up(gui, crm, sample):
    obj = settings(camposlibres=' "NIF|string|Cif", ')
    obj.inicioconfig()
    assert crm.requests == []
    assert obj.libreForcemanager == {} and obj.listalibre == [] and obj.presentacioncamposlibre == ""
    assert obj.jsoneinforma["Cif"] == "B46111222"
    assert any("/Actividad/TALV-TECNOLOGIA/" in r.path for r in sample.requests)


def test_preparation_keeps_only_links_that_still_hold(gui, linked):
    links = ('"NIF|string|Cif", "nif|string|Cif", "Fax|string|Fax", "Borrado|string|Cif", '
             '"Alta|date|NoSuchKey", "CodigoPostal|integer|Codpost", "NIF|string|Email", ')
    linked.cvariables["camposlibres"] = links
    linked.inicioconfig()
    assert linked.libreForcemanager == {"CodigoPostal": ["CodigoPostal", "integer"], "NIF": ["NIF", "string"],
                                        "Fax": ["Fax", "string"], "Alta": ["Alta", "date"]}
    # In the text's order; a case-different, vanished or empty-valued link adds nothing, and of two
    # links of NIF the later applies, as in the record creation.
    assert linked.presentacioncamposlibre == "CodigoPostal <---> Codpost\nNIF <---> Email\n"
    assert linked.listalibre == ["Fax", "Alta"]
    assert [r.path for r in linked.server.requests if "extrafields" in r.path] == ["/api/v4/extrafields/accounts"]


@pytest.mark.parametrize("links, error", [("x", ValueError), ('"NIF|string", ', IndexError),
                                          ("[1, ", SyntaxError)])
def test_unreadable_links_fail_before_the_window(gui, linked, links, error):
    linked.cvariables["camposlibres"] = links
    with pytest.raises(error):
        linked.inicioconfig()
    assert gui.titled(TITLE) == []


@pytest.mark.parametrize("links", ["", "  ", " \t "])
def test_blank_links_are_not_read(gui, linked, links):
    linked.cvariables["camposlibres"] = links
    linked.inicioconfig()
    assert linked.presentacioncamposlibre == "" and len(linked.listalibre) == 4


def test_empty_sample_leaves_every_free_field_on_offer(gui, linked, directory_factory):
    directory_factory({"activities": {}, "companies": {}})
    linked.cvariables["camposlibres"] = ' "NIF|string|Cif", '
    linked.inicioconfig()
    assert linked.jsoneinforma == {} and linked.presentacioncamposlibre == ""
    assert linked.listalibre == ["CodigoPostal", "NIF", "Fax", "Alta"]


# ---- first-run guide -----------------------------------------------------------

def test_first_run_guide_in_order(gui, browser, monkeypatch):
    monkeypatch.setenv("LC_ALL", "xx_XX.UTF-8")
    for name in ("WEBAPI", "WEBGITHUB", "WEBREMOTE", "WEBPLAY", "YOUTUBE2"):
        monkeypatch.setenv("VOZTRAMA_URL_" + name, "https://%s.example/" % name.lower())
    conftest.write_config(f"[api]\napi_key = {KEY}\nprivate_key = {SECRET}\n")
    obj = conf.conf()
    assert gui.windows == []
    obj.inicioconfig()
    guide, window = gui.windows
    assert guide.title == "Proceso API" and guide.reads == 1 and guide.closed
    assert guide.options == {"keep_on_top": True, "icon": "icon-warning", "auto_close": True,
                             "auto_close_duration": 10}
    (text,), (image,), (button,) = guide.layout
    assert (text.args, text.kwargs) == (("Obtenga api_key API Forcemanager",), {"font": "Any 20"})
    assert image.kwargs == {"filename": conf.foldimg("img/api.png")}
    assert (button.args, button.kwargs) == (("OK",), {"expand_x": True, "font": "Any 20"})
    first, second = gui.popups
    assert first.args == ("Ejecute callcenter.msi para unir Terminal Android con Windows",
                          "Instale en su terminal Android zizeveRavad")
    assert first.kwargs == {"title": "Proceso zizeveRavad", "keep_on_top": True, "icon": "icon-warning",
                            "auto_close_duration": 10}
    assert second.args == ("Obtenga api_key API Forcemanager", "Obtenga Password_id API Forcemanager")
    assert second.kwargs["auto_close_duration"] == 5 and second.kwargs["title"] == "Proceso API"
    assert [(o["url"], o["new"], o["autoraise"]) for o in browser.opened] == [
        ("https://webplay.example/", 2, True), ("https://youtube2.example/", 2, True),
        ("https://webremote.example/", 2, True), ("https://webapi.example/", 1, True),
        ("https://webgithub.example/", 2, True)]
    assert window.title == TITLE


# ---- layout --------------------------------------------------------------------

def test_layout_rows_keys_and_options(gui):
    conftest.write_config(config(private_key=conftest.protect(SECRET), autocierre_tiempo="60", idioma="xx"))
    obj = conf.conf()
    obj.inicioconfig()
    (window,) = gui.windows
    assert window.title == TITLE
    assert window.options == {"finalize": True, "keep_on_top": True, "icon": conf.foldimg("img/hola.ico"),
                              "auto_size_text": True, "auto_size_buttons": True}
    assert rows_of(window) == [["Text"], ["Button"] * 4 + ["VerticalSeparator"] + ["Button"] * 7,
                               ["HorizontalSeparator"], ["Menu"], ["Text", "Button", "Button", "Button"],
                               ["HorizontalSeparator"], ["Frame"], ["HorizontalSeparator"], ["Column", "Column"],
                               ["HorizontalSeparator"], ["Frame"], ["Button"], ["HorizontalSeparator"],
                               ["Button", "Text", "Button"]]
    layout = window.layout
    assert layout[0][0].kwargs == {"font": "Mambo 10", "justification": "center"}
    flags = [e for e in layout[1] if e.kind == "Button"]
    assert [f.key for f in flags] == [c + "-I-" for c in "es ca gl eu en fr de nl it pt no".split()]
    assert flags[5].args == () and flags[5].kwargs == {"image_filename": conf.foldimg("img/fr.png"),
                                                       "key": "fr-I-", "border_width": 0, "size": (1, 1)}
    assert layout[3][0].args == ([["&Ayuda", ["---", "About..."]]],)
    assert layout[3][0].kwargs == {"tearoff": True, "key": "-MENUBAR-"}
    assert [(b.text, b.key) for b in layout[4][1:]] == [("Obtener APi Forcemanager", "-proceso-"),
                                                        ("App enlace Window ", "-win-"),
                                                        ("App enlace Android", "-remote-")]
    assert all(b.kwargs == {"key": b.key, "font": "Mambo 10", "expand_x": True} for b in layout[4][1:])
    frame = layout[6][0]
    assert frame.args[0] == "Introduzca los datos del API" and frame.kwargs == {"font": "Mambo 10"}
    (label_key, key_input), (label_secret, secret_input) = frame.rows
    assert label_key.args == ("api_key API Forcemanager:       ",) and label_key.kwargs == {}
    assert label_secret.args == ("Client_secret API Forcemanager: ",)
    assert key_input.kwargs == {"key": "api_key", "default_text": KEY}
    assert secret_input.kwargs["default_text"] == SECRET and secret_input.kwargs["password_char"]
    close_column, phone_column = layout[8]
    (close_frame,), = close_column.rows
    assert close_frame.args[0] == "AutoCierre (Minutos):" and close_frame.kwargs == {"font": "Mambo 10"}
    assert close_frame.rows[0][0].kwargs == {
        "range": (0, 10), "resolution": 1, "tick_interval": 1, "disable_number_display": False,
        "default_value": "60", "size": (40, 20), "orientation": "horizontal", "font": ("Helvetica", 10),
        "key": "-tiempo-"}
    (ask,), (remote,), (switch,) = phone_column.rows
    assert (ask.text, remote.text) == ("¿Usar APP Android?", "Remote Call ")
    background = conf.sg.theme_background_color()
    assert switch.args == ("",) and switch.kwargs["button_color"] == (background, background)
    assert switch_state(switch.kwargs["image_data"]) == "on"
    assert (switch.key, switch.kwargs["border_width"], switch.kwargs["auto_size_button"]) == ("-ANDROID-", 0, True)
    box = layout[10][0]
    assert box.args[0] == "Campos libre asignados:"
    assert box.rows[0][0].kwargs == {"key": "-RES-", "justification": "c", "size": (72, 5)}
    assert layout[11][0].kwargs == {"key": "-CAMPOS-", "font": "Mambo 10", "expand_x": True}
    ok, blanks, close = layout[13]
    assert (ok.args, ok.kwargs) == (("Ok",), {"font": "Mambo 20", "expand_x": True})
    assert blanks.args == (" " * 20,) and (close.text, close.key) == ("Cerrar", "Quit")


def test_layout_in_another_language(gui):
    obj = settings(idioma="de")
    obj.inicioconfig()
    (window,) = gui.windows
    assert window.title == "Voztrama-Forcemanager-Einstellungen"
    texts = [e.text for e in window.elements() if e.kind in ("Text", "Button", "Frame")]
    assert ">> SPRACHE ÄNDERN / CHANGE LANGUAGE <<" in texts and "Neue Felder verknüpfen" in texts
    assert "Autom. Schließen (Minutos):" in texts and "Fernanruf " in texts
    for kept in ("api_key API Forcemanager:       ", "Client_secret API Forcemanager: ", "Ok", "Cerrar"):
        assert kept in texts
    assert window.find("-MENUBAR-").args[0] == [["&Hilfe", ["---", "About..."]]]


# ---- events --------------------------------------------------------------------

@pytest.mark.parametrize("event, popup, urls", [
    ("-proceso-", None, [("WEBMARKET", 1, "open"), ("YOUTUBE", 1, "open_new")]),
    ("-win-", ("Proceso Descarga", "Ejecute callcenter.msi para unir Terminal Android con Windows"),
     [("WEBREMOTE", 2, "open")]),
    ("-remote-", ("Enlace Google Play ", "Instalación necesarias en Terminal Android."),
     [("YOUTUBE2", 2, "open"), ("WEBPLAY", 2, "open")]),
    ("About...", None, [("MAKER", 2, "open")]),
    ("-tiempo-", None, []),  # any other event: nothing happens, the loop reads on
])
def test_page_and_notice_events(gui, browser, monkeypatch, event, popup, urls):
    for name in ("WEBMARKET", "YOUTUBE", "WEBREMOTE", "YOUTUBE2", "WEBPLAY"):
        monkeypatch.setenv("VOZTRAMA_URL_" + name, "https://%s.example/" % name.lower())
    monkeypatch.setenv("VOZTRAMA_MAKER_URL", "https://maker.example/")
    obj = settings()
    gui.script(TITLE, event, "Quit")
    obj.inicioconfig()
    assert [(o["url"], o["new"], o["via"]) for o in browser.opened] == [
        ("https://%s.example/" % name.lower(), new, via) for name, new, via in urls]
    assert all(o["autoraise"] for o in browser.opened)
    if popup is None:
        assert gui.popups == []
    else:
        (shown,) = gui.popups
        assert (shown.kind, shown.args) == ("popup_auto_close", popup)
        assert shown.kwargs == {"keep_on_top": True, "icon": "icon-information", "auto_close_duration": 2}
    assert len(gui.windows) == 1 and gui.windows[0].closed


def test_ok_saves_six_options_and_a_secret_the_crm_client_reads(gui, crm_factory):
    obj = settings(api_key="", private_key="", camposlibres="", appandroid="No")
    gui.reset()
    server = crm_factory(api_key="nueva-clave", private_key="nuevo secreto %")
    obj.cvariables["camposlibres"] = ' "NIF|string|Cif",  '
    gui.script(TITLE, ("Ok", {"api_key": "nueva-clave", "private_key": "nuevo secreto %", "-tiempo-": 5.0}))
    assert obj.inicioconfig() is None
    parser = stored()
    assert dict(parser["windows"]) == {"idioma": "xx", "autocierre_tiempo": "5", "tema": "DarkBlue16",
                                       "appandroid": "Si"}
    assert parser["api"]["api_key"] == "nueva-clave"
    assert parser["api"]["camposlibres"] == '"NIF|string|Cif",'
    assert "secreto" not in pathlib.Path("config.ini").read_text(encoding="utf-8")
    assert obj.cvariables["autocierre_tiempo"] == 50 and obj.cvariables["autocierre"] is True
    assert obj.cvariables["appandroid"] is True
    client = crmlink.apicrmforce()
    assert client.logged_in and server.requests[0].json() == {"username": "nueva-clave",
                                                            "password": "nuevo secreto %"}


@pytest.mark.parametrize("values", [{"api_key": "", "private_key": ""}, {"api_key": "k", "private_key": ""},
                                    {"api_key": "", "private_key": "s"}])
def test_ok_with_an_empty_credential_shows_the_error_and_saves_nothing(gui, values):
    obj = settings(idioma="es")
    before = pathlib.Path("config.ini").read_bytes()
    gui.script(TITLE, ("Ok", values), "Quit")
    obj.inicioconfig()
    (error,) = gui.popups
    assert error.kind == "popup_error" and error.kwargs == {"keep_on_top": True}
    assert error.args == ("Error", "No se pueden dejar vacíos los datos API\n"
                                   "¿Necesita soporte? Teléfono +34 900 000 000")
    assert pathlib.Path("config.ini").read_bytes() == before and gui.windows[0].reads == 2


def test_blank_credentials_count_as_filled_and_slider_zero_turns_auto_close_off(gui):
    obj = settings()
    gui.script(TITLE, ("Ok", {"api_key": "  ", "private_key": " ", "-tiempo-": 0}))
    obj.inicioconfig()
    assert gui.popups == []
    assert stored()["windows"]["autocierre_tiempo"] == "0"
    assert (obj.cvariables["autocierre_tiempo"], obj.cvariables["autocierre"]) == (0, False)


def test_switch_state_survives_a_language_change_and_is_saved(gui):
    obj = settings(appandroid="Si")
    gui.script(TITLE, "-ANDROID-", "-ANDROID-", "-ANDROID-", "en-I-")
    gui.script("Voztrama Forcemanager settings", ("Ok", {"-tiempo-": 3}))
    obj.inicioconfig()
    first, second = gui.windows
    pictures = [kw["image_data"] for _, kw in first.find("-ANDROID-").updates]
    assert [switch_state(p) for p in pictures] == ["off", "on", "off"]
    assert switch_state(second.find("-ANDROID-").kwargs["image_data"]) == "off"
    parser = stored()
    assert (parser["windows"]["appandroid"], parser["windows"]["idioma"]) == ("No", "en")
    assert obj.cvariables["appandroid"] is False


def test_language_then_close_changes_the_process_language_only(gui):
    obj = settings()
    before = pathlib.Path("config.ini").read_bytes()
    gui.script(TITLE, "fr-I-")
    gui.script("Paramètres Voztrama Forcemanager", "Quit")
    obj.inicioconfig()
    assert [w.title for w in gui.windows] == [TITLE, "Paramètres Voztrama Forcemanager"]
    assert all(w.closed for w in gui.windows)
    assert builtins._("Unir") == "Lier"
    assert pathlib.Path("config.ini").read_bytes() == before


def test_link_window_from_the_settings_window_fills_the_box(gui, linked):
    gui.script(TITLE, "-CAMPOS-", "Quit")
    gui.script(LINKS, ("-UNIR-", {"-LIBRETEAM-": ["NIF"], "-EI-": ["Cif"]}), "-aplicar-")
    linked.inicioconfig()
    settings_window = gui.titled(TITLE)[0]
    assert settings_window.find("-RES-").updates == [(("NIF <-- NEW --> Cif\n",), {})]
    assert linked.cvariables["camposlibres"] == '  "NIF|string|Cif",  '
    assert stored()["api"]["camposlibres"] == ""  # only "Ok" writes it


# ---- link window ---------------------------------------------------------------

def test_link_window_layout(gui, linked):
    linked.inicioconfig()
    gui.reset()
    linked.unircamposlibre()
    (window,) = gui.windows
    assert window.title == "Asignar Campos disponibles"
    assert window.options == {"keep_on_top": True, "icon": conf.foldimg("img/hola.ico")}
    assert rows_of(window) == [["Column", "VerticalSeparator", "Column"], ["HorizontalSeparator"], ["Multiline"],
                               ["HorizontalSeparator"], ["Button"], ["HorizontalSeparator"], ["Button", "Button"]]
    left, right = window.layout[0][0], window.layout[0][2]
    assert left.rows[0][0].text == "Seleccione Campo Forcemanager"
    assert left.rows[1][0].args == (["CodigoPostal", "NIF", "Fax", "Alta"],)
    assert left.rows[1][0].kwargs == {"key": "-LIBRETEAM-", "size": (35, 15), "enable_events": False}
    assert right.rows[0][0].text == "Seleccione Campo disponible IA"
    assert right.rows[1][0].args == (list(linked.jsoneinforma),) and right.rows[1][0].kwargs["enable_events"]
    assert window.layout[2][0].kwargs == {"key": "-RES-", "justification": "center", "size": (78, 10)}
    assert [(b.text, b.key, b.kwargs["size"]) for b in window.layout[4] + window.layout[6]] == [
        ("Unir", "-UNIR-", (10, 2)), ("Aplicar", "-aplicar-", (15, 2)), ("Cancelar", "-EXIT-", (10, 1))]


def test_links_grow_over_two_openings_and_read_back_after_a_save(gui, linked):
    linked.inicioconfig()
    gui.script(LINKS, ("-UNIR-", {"-LIBRETEAM-": ["NIF"], "-EI-": ["Cif"]}),
               ("-UNIR-", {"-LIBRETEAM-": ["Fax"], "-EI-": ["Cif"]}), "-aplicar-")
    shown = linked.unircamposlibre()
    assert shown == "NIF <-- NEW --> Cif\nFax <-- NEW --> Cif\n"
    first = '  "NIF|string|Cif",  "Fax|string|Cif",  '
    assert linked.cvariables["camposlibres"] == first
    gui.script(LINKS, ("-UNIR-", {"-LIBRETEAM-": ["CodigoPostal"], "-EI-": ["Codpost"]}), "-aplicar-")
    linked.unircamposlibre()
    text = linked.cvariables["camposlibres"]
    assert text == " " + ' "CodigoPostal|integer|Codpost", ' + first + " "
    assert linked.listalibre == ["Alta"]
    lists = gui.titled(LINKS)[1].find("-LIBRETEAM-").updates
    assert lists == [((), {"values": ["Alta"]})]
    # Saved with "Ok" and read again at the next start.
    gui.script(TITLE, "Ok")
    linked.inicioconfig()
    again = conf.conf()
    assert again.cvariables["camposlibres"] == text.strip()
    assert ast.literal_eval(again.cvariables["camposlibres"]) == (
        "CodigoPostal|integer|Codpost", "NIF|string|Cif", "Fax|string|Cif")
    again.crmlink = linked.crmlink
    again.inicioconfig()
    assert again.presentacioncamposlibre == "CodigoPostal <---> Codpost\nNIF <---> Cif\nFax <---> Cif\n"


def test_apply_at_once_wraps_the_text_in_blanks(gui):
    obj = settings()
    obj.inicioconfig()
    gui.script(LINKS, "-aplicar-")
    assert obj.unircamposlibre() == ""
    assert obj.cvariables["camposlibres"] == "  "


@pytest.mark.parametrize("values", [{}, {"-LIBRETEAM-": ["NIF"]}, {"-EI-": ["Cif"]}])
def test_unir_without_both_choices_shows_the_error(gui, linked, values):
    linked.inicioconfig()
    gui.script(LINKS, ("-UNIR-", values), "-EXIT-")
    assert linked.unircamposlibre() == ""
    (error,) = gui.popups
    assert error.args == ("Error", "Debe seleccionar una columna en cada tabla")
    assert error.kwargs == {"keep_on_top": True}
    assert len(linked.listalibre) == 4


def test_cancel_keeps_the_value_map_but_not_the_offer(gui, linked):
    linked.inicioconfig()
    linked.cvariables["camposlibres"] = '"NIF|string|Email",'
    gui.script(LINKS, "-EI-", ("-UNIR-", {"-LIBRETEAM-": ["Fax"], "-EI-": ["Cif"]}), "-EXIT-")
    assert linked.unircamposlibre() == "Fax <-- NEW --> Cif\n"
    assert linked.cvariables["camposlibres"] == '"NIF|string|Email",'
    gui.script(LINKS, None)
    linked.unircamposlibre()
    assert gui.titled(LINKS)[1].find("-LIBRETEAM-").args == (["CodigoPostal", "NIF", "Alta"],)


@pytest.mark.parametrize("description, kind, key", [
    ('Nota "A"', "string", "Cif"), ("Ruta\\1", "string", "Cif"), ("Uno|Dos", "string", "Cif"),
    ("NIF", "string", 'Cif "x"'), ("Tasa %", "string", "Cif"), ("NIF", "string", "100%"),
    ("Dos\nlineas", "string", "Cif"), ("NIF", "string", "Linea\r"), ("NIF", "str\x00ing", "Cif"),
    ("Tab\tulado", "string", "Cif"), ("NIF", "string", "Cif\x1f"), ("Borrar\x7f", "string", "Cif"),
    ("NIF", "string", "Cif\x85"),
])
def test_a_part_that_would_not_read_back_is_refused(gui, linked, description, kind, key):
    linked.inicioconfig()
    if description not in linked.listalibre:
        linked.listalibre.append(description)
    linked.libreForcemanager[description] = [description, kind]
    linked.jsoneinforma[key] = "valor"
    gui.script(LINKS, ("-UNIR-", {"-LIBRETEAM-": [description], "-EI-": [key]}), "-aplicar-")
    assert linked.unircamposlibre() == ""
    (error,) = gui.popups
    assert error.kind == "popup_error" and error.args[:2] == (
        "Error", "No se puede unir un campo con comillas, barra invertida, |, % o caracteres de control")
    bad = next(part for part in (description, kind, key) if part not in ("NIF", "string", "Cif"))
    assert error.args[2] == repr(bad)  # a control character shows as its escape
    assert linked.cvariables["camposlibres"] == "  " and description in linked.listalibre


def test_a_part_outside_ascii_is_linked_and_reads_back(gui, linked):
    linked.inicioconfig()
    gui.script(LINKS, ("-UNIR-", {"-LIBRETEAM-": ["NIF"], "-EI-": ["Razón Social"]}), "-aplicar-")
    linked.unircamposlibre()
    assert gui.popups == []
    assert ast.literal_eval(linked.cvariables["camposlibres"]) == ("NIF|string|Razón Social",)


# ---- theme chooser -------------------------------------------------------------

def test_theme_chooser_layout_and_previews(gui):
    obj = settings()
    gui.script(THEMES, ("-LIST-", {"-LIST-": ["DarkGrey5"]}), ("-LIST-", {"-LIST-": ["DarkRed1"]}),
               ("-LIST-", {"-LIST-": ["SandyBeach"]}), "-S-")
    assert obj.tema() == "SandyBeach"
    (window,) = gui.windows
    assert window.options == {"icon": conf.sg.ICON_BUY_ME_A_COFFEE, "keep_on_top": True} and window.closed
    assert rows_of(window) == [["Text"], ["Text"], ["Listbox"], ["Button", "Button"]]
    assert window.layout[2][0].args == () and window.layout[2][0].kwargs == {
        "values": conf.sg.theme_list(), "size": (20, 12), "key": "-LIST-", "enable_events": True}
    assert [(b.args, b.kwargs) for b in window.layout[3]] == [(("OK",), {"key": "-ok-"}),
                                                              (("Salir",), {"key": "-S-"})]
    assert gui.theme_calls == ["DarkGrey5", "DarkRed1", "SandyBeach"]
    assert [(p.kind, p.args, p.kwargs) for p in gui.popups] == [
        ("popup_auto_close", ("Este tema es  %s" % name,), {"keep_on_top": True}) for name in gui.theme_calls]
    assert stored()["windows"]["tema"] == "DarkBlue16"


def test_theme_ok_saves_only_a_new_name(gui):
    obj = settings(camposlibres='"Razón Social|string|Razón Social",')
    gui.script(THEMES, ("-LIST-", {"-LIST-": ["DarkRed1"]}), "-ok-")
    assert obj.tema() == "DarkRed1"
    assert gui.theme_calls == ["DarkRed1", "DarkRed1"]
    parser = stored()
    assert parser["windows"]["tema"] == "DarkRed1"
    assert parser["api"]["camposlibres"] == '"Razón Social|string|Razón Social",'
    assert obj.cvariables["tema"] == "DarkBlue16"
    # The same name as the last load: nothing is written.
    conftest.write_config(config(tema="Marker"))
    gui.script(THEMES, ("-LIST-", {"-LIST-": ["DarkBlue16"]}), "-ok-")
    assert obj.tema() == "DarkBlue16"
    assert stored()["windows"]["tema"] == "Marker" and gui.theme_calls[-1] == "DarkBlue16"


@pytest.mark.parametrize("steps", [["-ok-"], ["-S-"], [None]])
def test_theme_chooser_without_a_choice_returns_none_and_saves_nothing(gui, steps):
    obj = settings()
    before = pathlib.Path("config.ini").read_bytes()
    gui.script(THEMES, *steps)
    assert obj.tema() is None
    assert pathlib.Path("config.ini").read_bytes() == before and gui.theme_calls == []


# ---- failures ------------------------------------------------------------------

def fails(window):
    raise RuntimeError("the toolkit failed")


def guide(obj):
    obj.lnuevo = True
    obj.inicioconfig()


def links_window(obj):
    obj.inicioconfig()
    obj.unircamposlibre()


@pytest.mark.parametrize("title, run", [
    (TITLE, lambda obj: obj.inicioconfig()),
    ("Proceso API", guide),
    (LINKS, links_window),
    (THEMES, lambda obj: obj.tema()),
])
def test_a_window_whose_loop_fails_is_closed(gui, title, run):
    obj = settings()
    gui.script(title, fails)
    with pytest.raises(RuntimeError, match="the toolkit failed"):
        run(obj)
    (window,) = gui.titled(title)
    assert window.closed and window.reads == 1


def test_a_failing_link_window_closes_the_settings_window_too(gui, linked):
    gui.script(TITLE, "-CAMPOS-")
    gui.script(LINKS, fails)
    with pytest.raises(RuntimeError):
        linked.inicioconfig()
    assert [(w.title, w.closed) for w in gui.windows] == [(TITLE, True), (LINKS, True)]


TWO_SAMPLES = {
    "activities": {"TALV-TECNOLOGIA": [{"name": "TALV TECNOLOGIA SL", "page": "TALV-1"},
                                       {"name": "TALV TECNOLOGIA NORTE SL", "page": "TALV-2"}]},
    "companies": {"TALV-1": {"labels": [["CIF", "B1"]]}, "TALV-2": {"labels": [["CIF", "B2"]]}},
}


def test_a_failing_choice_window_is_closed_and_the_settings_window_opens(gui, directory_factory, monkeypatch,
                                                                         capsys):
    import webbrowser

    def refuse(*args, **kwargs):
        raise OSError("no browser")

    directory_factory(TWO_SAMPLES)
    obj = settings()
    monkeypatch.setattr(webbrowser, "open", refuse)
    gui.script("Empresa eInforma", ("verwer", {"-LISTBOX-": ["TALV TECNOLOGIA SL"]}))
    gui.script(TITLE, "Quit")
    capsys.readouterr()
    obj.inicioconfig()
    choice, window = gui.windows
    assert choice.title == "Empresa eInforma" and choice.closed and choice.reads == 1
    assert window.title == TITLE and obj.jsoneinforma == {}
    assert capsys.readouterr().out == "Sin datos de la empresa de ejemplo: OSError: no browser\n"


def unreachable(monkeypatch, variable):
    """Points an address at a loopback port that nothing listens on."""
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    monkeypatch.setenv(variable, "http://127.0.0.1:%d" % port)


def test_first_start_with_the_directory_down_opens_the_window(gui, browser, monkeypatch, capsys, crm_factory):
    monkeypatch.setenv("LC_ALL", "xx_XX.UTF-8")
    unreachable(monkeypatch, "VOZTRAMA_DIRECTORY_URL")
    crm_factory(api_key="nueva-clave", private_key="nuevo-secreto")
    gui.script(TITLE, "-CAMPOS-", ("Ok", {"api_key": "nueva-clave", "private_key": "nuevo-secreto"}))
    gui.script(LINKS, ("-UNIR-", {}), "-EXIT-")
    capsys.readouterr()
    obj = conf.conf()
    (line,) = [line for line in capsys.readouterr().out.splitlines() if "translation" not in line]
    assert line.startswith("Sin datos de la empresa de ejemplo: ConnectionError: ")
    assert obj.jsoneinforma == {} and obj.presentacioncamposlibre == ""
    links = gui.titled(LINKS)[0]
    assert links.find("-EI-").args == ([],)  # nothing to link
    assert gui.popups_of("popup_error")[0].args == ("Error", "Debe seleccionar una columna en cada tabla")
    assert stored()["api"]["api_key"] == "nueva-clave" and crmlink.apicrmforce().logged_in


def test_settings_window_with_the_crm_down_opens_with_nothing_to_link(gui, linked, capsys):
    linked.cvariables["camposlibres"] = ' "NIF|string|Cif", '
    linked.server.stop()
    gui.script(TITLE, "-CAMPOS-", "Quit")
    gui.script(LINKS, "-EXIT-")
    capsys.readouterr()
    linked.inicioconfig()
    (line,) = capsys.readouterr().out.splitlines()
    assert line.startswith("Sin campos libres del CRM: ConnectionError: ")
    assert linked.libreForcemanager == {} and linked.listalibre == [] and linked.presentacioncamposlibre == ""
    assert linked.jsoneinforma["Cif"] == "B46111222"  # the directory still answers
    assert gui.titled(LINKS)[0].find("-LIBRETEAM-").args == ([],)
    assert all(w.closed for w in gui.windows)


def snapshot(obj):
    parser = obj.configparser
    return ({section: dict(parser.items(section, raw=True)) for section in parser.sections()},
            dict(obj.cvariables), pathlib.Path("config.ini").read_bytes())


GOOD = {"api_key": "otra-clave", "private_key": "otro-secreto", "-tiempo-": 4}


@pytest.mark.parametrize("field, change", [
    ("api_key", lambda obj, values: values.update(api_key="%")),
    ("api_key", lambda obj, values: values.update(api_key="clave%1")),
    ("camposlibres", lambda obj, values: obj.cvariables.update(camposlibres=' "Tasa|string|%", ')),
])
def test_ok_with_a_value_the_parser_refuses_changes_nothing(gui, field, change):
    obj = settings(idioma="es")
    values = dict(GOOD)
    change(obj, values)
    before = snapshot(obj)
    gui.script(TITLE, ("Ok", values), "Quit")
    obj.inicioconfig()
    (error,) = gui.popups
    assert error.kind == "popup_error" and error.kwargs == {"keep_on_top": True}
    assert error.args[:2] == ("Error", "Valor no admitido en el campo " + field)
    assert "interpolation" in error.args[2]
    assert snapshot(obj) == before
    (window,) = gui.windows
    assert window.reads == 2 and window.closed


def test_ok_after_a_refused_value_saves_the_retyped_one(gui):
    obj = settings()
    gui.script(TITLE, ("Ok", dict(GOOD, api_key="50%")), ("Ok", dict(GOOD, api_key="50%%")))
    obj.inicioconfig()
    assert len(gui.popups) == 1
    parser = stored()
    assert parser["api"]["api_key"] == "50%" and parser["windows"]["autocierre_tiempo"] == "4"
    assert obj.cvariables["api_key"] == "50%" and obj.configparser.get("api", "private_key") != "otro-secreto"


@pytest.mark.parametrize("untrusted", ["directory", "file for its folder"])
def test_ok_when_the_secret_cannot_be_protected_shows_why_and_stays_usable(gui, tmp_path, untrusted):
    obj = settings()
    key = tmp_path / "xdg" / "voztrama" / "secret.key"
    if untrusted == "directory":
        key.mkdir(parents=True)
    else:
        key.parent.parent.mkdir(parents=True)
        key.parent.write_text("not a folder")
    before = snapshot(obj)

    def trust_again(window):
        assert snapshot(obj) == before  # the refused "Ok" changed nothing
        (key.rmdir if untrusted == "directory" else key.parent.unlink)()
        return "Ok", GOOD

    gui.script(TITLE, ("Ok", GOOD), trust_again)
    obj.inicioconfig()
    (error,) = gui.popups
    assert error.kind == "popup_error" and error.kwargs == {"keep_on_top": True}
    assert error.args[:2] == ("Error", "No se pudo guardar el Client_secret protegido")
    assert error.args[2] and "otro-secreto" not in repr(error.args)  # the error's own text, never the secret
    (window,) = gui.windows
    assert window.reads == 2 and window.closed
    # The window stayed usable: "Ok" again, with the key folder sound, saved.
    assert stored()["api"]["api_key"] == "otra-clave"
    assert stored()["api"]["private_key"] not in ("", "otro-secreto")  # stored protected


def test_the_later_of_two_links_of_one_free_field_applies_as_in_a_new_account(gui, linked, browser):
    import types

    import callflow
    linked.cvariables["camposlibres"] = ' "NIF|string|Cif",  "Fax|string|Fax",  "NIF|string|Email", '
    linked.inicioconfig()
    assert linked.presentacioncamposlibre == "NIF <---> Email\n"
    assert "NIF" not in linked.listalibre and "Fax" in linked.listalibre
    values = {"-Nombre-": "", "-Apellidos-": "", "-Email-": "", "-Empresa-": "TALV TECNOLOGIA"}
    callflow.altateam(values, "+34 600 000 001", True, types.SimpleNamespace(variable=linked))
    (account,) = linked.server.records["accounts"]
    assert account["Z_NIF"] == linked.jsoneinforma["Email"]
