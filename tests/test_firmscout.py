"""firmscout: the page fetch, the company search with its choice window and the
company page reading, against the local company directory on loopback."""

import builtins

import bs4
import pytest
import requests
import requests_html
import webbrowser

import firmscout

TITLE = "Empresa eInforma"
REFUSAL = "Solo se permite elegir un Registro por telefono"
NINE = ["webeinform", "Razón Social", "Poblacion", "Provincia", "Codpost", "Cif", "Email", "Pais",
        "Direccion"]


def one_company(slug, labels, name=None):
    """A data set whose activity page `slug` lists one company with `labels`."""
    name = name or slug.replace("-", " ")
    return {"activities": {slug: [{"name": name, "page": "ficha"}]},
            "companies": {"ficha": {"name": name, "labels": labels}}}


def listing(slug, *entries, companies=None):
    """A data set with one activity page; each entry a name (its page: the name) or a dict."""
    rows = [{"name": e, "page": e} if isinstance(e, str) else e for e in entries]
    pages = {row["page"]: {"labels": [["Razón Social", row["name"]]]} for row in rows if "page" in row}
    pages.update(companies or {})
    return {"activities": {slug: rows}, "companies": pages}


def paths(server):
    return [r.path for r in server.requests]


# -- module and fetch ----------------------------------------------------------

def test_module_contents_and_documentation():
    names = [n for n in vars(firmscout) if not n.startswith("__")]
    assert names == ["BeautifulSoup", "requests_html", "sg", "webbrowser", "get_request", "firmscout"]
    import PySimpleGUI
    assert (firmscout.BeautifulSoup, firmscout.requests_html, firmscout.sg, firmscout.webbrowser) == (
        bs4.BeautifulSoup, requests_html, PySimpleGUI, webbrowser)
    lines = firmscout.firmscout.__doc__.splitlines()
    assert ":param que: lo que busco" in lines and ":return: {} diccionario" in lines
    with pytest.raises(TypeError):
        firmscout.firmscout()
    with pytest.raises(TypeError):
        firmscout.firmscout("a", "b")


@pytest.fixture
def sessions(monkeypatch):
    """Records every HTML session the fetch opens and whether it was closed."""
    made = []

    class Recorded(requests_html.HTMLSession):
        def __init__(self):
            super().__init__()
            self.closed = False
            made.append(self)

        def close(self):
            self.closed = True
            super().close()

    monkeypatch.setattr(requests_html, "HTMLSession", Recorded)
    return made


def test_fetch_returns_a_readable_200_response(directory, sessions):
    url = directory.company_url("ACME-SOLAR-SL")
    first = firmscout.get_request(url)
    second = firmscout.get_request(url=url, render=False)
    assert first.status_code == second.status_code == 200
    assert len(sessions) == 2 and all(s.closed for s in sessions)
    # Read after its session closed.
    assert first.html.raw_html == second.html.raw_html
    assert b'id="content-inner"' in first.html.raw_html
    assert [a.attrs.get("title") for a in first.html.find("a")][1] == "Actividades"
    first.close()


def test_fetch_follows_redirects(directory):
    response = firmscout.get_request(directory.company_url("EMPRESA-REDIRIGIDA"), render=False)
    assert response.status_code == 200 and response.url == directory.company_url("EMPRESA-REDIRIGIDA-SL")
    assert paths(directory) == ["/EMPRESA-REDIRIGIDA.html", "/EMPRESA-REDIRIGIDA-SL.html"]


@pytest.mark.parametrize("page", ["NO-EXISTE", "EMPRESA-AVERIADA"])
def test_fetch_gives_none_for_other_statuses(directory, page):
    assert firmscout.get_request(directory.company_url(page), render=False) is None


@pytest.mark.parametrize("succeeds", [False, True])
def test_fetch_with_rendering_always_gives_none(directory, sessions, monkeypatch, succeeds):
    calls = []
    if succeeds:
        monkeypatch.setattr(requests_html.HTML, "render", lambda self, **kw: calls.append(kw))
    assert firmscout.get_request(directory.company_url("ACME-SOLAR-SL"), True) is None
    assert calls == ([{"sleep": 1, "timeout": 40}] if succeeds else [])
    assert sessions[0].closed


