"""Call handling: the module, the caller lookup against the local CRM service,
the e-mail check and the new contact window with the recording GUI double."""

import base64
import builtins
import os
import struct
import subprocess
import sys
import webbrowser

import pytest

from callflow_helpers import WINDOW, logged_in_client, make_host
from conftest import BUNDLE, ROOT, STAND_INS
from simulators.crm import parse_where

import callflow

NUMBER = "+34 950 000 005"  # nobody has it

SEED = {
    "accounts": [
        {"id": 1, "name": "SOLO CUENTA", "phone": "+34 910 000 001"},
        {"id": 2, "name": "SOLO CUENTA BIS", "phone3": "+34 910 000 001"},
        {"id": 3, "name": "AMBAS", "phone2": "+34 930 000 003"},
        {"id": 4, "name": "COMILLA", "phone": "+34 940 'X' 004"},
        {"id": 5, "name": "NUMERO", "phone": "600111222"},
    ],
    "contacts": [
        {"id": 21, "firstName": "Solo", "phone1": "+34 920 000 002"},
        {"id": 22, "firstName": "Solo Bis", "phone2": "+34 920 000 002"},
        {"id": 23, "firstName": "Ambas", "phone1": "+34 930 000 003"},
        {"id": 24, "firstName": "Ambas Bis", "phone2": "+34 930 000 003"},
    ],
}


# -- the module --------------------------------------------------------------

def test_module_contents_in_load_order():
    names = [n for n in vars(callflow) if not n.startswith("__")]
    assert names == ["firmscout", "sg", "conf", "webbrowser", "re", "ast",
                     "validatemail", "altateam", "blink", "InfoIn", "alta", "buscateam"]
    assert callflow.sg is sys.modules["PySimpleGUI"]
    assert not [n for n in names if isinstance(getattr(callflow, n), type)]


@pytest.mark.parametrize("name, signature", [
    ("validatemail", "(text: object) -> object"),
    ("altateam", "(valores: object, telefono: object, leinforma: object, self: object) -> object"),
    ("blink", "(valores: object, telefono: object) -> object"),
    ("InfoIn", "(text: object, key: object, enable_events: object = False) -> object"),
    ("alta", "(self: object, telefono: object) -> object"),
    ("buscateam", "(self: object, ntelf: object, tray: object = None) -> object"),
])
def test_parameters_and_defaults(name, signature):
    assert getattr(callflow, name).__doc__.startswith(name + signature)


def test_arguments_by_keyword_and_refused_surplus():
    assert callflow.validatemail(text="ana@example.es") is True
    with pytest.raises(TypeError):
        callflow.validatemail("ana@example.es", "otra")
    with pytest.raises(TypeError):
        callflow.buscateam(None, None, None, None)


def test_markdown_is_not_imported_at_load():
    code = ("import sys, guidouble; sys.modules['PySimpleGUI'] = guidouble.as_module(); "
            "import callflow; print('markdown' in sys.modules)")
    path = os.pathsep.join([str(BUNDLE), str(STAND_INS), str(ROOT), str(ROOT / "tests"),
                            os.environ.get("PYTHONPATH", "")])
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                          env=dict(os.environ, PYTHONPATH=path))
    assert done.stdout.strip() == "False"


# -- buscateam -----------------------------------------------------------------

class Log:
    """One ordered record of what a call did: CRM queries, pages, notices, windows."""

    def __init__(self, crm, gui):
        self.crm, self.gui, self.events = crm, gui, []

    def open(self, url, new=0, autoraise=True):
        self.events.append(("open", url, new, autoraise, len(self.crm.requests)))

    def show_message(self, title, message, *args, **kwargs):
        self.events.append(("notice", title, message, args, kwargs, len(self.gui.windows)))

    def opened(self):
        return [e[1] for e in self.events if e[0] == "open"]

    def notices(self):
        return [e for e in self.events if e[0] == "notice"]


@pytest.fixture
def call(crm_factory, gui, monkeypatch):
    server = crm_factory(seed=SEED)
    log = Log(server, gui)
    monkeypatch.setattr(webbrowser, "open", log.open)
    host = make_host(logged_in_client(server))
    log.host, log.web = host, server.web_url
    return log