def test_fetch_lets_session_errors_through(directory):
    with pytest.raises(requests.exceptions.MissingSchema):
        firmscout.get_request("127.0.0.1/x.html")
    port = directory.port
    directory.stop()
    with pytest.raises(requests.exceptions.ConnectionError):
        firmscout.get_request("http://127.0.0.1:%d/x.html" % port)


# -- search --------------------------------------------------------------------

def test_one_match_reads_its_page_without_a_window(directory, gui):
    datos = firmscout.firmscout(que="acme solar")
    assert gui.windows == []
    assert datos["webeinform"] == directory.company_url("ACME-SOLAR-SL")
    assert paths(directory) == ["/Actividad/ACME-SOLAR/", "/ACME-SOLAR-SL.html"]


@pytest.mark.parametrize("que, activity", [
    ("nadie en la lista", "/Actividad/NADIE-EN-LA-LISTA/"),   # no such page: 404
    ("nada que ver", "/Actividad/NADA-QUE-VER/"),             # no anchor titled "Ver perfil"
    ("solar", "/Actividad/SOLAR/"),
])
def test_no_match_gives_empty_data_and_no_window(directory, gui, que, activity):
    assert firmscout.firmscout(que) == {}
    assert gui.windows == [] and paths(directory) == [activity]


MATCHING = listing(
    "ALFA-BETA", "ALFA BETA SL", "ALFA ALFA", "ALFA", "ALFA, BETA SL", "beta alfa", "ALFABETA",
    {"name": "ALFA BETA CB", "page": "cb", "title": "ver perfil de ALFA BETA CB"},
    {"name": "ALFA BETA SC", "page": "sc", "title": ""},
    {"name": "ALFA BETA SA", "page": "sa", "title": None},
    {"name": "ALFA BETA COOP", "page": "coop", "title": "Pulse para Ver perfiles"})


@pytest.mark.parametrize("que, activity", [
    ("alfa beta", "ALFA-BETA"),
    ("Alfa  Beta", "ALFA--BETA"),        # two search words, two dashes
    (" alfa beta ", "-ALFA-BETA-"),      # blanks at either end become dashes
    ("alfa beta\t", "ALFA-BETA"),        # other whitespace at the ends is stripped
])
def test_matching_rule(directory_factory, gui, que, activity):
    server = directory_factory({"activities": {activity: MATCHING["activities"]["ALFA-BETA"]},
                                "companies": MATCHING["companies"]})
    gui.script(TITLE, None)
    assert firmscout.firmscout(que) == {}
    assert paths(server) == ["/Actividad/%s/" % activity]
    # Extra words do no harm, a repeated word counts twice; attached punctuation,
    # a joined word and titles without "Ver perfil" (in that case) do not count.
    assert gui.titled(TITLE)[0].find("-LISTBOX-").values == [
        "ALFA BETA SL", "ALFA ALFA", "BETA ALFA", "ALFA BETA COOP"]


def test_three_words_to_reach_need_three_occurrences(directory_factory, gui):
    directory_factory(listing("BETA-ALFA-BETA", "BETA ALFA BETA", "ALFA BETA SL", "BETA BETA BETA"))
    gui.script(TITLE, None)
    firmscout.firmscout("beta alfa beta")
    assert gui.titled(TITLE)[0].find("-LISTBOX-").kwargs["values"] == ["BETA ALFA BETA", "BETA BETA BETA"]


def test_empty_name_accepts_every_profile(directory_factory, gui):
    server = directory_factory(listing("", "UNO SL", "DOS SA"))
    gui.script(TITLE, ("-exportar-", {"-LISTBOX-": ["DOS SA"]}))
    datos = firmscout.firmscout("")
    assert paths(server) == ["/Actividad//", "/DOS SA.html"]
    assert datos["Razón Social"] == "DOS SA"


def test_accented_names_are_upper_cased_and_measured_in_characters(directory_factory, gui):
    server = directory_factory(listing("ÑANDÚ-ÁGIL", {"name": "ñandú ágil sl", "page": "a"},
                                       {"name": "Ñandú Ágil", "page": "b"}, {"name": "NANDU AGIL", "page": "c"}))
    gui.script(TITLE, None)
    assert firmscout.firmscout("ñandú ágil") == {}
    assert paths(server) == ["/Actividad/ÑANDÚ-ÁGIL/"]
    box = gui.titled(TITLE)[0].find("-LISTBOX-")
    assert box.kwargs["values"] == ["ÑANDÚ ÁGIL SL", "ÑANDÚ ÁGIL"]
    assert box.kwargs["size"] == (13 + 10, 2 + 3)


def test_name_cannot_leave_its_path_segment(directory_factory, gui):
    # "?" and "#" would start a query or a fragment: the name stays one segment.
    server = directory_factory(listing("A?B#C", {"name": "A?B#C SL", "page": "abc"}))
    assert firmscout.firmscout("a?b#c")["Razón Social"] == "A?B#C SL"
    assert paths(server) == ["/Actividad/A?B#C/", "/abc.html"]


@pytest.mark.parametrize("entry, error", [
    ({"name": "ALFA SL", "href": None}, KeyError),
    ({"name": "", "page": "x", "after": "<b>ALFA SL</b>"}, AttributeError),
])
def test_profile_without_href_or_own_text_fails_before_any_window(directory_factory, gui, entry, error):
    directory_factory(listing("ALFA", "ALFA UNO", "ALFA DOS", entry))
    with pytest.raises(error):
        firmscout.firmscout("alfa")
    assert gui.windows == []


# -- choice window ---------------------------------------------------------------

@pytest.fixture
def talv(directory):
    """The sample directory's TALV TECNOLOGIA page: two matches, one near miss."""
    return directory


def test_choice_window_layout(talv, gui):
    import PySimpleGUI as sg
    gui.script(TITLE, None)
    assert firmscout.firmscout("talv tecnologia") == {}
    (window,) = gui.windows
    assert window.title == TITLE
    assert window.options.get("finalize") is True and window.options.get("keep_on_top") is True
    assert "icon" not in window.options
    row1, row2, row3 = window.layout
    box, column = row1
    assert (box.kind, column.kind) == ("Listbox", "Column")
    assert box.values == ["TALV TECNOLOGIA SL", "TALV TECNOLOGIA Y SERVICIOS SA"]
    assert box.kwargs["size"] == (30 + 10, 2 + 3)
    assert box.kwargs["font"] == "Mambo 10" and box.key == "-LISTBOX-"
    assert box.kwargs["select_mode"] == sg.LISTBOX_SELECT_MODE_MULTIPLE
    assert not box.kwargs.get("enable_events")
    ((open_web,),) = column.rows
    assert (open_web.text, open_web.key, open_web.kwargs["size"]) == ("Abrir web informacion", "verwer", (10, 3))
    (export,) = row2
    assert (export.kind, export.text, export.key, export.kwargs["font"]) == (
        "Button", "USAR DATOS EINFORMA", "-exportar-", "Mambo 10")
    assert export.kwargs["expand_x"]
    (status,) = row3
    assert (status.kind, status.text, status.key, status.kwargs["size"]) == ("StatusBar", "", "-STATUS-", (30, 1))
    assert window.closed
    # Closed by the user: no company page is fetched.
    assert paths(talv) == ["/Actividad/TALV-TECNOLOGIA/"]


def test_choice_window_buttons(talv, gui, browser):
    both = ["TALV TECNOLOGIA SL", "TALV TECNOLOGIA Y SERVICIOS SA"]
    gui.script(TITLE,
               ("verwer", {"-LISTBOX-": both}),
               ("verwer", {"-LISTBOX-": []}),
               ("-exportar-", {"-LISTBOX-": both}),
               ("-exportar-", {"-LISTBOX-": []}),
               ("-exportar-", {"-LISTBOX-": ["TALV TECNOLOGIA Y SERVICIOS SA"]}),
               "never-read")
    datos = firmscout.firmscout("TALV TECNOLOGIA")
    assert browser.opened == [
        {"url": talv.company_url(page), "new": 2, "autoraise": True, "via": "open"}
        for page in ("TALV-TECNOLOGIA-SL", "TALV-TECNOLOGIA-Y-SERVICIOS-SA")]
    # Two chosen, then none: refused each time, the window kept open.
    refusals = gui.popups_of("popup_error")
    assert [(p.args, p.kwargs) for p in refusals] == [
        ((REFUSAL,), {"keep_on_top": True, "auto_close_duration": 2})] * 2
    (window,) = gui.windows
    assert window.events == ["verwer", "verwer", "-exportar-", "-exportar-", "-exportar-"]
    assert window.closed
    assert datos["webeinform"] == talv.company_url("TALV-TECNOLOGIA-Y-SERVICIOS-SA")
    assert paths(talv)[-1] == "/TALV-TECNOLOGIA-Y-SERVICIOS-SA.html"