def wheres(crm):
    return {r.path.rsplit("/", 1)[1]: r.query["where"] for r in crm.requests if r.method == "GET"}


@pytest.mark.parametrize("number, pages, window", [
    pytest.param("+34 920 000 002", ["contacts/21", "contacts/22"], False, id="contacts-only"),
    pytest.param("+34 910 000 001", ["accounts/1", "accounts/2"], False, id="accounts-only"),
    pytest.param("+34 930 000 003", ["contacts/23", "contacts/24", "accounts/3"], False, id="both"),
    pytest.param(NUMBER, [], True, id="neither"),
])
def test_lookup_opens_every_match_then_notice_then_window(call, gui, number, pages, window):
    assert callflow.buscateam(call.host, number, call) is None
    assert wheres(call.crm) == {
        "accounts": " phone='%s' OR phone2='%s' OR phone3='%s'  " % (number, number, number),
        "contacts": " phone1='%s' OR phone2='%s'  " % (number, number)}
    assert [r.path for r in call.crm.requests] == ["/api/v4/accounts", "/api/v4/contacts"]
    opens = [e for e in call.events if e[0] == "open"]
    assert call.opened() == [call.web + p for p in pages]
    assert all(e[2:] == (2, True, 2) for e in opens)  # new tab, raised, after both queries
    assert call.events[-1] == ("notice", "Verificando", "Telefono " + number, (),
                               {"messageicon": callflow.sg.SYSTEM_TRAY_MESSAGE_ICON_INFORMATION}, 0)
    assert [w.title for w in gui.windows] == ([WINDOW] if window else [])
    if window:
        assert gui.windows[0].closed  # closed by the user: nothing created
        assert not [r for r in call.crm.requests if r.method == "POST"]


def test_quote_inside_number_stays_inside_its_literal(call):
    number = "+34 940 'X' 004"
    callflow.buscateam(call.host, number, None)
    filters = wheres(call.crm)
    assert filters["accounts"] == " phone='+34 940 ''X'' 004' OR phone2='+34 940 ''X'' 004' OR phone3='+34 940 ''X'' 004'  "
    assert parse_where(filters["accounts"]) == [("phone", number), ("phone2", number), ("phone3", number)]
    assert parse_where(filters["contacts"]) == [("phone1", number), ("phone2", number)]
    assert call.opened() == [call.web + "accounts/4"]


def test_no_tray_no_notice_and_none_does_nothing(call, gui):
    callflow.buscateam(call.host, "+34 910 000 001")
    assert call.opened() == [call.web + "accounts/1", call.web + "accounts/2"] and not call.notices()
    callflow.buscateam(call.host, None, call)
    assert len(call.crm.requests) == 2 and len(call.events) == 2 and not gui.windows


def test_number_that_is_not_text_is_looked_up_then_fails_at_the_notice(call):
    with pytest.raises(TypeError):
        callflow.buscateam(call.host, 600111222, call)
    assert wheres(call.crm)["contacts"] == " phone1='600111222' OR phone2='600111222'  "
    assert call.opened() == [call.web + "accounts/5"] and not call.notices()


@pytest.mark.parametrize("number", ["", "   ", " \t "])
def test_empty_or_blank_number_is_no_number(call, gui, number):
    # A withheld caller: looked up, it would open every record without a phone.
    assert callflow.buscateam(call.host, number, call) is None
    assert call.crm.requests == [] and call.events == [] and gui.windows == []


def test_tray_texts_are_translated(call):
    builtins._ = lambda text: "«%s»" % text
    callflow.buscateam(call.host, "+34 910 000 001", call)
    notice, = call.notices()
    assert notice[1:3] == ("«Verificando»", "«Telefono »+34 910 000 001")


def test_host_without_crm_client_fails_before_any_query(crm, gui):
    host = make_host(None)
    with pytest.raises(AttributeError):
        callflow.buscateam(host, NUMBER, None)
    assert not crm.requests and not gui.windows


# -- validatemail -------------------------------------------------------------

@pytest.mark.parametrize("text, accepted", [
    ("ana@example.es", True),
    ("ana.maria+crm-1_x@example.es", True),
    ("info@mi-empresa.com.es", True),
    ("x@dominio.--", True),
    ("x@dominio...", True),
    ("ana@examplees", False),
    ("@example.es", False),
    ("ana@.example.es", False),
    ("ana maria@example.es", False),
    ("ana@example.es ", False),
    ("año@example.es", False),
    ("ana@exámple.es", False),
    ("ana@example.es\n", False),
    ("", False),
])
def test_validatemail(text, accepted):
    assert callflow.validatemail(text) is accepted


def test_validatemail_on_a_value_that_is_not_text():
    with pytest.raises(TypeError):
        callflow.validatemail(12)


# -- the new contact window -----------------------------------------------------

def test_form_row():
    label, field = callflow.InfoIn("Email:", "-Email-", enable_events=True)
    assert (label.kind, label.args, label.kwargs) == (
        "Text", ("Email:",), {"size": (0, 0), "justification": "r", "font": "Any 14", "expand_x": 10})
    assert (field.kind, field.args, field.kwargs) == (
        "Input", (), {"key": "-Email-", "size": (50, 0), "enable_events": True})
    assert callflow.InfoIn("Nombre:", "-Nombre-")[1].kwargs["enable_events"] is False


def png_size(data):
    raw = base64.b64decode(data)
    assert raw[:8] == b"\x89PNG\r\n\x1a\n" and raw[12:16] == b"IHDR"
    return struct.unpack(">II", raw[16:24])


def describe(element):
    if element.kind == "Frame":
        return ("Frame", element.args[0], element.kwargs,
                [[describe(e) for e in row] for row in element.rows])
    return (element.kind, element.args, element.kwargs)


@pytest.fixture
def marked():
    """A translation that marks every text passed through it."""
    builtins._ = lambda text: "«%s»" % text


def test_window_layout_and_options(gui, marked):
    host = make_host(None, autocierre=True, autocierre_tiempo=70)
    callflow.alta(host, "+34 600 111 222")
    window, = gui.windows
    img = os.path.join(str(BUNDLE), "img")
    assert window.title == "«Alta nuevo contacto / empresa»"
    assert window.options == {"icon": os.path.join(img, "hola.ico"), "force_toplevel": True,
                              "auto_close": True, "auto_close_duration": 70}
    rows = [[describe(e) for e in row] for row in window.layout]
    background = callflow.sg.theme_background_color()
    switch = rows[5][4]
    assert rows[:5] == [
        [("Text", ("«PULSE Redes Busqueda adicional»",), {"font": "Any 20"})],
        [("Button", (), {"key": key, "image_filename": os.path.join(img, picture)})
         for key, picture in (("linkedin-redes-", "linkedin.png"), ("Google-redes-", "google.png"),
                              ("Wh-redes-", "whatsapp.png"))],
        [("Text", ("«Telefono »+34 600 111 222« no encontrado»",), {"font": "Any 20"})],
        [("Frame", "«CONTACTO»", {"font": "Any 10"}, [
            [describe(e) for e in callflow.InfoIn("«Nombre:»", "-Nombre-")],
            [describe(e) for e in callflow.InfoIn("«Apellidos:»", "-Apellidos-")],
            [describe(e) for e in callflow.InfoIn("«Email:»", "-Email-", True)]])],
        [("Frame", "«EMPRESA VINCULADA»", {"font": "Any 10"},
          [[describe(e) for e in callflow.InfoIn("«Empresa:»", "-Empresa-")]])],
    ]
    assert rows[5][:4] == [("Button", ("«Cancelar»",), {"key": "Cancelar"}), ("Text", ("   ",), {}),
                           ("Button", ("«OK»",), {"font": "Any 20", "expand_x": 10}),
                           ("Text", ("«Nuevo REGISTRO usando IA»",), {})]
    assert switch[:2] == ("Button", ("",))
    assert switch[2]["key"] == "-TOGGLE-GRAPHIC-" and switch[2]["border_width"] == 0
    assert switch[2]["button_color"] == (background, background)
    assert png_size(switch[2]["image_data"]) == (100, 40)
    assert window.closed