def test_texts_do_not_pass_through_the_translation(talv, gui):
    builtins._ = lambda text: "traducido"  # the workdir fixture puts the old one back
    both = ["TALV TECNOLOGIA SL", "TALV TECNOLOGIA Y SERVICIOS SA"]
    gui.script(TITLE, ("-exportar-", {"-LISTBOX-": both}), None)
    assert firmscout.firmscout("talv tecnologia") == {}
    (window,) = gui.titled(TITLE)
    assert window.layout[1][0].text == "USAR DATOS EINFORMA"
    assert [p.args for p in gui.popups_of("popup_error")] == [(REFUSAL,)]


def test_rows_with_the_same_name_use_the_first_address(directory_factory, gui, browser):
    server = directory_factory(listing("DUPLICADA", {"name": "DUPLICADA SL", "page": "primera"},
                                       {"name": "DUPLICADA SL", "page": "segunda"}))
    gui.script(TITLE, ("verwer", {"-LISTBOX-": ["DUPLICADA SL"]}),
               ("-exportar-", {"-LISTBOX-": ["DUPLICADA SL"]}))
    datos = firmscout.firmscout("duplicada")
    assert gui.windows[0].find("-LISTBOX-").values == ["DUPLICADA SL", "DUPLICADA SL"]
    assert browser.urls == [server.company_url("primera")]
    assert datos["webeinform"] == server.company_url("primera")


# -- company page ----------------------------------------------------------------

def lookup(directory_factory, labels, slug="EMPRESA-PRUEBA"):
    server = directory_factory(one_company(slug, labels))
    return firmscout.firmscout(slug.replace("-", " ").lower()), server


def test_company_data_keys_and_values(directory_factory):
    datos, server = lookup(directory_factory, [
        ["Teléfono", "+34 600 000 001"],
        ["Razón Social", "Empresa Prueba SL"],
        ["Provincia", "a coruña"],
        ["Email", "Info@Prueba.Example"],
        ["Domicilio Social", "España, RÚA NOVA 3, 15705, Santiago"],
        ["Localidad", "santiago"],
        ["Código postal", "15705"],
        ["CIF", "b15000001"],
        ["Teléfono", "+34 600 000 002"],
    ])
    assert list(datos.items()) == [
        ("Teléfono", "+34 600 000 002"),
        ("Razón Social", "Empresa Prueba SL"),
        ("Provincia", "A CORUÑA"),
        ("Email", "Info@Prueba.Example"),
        ("Domicilio Social", "España, RÚA NOVA 3, 15705, Santiago"),
        ("Localidad", "santiago"),
        ("Código postal", "15705"),
        ("CIF", "b15000001"),
        ("webeinform", server.company_url("ficha")),
        ("Poblacion", "SANTIAGO"),
        ("Codpost", "15705"),
        ("Cif", "b15000001"),
        ("Pais", "España"),
        ("Direccion", " RÚA NOVA 3, 15705"),
    ]


def test_block_without_cells_gives_the_nine_keys(directory_factory):
    datos, server = lookup(directory_factory, [], slug="SIN-CELDAS")
    assert list(datos.items()) == [
        ("webeinform", server.company_url("ficha")), ("Razón Social", "SIN-CELDAS"), ("Poblacion", ""),
        ("Provincia", ""), ("Codpost", ""), ("Cif", ""), ("Email", ""), ("Pais", "España"), ("Direccion", "")]


LONG = "España, AVENIDA " + "X" * 60 + ", Madrid"


@pytest.mark.parametrize("domicilio, localidad, direccion, pais", [
    # Case B: the country first, in any case; cut before ", " and the town, without case.
    ("España, CALLE MAYOR 5, 28013, Madrid", "Madrid", " CALLE MAYOR 5, 28013", "España"),
    ("eSPAÑA, Calle Real 1, toledo", "Toledo", " Calle Real 1", "España"),
    ("ESPAÑA, PLAZA MAYOR 3, 05001, ÁVILA", "ávila", " PLAZA MAYOR 3, 05001", "España"),
    ("España, CALLE LUNA 2, 41001", "Sevilla", " CALLE LUNA 2, 41001", "España"),
    ("España, CALLE MAYOR 1, 28013", None, " CALLE MAYOR 1", "España"),
    ("España, CALLE DE TOLEDO 4, 45001, Toledo", "Toledo", " CALLE DE TOLEDO 4, 45001", "España"),
    # Case A: another country; cut before the town only where written in capitals.
    ("Andorra, AVINGUDA MERITXELL 20, ANDORRA LA VELLA", "Andorra la Vella", ", AVINGUDA MERITXELL 20, ", ""),
    ("Portugal, Rua Nova 3, Lisboa", "Lisboa", "l, Rua Nova 3, Lisboa", ""),
    ("Francia, RUE DE PARIS 3, PARIS", "Paris", ", RUE DE ", ""),
    ("Andorra, CARRER 1", None, "", ""),
    # Seven characters or fewer: no street part, nothing cut.
    ("España", "Madrid", "", "España"),
    ("Andorra", "Madrid", "", "España"),
    ("", "Madrid", "", "España"),
    # Fifty characters at most.
    (LONG, "Madrid", LONG[7:57], "España"),
])
def test_address_rule(directory_factory, domicilio, localidad, direccion, pais):
    labels = [["Domicilio Social", domicilio]]
    if localidad is not None:
        labels.append(["Localidad", localidad])
    datos, _ = lookup(directory_factory, labels)
    assert (datos["Direccion"], datos["Pais"]) == (direccion, pais)
    assert datos["Poblacion"] == (localidad or "").upper()
    assert datos["Domicilio Social"] == domicilio
    assert list(datos)[-len(NINE):] == NINE
    assert len(datos["Direccion"]) <= 50


def test_cells_at_any_depth_keep_their_whole_text(directory_factory):
    datos, _ = lookup(directory_factory, [
        '<li><div><div>Web<span class="td-datos-externos otra"> <a href="/w">www.x.es</a> '
        '<b>(oficial)</b> </span></div></div></li>',
        '<li><em>Actividad</em> <p class="td-datos-externos">Consultoría</p></li>',
    ])
    assert datos["Web"] == " www.x.es (oficial) "
    # The node right before the cell is the blank between the label and the cell.
    assert datos[" "] == "Consultoría"


def test_cell_after_an_element_fails(directory_factory):
    with pytest.raises(TypeError):
        lookup(directory_factory, ['<li><span class="td-datos-externos">sin etiqueta</span></li>'])


def test_label_holding_the_separator_fails(directory_factory):
    with pytest.raises(ValueError):
        lookup(directory_factory, [["Nota# interna", "valor"]])


@pytest.mark.parametrize("que, page", [
    ("sin bloque", "/SIN-BLOQUE-SL.html"),
    ("empresa averiada", "/EMPRESA-AVERIADA.html"),
])
def test_unreadable_company_page_gives_empty_data(directory, que, page):
    assert firmscout.firmscout(que) == {}
    assert paths(directory)[-1] == page


@pytest.fixture
def fetched(monkeypatch):
    """Every page the lookup fetches, with how often it was closed."""
    pages = []
    fetch = firmscout.get_request

    def recorded(*args, **kwargs):
        page = fetch(*args, **kwargs)
        if page is not None:
            page.closes = 0
            close = page.close

            def counted():
                page.closes += 1
                close()
            page.close = counted
            pages.append(page)
        return page

    monkeypatch.setattr(firmscout, "get_request", recorded)
    return pages


@pytest.mark.parametrize("data, error, count", [
    (one_company("EMPRESA-PRUEBA", [["Razón Social", "Empresa Prueba SL"]]), None, 2),
    (listing("EMPRESA-PRUEBA", {"name": "EMPRESA PRUEBA", "page": "sin-bloque"},
             companies={"sin-bloque": {"html": "<html><body><p>Ficha pendiente</p></body></html>"}}), None, 2),
    (one_company("EMPRESA-PRUEBA", ['<li><span class="td-datos-externos">x</span></li>']), TypeError, 2),
    (one_company("EMPRESA-PRUEBA", [["Nota# interna", "valor"]]), ValueError, 2),
    (listing("EMPRESA-PRUEBA", "EMPRESA PRUEBA UNO", {"name": "EMPRESA PRUEBA", "href": None}), KeyError, 1),
])
def test_every_fetched_page_is_closed_once(directory_factory, gui, fetched, data, error, count):
    directory_factory(data)
    if error:
        with pytest.raises(error):
            firmscout.firmscout("empresa prueba")
    else:
        firmscout.firmscout("empresa prueba")
    assert [page.closes for page in fetched] == [1] * count