@pytest.fixture
def window(gui, monkeypatch):
    """Runs the window on scripted events; altateam and blink are recorded."""
    calls = {"altateam": [], "blink": []}
    monkeypatch.setattr(callflow, "altateam", lambda *a: calls["altateam"].append(a) or (None, None))
    monkeypatch.setattr(callflow, "blink", lambda *a: calls["blink"].append(a))
    host = make_host(None)

    def run(*steps, title=WINDOW):
        gui.script(title, *steps)
        assert callflow.alta(host, NUMBER) is None
        shown, = gui.titled(title)
        assert shown.closed
        return shown

    run.calls, run.host = calls, host
    return run


def test_email_field_colours_while_typing(window):
    typed = ["a", "abcde", "abcdef", "ana@ex", "ana@ex.es", "ana@e", "ana"]
    shown = window(*[("-Email-", {"-Email-": t}) for t in typed])
    assert shown.find("-Email-").updates == [((), {"background_color": "orange"})] * 2 + [
        ((), {"background_color": "Blue"})]


@pytest.mark.parametrize("email, refused", [("", False), ("a", False), ("ab", True), ("ana@ex", True),
                                            ("ana@example.es", False)])
def test_ok_checks_the_email_first(window, gui, email, refused):
    values = {"-Nombre-": "Ana", "-Apellidos-": "López", "-Email-": email, "-Empresa-": "ALFA"}
    shown = window(("OK", values), "Cancelar")
    if refused:
        assert [(p.kind, p.args, p.kwargs) for p in gui.popups] == [
            ("Popup", ("Revise campo email",), {"title": "ERROR", "font": "Any 15"})]
        assert shown.events == ["OK", "Cancelar"] and not window.calls["altateam"]
    else:
        assert not gui.popups and shown.events == ["OK"]
        assert window.calls["altateam"] == [(values, NUMBER, True, window.host)]


def test_email_popup_texts_are_translated(window, gui, marked):
    values = {"-Nombre-": "Ana", "-Apellidos-": "", "-Email-": "ana@ex", "-Empresa-": ""}
    window(("OK", values), "Cancelar", title="«%s»" % WINDOW)
    assert [(p.kind, p.args, p.kwargs) for p in gui.popups] == [
        ("Popup", ("«Revise campo email»",), {"title": "«ERROR»", "font": "Any 15"})]


@pytest.mark.parametrize("presses, enrich", [(0, True), (1, False), (2, True), (3, False)])
def test_switch_pictures_and_the_enrichment_flag(window, presses, enrich):
    shown = window(*["-TOGGLE-GRAPHIC-"] * presses, "OK")
    switch = shown.find("-TOGGLE-GRAPHIC-")
    pictures = [switch.kwargs["image_data"]] + [u[1]["image_data"] for u in switch.updates]
    on, off = pictures[0], pictures[1] if presses else None
    assert pictures == [on, off, on, off][:presses + 1]
    assert on != off and (presses == 0 or png_size(off) == (100, 40))
    assert window.calls["altateam"][0][2] is enrich


def test_every_search_button_runs_the_searches_and_the_window_stays(window):
    values = {"-Nombre-": "Ana", "-Apellidos-": "", "-Email-": "", "-Empresa-": "ALFA"}
    shown = window(("linkedin-redes-", values), "Google-redes-", "Wh-redes-", "Cancelar")
    assert window.calls["blink"] == [(values, NUMBER)] * 3
    assert shown.events[-1] == "Cancelar" and not window.calls["altateam"]


@pytest.mark.parametrize("leave", [None, "Cancelar"])
def test_closing_or_cancel_creates_nothing(window, leave):
    window(("-Nombre-", {"-Nombre-": "Ana"}), leave)
    assert not window.calls["altateam"] and not window.calls["blink"]