def test_redirected_company_page_keeps_the_profile_address(directory):
    datos = firmscout.firmscout("empresa redirigida")
    assert datos["webeinform"] == directory.company_url("EMPRESA-REDIRIGIDA")
    assert (datos["Poblacion"], datos["Provincia"]) == ("SANTIAGO DE COMPOSTELA", "A CORUÑA")
    assert datos["Direccion"] == " RÚA DO VILAR 5, 15705"


# -- the activity page's address -------------------------------------------------

@pytest.mark.parametrize("que, raw_path", [
    # Ordinary punctuation goes as typed; the HTTP client escapes only what is not ASCII.
    ("Johnson & Johnson", "/Actividad/JOHNSON-&-JOHNSON/"),
    ("L'Oréal (España)", "/Actividad/L'OR%C3%89AL-(ESPA%C3%91A)/"),
    ("A+B", "/Actividad/A+B/"),
    ("TALV, TECNOLOGIA", "/Actividad/TALV,-TECNOLOGIA/"),
    ("S.L. = 1;2 @ *x* ~y!", "/Actividad/S.L.-=-1;2-@-*X*-~Y!/"),
    # What would leave the segment or change its meaning is escaped.
    ("1/2 partes", "/Actividad/1%2F2-PARTES/"),
    ("¿Qué? #1", "/Actividad/%C2%BFQU%C3%89%3F-%231/"),
    ("100% 50%41", "/Actividad/100%25-50%2541/"),
    ("../admin", "/Actividad/..%2FADMIN/"),
    ("a\tb", "/Actividad/A%09B/"),
    ("S.A.", "/Actividad/S.A./"),
])
def test_activity_address_keeps_the_name_within_its_segment(directory_factory, gui, que, raw_path):
    slug = que.replace(" ", "-").strip().upper()
    server = directory_factory(listing(slug, {"name": que, "page": "ficha"},
                                       companies={"ficha": {"labels": [["Razón Social", "HALLADA SL"]]}}))
    datos = firmscout.firmscout(que)
    assert [r.raw_path for r in server.requests] == [raw_path, "/ficha.html"]
    # The server read the segment back as the slug itself.
    assert datos["Razón Social"] == "HALLADA SL" and gui.windows == []


@pytest.mark.parametrize("que", [".", "..", "...."])
def test_a_name_of_dots_alone_finds_nothing_and_sends_nothing(directory, que):
    assert firmscout.firmscout(que) == {}
    assert directory.requests == []


# -- pages in other encodings ----------------------------------------------------------

def page_in(encoding, head, body, tail=b""):
    """A raw page whose bytes are `body` encoded in `encoding` (plus stray `tail` bytes)."""
    raw = ("<!DOCTYPE html><html><head>%s</head><body>" % head).encode("ascii") + body.encode(encoding) + tail
    return {"html": (raw + b"</body></html>").decode("latin-1"), "encoding": "latin-1"}


LATIN_META = '<meta charset="iso-8859-1">'
LATIN_EQUIV = '<meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1">'
UTF8_META = '<meta charset="utf-8">'
BLOCK = ('<div id="content-inner"><ul><li><span class="lbl">Razón Social</span>'
         '<span class="td-datos-externos">PEÑA ÁVILA SL</span></li>'
         '<li><span class="lbl">Localidad</span><span class="td-datos-externos">Ávila</span></li></ul></div>')


@pytest.mark.parametrize("encoding, head, bad", [
    ("latin-1", LATIN_META, b""),
    ("latin-1", LATIN_EQUIV, b""),
    ("utf-8", UTF8_META, b"\xff"),       # one byte that is no UTF-8
])
def test_pages_in_latin1_or_with_a_bad_byte_give_the_company_data(directory_factory, gui, encoding, head, bad):
    server = directory_factory({})
    server.activities["PEÑA-ÁVILA"] = page_in(
        encoding, head, '<a href="%s" title="Ver perfil">Peña Ávila SL </a>' % server.company_url("ficha"), bad)
    server.companies["ficha"] = page_in(encoding, head, BLOCK, bad)
    datos = firmscout.firmscout("peña ávila")
    assert (datos["Razón Social"], datos["Poblacion"]) == ("PEÑA ÁVILA SL", "ÁVILA")
    assert datos["webeinform"] == server.company_url("ficha")
