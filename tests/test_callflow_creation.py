"""Account and contact creation against the local CRM service and the local
company directory, and the caller's web searches."""

import builtins

import markdown
import pytest

from callflow_helpers import logged_in_client, make_host, sent

import callflow
import firmscout

NUMBER = "+34 600 111 222"
LINKS = (' "CodigoPostal|integer|Codpost",  "FechaAlta|date|Fecha constitución", '
         ' "NIF|string|Cif",  "Nada|string|No en la ficha",  "NIF|string|Email", ')

DIRECTORY = {
    "activities": {
        "ALFA-SOLAR": [{"name": "ALFA SOLAR SL", "page": "ALFA-SOLAR-SL"}],
        "BETA-OBRAS": [{"name": "BETA OBRAS SL", "page": "BETA-OBRAS-SL"},
                       {"name": "BETA OBRAS SA", "page": "BETA-OBRAS-SL"}],
        "NADIE": [],
        "GAMMA-WEB": [{"name": "GAMMA WEB SL", "page": "GAMMA-WEB-SL"}],
    },
    "companies": {
        "ALFA-SOLAR-SL": {"name": "ALFA SOLAR SL", "labels": [
            ["Razón Social", "ALFA SOLAR SL"],
            ["Domicilio Social", "España, CALLE MAYOR 1, 28013, Madrid"],
            ["Localidad", "Madrid"],
            ["Provincia", "Madrid"],
            ["Código postal", "28013"],
            ["CIF", "B11111111"],
            ["Email", "info@alfa-solar.example"],
            ["Fecha constitución", "12/03/2004"],
            ["Capital", "3000"],
            ["Con signo", " -7 "],
            ["Empleados", "12.5"],
            ["Vacío", ""],
        ]},
        "GAMMA-WEB-SL": {"name": "GAMMA WEB SL", "labels": [
            ["Razón Social", "GAMMA WEB SL"],
            ["Actividad", "<script>alert(1)</script> & <b>fuerte</b>"],
        ]},
        "BETA-OBRAS-SL": {"name": "BETA OBRAS SL", "labels": [["Razón Social", "BETA OBRAS SL"]]},
    },
}


@pytest.fixture
def crm_dir(crm, directory_factory, browser, gui, monkeypatch):
    """The local CRM (empty) and directory; new accounts' websites use a chat base of ours."""
    monkeypatch.setenv("VOZTRAMA_WEBSITE_CHAT_URL", "http://chat.example")
    crm.directory = directory_factory(DIRECTORY)
    crm.client = logged_in_client(crm)
    crm.browser, crm.gui = browser, gui
    return crm


def form(nombre="Lucía", apellidos="Martín Sanz", email="lucia@alfa.es", empresa="ALFA SOLAR"):
    return {"-Nombre-": nombre, "-Apellidos-": apellidos, "-Email-": email, "-Empresa-": empresa}


def run(crm, valores, leinforma=True, links="", telefono=NUMBER):
    return callflow.altateam(valores, telefono, leinforma, make_host(crm.client, camposlibres=links))


def test_new_account_and_contact_enriched_from_the_directory(crm_dir):
    account, contact = run(crm_dir, form(), links=LINKS)
    assert sent(crm_dir, "POST", "accounts") == [[
        ["name", "ALFA SOLAR"], ["website", "http://chat.example/34600111222"], ["phone", NUMBER],
        ["salesRepId1", "1"], ["email", "lucia@alfa.es"]]]
    assert sent(crm_dir, "POST", "contacts") == [[
        ["firstName", "Lucía"], ["lastName", "Martín Sanz"], ["phone1", NUMBER],
        ["marketingCommunications", True], ["accountId", 100], ["email", "lucia@alfa.es"]]]
    datos = firmscout.firmscout("ALFA SOLAR")
    comment = markdown.markdown("".join("- **%s:** %s\n" % pair for pair in datos.items()))
    assert comment.startswith("<ul>\n<li><strong>Razón Social:</strong> ALFA SOLAR SL</li>")
    assert "<li><strong>Empleados:</strong> 12.5</li>\n<li><strong>Vacío:</strong> </li>" in comment
    update, = sent(crm_dir, "PUT", "accounts/100")
    assert update == [
        ["name", "ALFA SOLAR SL"], ["comment", comment], ["address1", datos["Direccion"]],
        ["postcode", "28013"], ["city", "MADRID"], ["country", "ES"], ["vatNumber", "B11111111"],
        ["email", "info@alfa-solar.example"],
        ["Z_CodigoPostal", 28013], ["Z_FechaAlta", "12/03/2004"], ["Z_NIF", "info@alfa-solar.example"]]
    assert [r.method for r in crm_dir.requests] == ["POST", "POST", "PUT"]
    stored = crm_dir.records["accounts"][0]
    assert (stored["name"], stored["city"], stored["Z_CodigoPostal"]) == ("ALFA SOLAR SL", "MADRID", 28013)
    assert crm_dir.browser.opened == [
        {"url": crm_dir.web_url + page, "new": 2, "autoraise": True, "via": "open"}
        for page in ("companies/100", "contacts/100")]
    assert account == contact == {"Message": "entity created", "id": 100}  # the CRM's replies, as they came
    assert not crm_dir.gui.popups


def test_directory_texts_stay_text_in_the_comment(crm_dir):
    run(crm_dir, form(empresa="GAMMA WEB"))
    update = dict(sent(crm_dir, "PUT")[0])
    comment = update["comment"]
    # the directory has no e-mail for it: the typed one is replaced by the empty text
    assert dict(sent(crm_dir, "POST", "accounts")[0])["email"] == "lucia@alfa.es" and update["email"] == ""
    assert "<script>" not in comment and "<b>" not in comment
    assert ("<li><strong>Actividad:</strong> &lt;script&gt;alert(1)&lt;/script&gt; &amp; "
            "&lt;b&gt;fuerte&lt;/b&gt;</li>") in comment


# Texts a directory page may hold that HTML or Markdown would turn into markup.
HOSTILE = [
    ("Enlace", "[pulse aqui](javascript:alert(document.cookie))"),
    ("Imagen", "![x](http://evil.example/t.png)"),
    ("Referencia", "[pulse][r] y [r]\n\n[r]: javascript:alert(1)"),
    ("Titulo", "fin\n\n#Titulo"),
    ("Subrayado", "fin\n\nTitulo\n======"),
    ("Lista", "uno\n- dos\n1. tres\n\n* cuatro"),
    ("Cita", "> cita\n\n    codigo"),
    ("Enfasis", "*a* __b__ `c` ~~d~~"),
    ("Html", "<img src=x onerror=alert(1)> &amp; &#60;b&#62; <!-- c -->"),
    ("Auto", "<http://evil.example> <correo@evil.example>"),
    ("Saltos", "uno  \ndos\r\ntres\rcuatro"),
    ("Escapes", "\\*no\\* \\[x\\]"),
    ("[k](javascript:k) **negrita**", "clave con marcas"),
    ("Final", "raya -\n---"),
]


def test_directory_texts_are_literal_text_in_the_comment(crm_dir):
    from lxml import html as lxml_html
    crm_dir.directory.activities["DELTA"] = [{"name": "DELTA SL", "page": "DELTA-SL"}]
    crm_dir.directory.companies["DELTA-SL"] = {"labels": [["Razón Social", "DELTA SL"]] + [list(p) for p in HOSTILE]}
    run(crm_dir, form(empresa="DELTA"))
    comment = dict(sent(crm_dir, "PUT")[0])["comment"]
    datos = firmscout.firmscout("DELTA")
    assert all(k in datos and datos[k] == v for k, v in HOSTILE)
    (tree,) = lxml_html.fragments_fromstring(comment)
    # The list's own elements and nothing else: one item per pair, its key in bold.
    assert [e.tag for e in tree.iter()] == ["ul"] + ["li", "strong"] * len(datos)
    items = [(li[0].text, li[0].tail) for li in tree]
    assert items == [(key + ":", " " + " ".join(value.splitlines())) for key, value in datos.items()]


@pytest.mark.parametrize("key, value, popup", [
    ("Capital", 3000, False), ("Con signo", -7, False), ("Vacío", "", True), ("Empleados", "", True)])
def test_integer_free_field(crm_dir, key, value, popup):
    builtins._ = lambda text: "«%s»" % text
    run(crm_dir, form(), links=' "Numero|integer|%s",  "Otro|date|%s", ' % (key, key))
    update, = sent(crm_dir, "PUT", "accounts")
    labels = dict(DIRECTORY["companies"]["ALFA-SOLAR-SL"]["labels"])
    assert update[-2:] == [["Z_Numero", value], ["Z_Otro", labels[key]]]
    errors = crm_dir.gui.popups_of("popup_error")
    if popup:
        (error,) = errors
        assert error.args[0] == "«ERROR campo libre »" + key
        assert isinstance(error.args[1], ValueError) and "invalid literal" in str(error.args[1])
    else:
        assert not errors


@pytest.mark.parametrize("links", ["", " ", "   ", ","])  # one character is too short to read
def test_no_links_gives_the_eight_fixed_fields(crm_dir, links):
    run(crm_dir, form(), links=links)
    update, = sent(crm_dir, "PUT", "accounts")
    assert [k for k, _ in update] == ["name", "comment", "address1", "postcode", "city", "country",
                                      "vatNumber", "email"]


@pytest.mark.parametrize("nombre, apellidos, name, contact_last_name", [
    ("Ana", "López", "Ana López", "López"),
    ("Ana", "", "Ana ", "Ana "),
    ("", "López", " López", None),
    ("", "", " ", None),
])
def test_without_company_the_name_stands_for_it(crm_dir, nombre, apellidos, name, contact_last_name):
    valores = form(nombre, apellidos, "", "")
    account, contact = run(crm_dir, valores, leinforma=True)
    assert valores["-Empresa-"] == name
    assert sent(crm_dir, "POST", "accounts")[0][0] == ["name", name]
    contacts = sent(crm_dir, "POST", "contacts")
    pages = ["companies/100"]
    if contact_last_name is None:
        assert contacts == [] and contact is None
    else:
        assert dict(contacts[0])["lastName"] == contact_last_name and contact["id"] == 100
        pages.append("contacts/100")
    assert not crm_dir.directory.requests and not sent(crm_dir, "PUT")
    assert crm_dir.browser.urls == [crm_dir.web_url + p for p in pages]
    assert account == {"Message": "entity created", "id": 100}


@pytest.mark.parametrize("email, sent_as", [("ana@alfa.es", "ana@alfa.es"), ("ana.alfa", "ana.alfa"),
                                            ("ana@alfa", None), ("", None)])
def test_email_is_sent_only_with_a_dot(crm_dir, email, sent_as):
    run(crm_dir, form(email=email), leinforma=False)
    for body in sent(crm_dir, "POST"):
        assert dict(body).get("email") == sent_as and ("email" in dict(body)) == (sent_as is not None)


@pytest.mark.parametrize("telefono, website", [
    # A national number: "34" and the number without its blanks.
    ("600 11 22 33", "http://chat.example/34600112233"),
    ("600-112-233", "http://chat.example/34600-112-233"),
    ("0600", "http://chat.example/340600"),
    # A number with its own country code keeps that code alone, as digits.
    ("+34 600 11 22 33", "http://chat.example/34600112233"),
    ("+34 699 000 999", "http://chat.example/34699000999"),
    ("0034 699 000 999", "http://chat.example/34699000999"),
    ("+44 20-7946-0000", "http://chat.example/442079460000"),
    ("00 351 912 345 678", "http://chat.example/351912345678"),
])
def test_website_chat_link(crm_dir, telefono, website):
    run(crm_dir, form(), leinforma=False, telefono=telefono)
    account, contact = (dict(b) for b in sent(crm_dir, "POST"))
    assert account["website"] == website
    assert account["phone"] == contact["phone1"] == telefono


@pytest.mark.parametrize("empresa, leinforma, looked_up", [
    ("ALFA SOLAR", False, False),   # the switch was off
    ("NADIE", True, True),          # the directory knows no such company
    ("BETA OBRAS", True, True),     # the user closes the choice window
])
def test_no_directory_data_no_enrichment(crm_dir, empresa, leinforma, looked_up):
    account, contact = run(crm_dir, form(empresa=empresa), leinforma=leinforma, links=LINKS)
    assert bool(crm_dir.directory.requests) is looked_up
    assert not sent(crm_dir, "PUT")
    assert crm_dir.browser.urls == [crm_dir.web_url + "companies/100", crm_dir.web_url + "contacts/100"]
    assert (account["id"], contact["id"]) == (100, 100)


@pytest.mark.parametrize("refused, posts", [("accounts", ["accounts"]), ("contacts", ["accounts", "contacts"])])
def test_creation_answered_with_none_stops_the_call(crm_dir, refused, posts):
    crm_dir.reply_override = {"POST /api/v4/" + refused: (200, "null")}
    assert run(crm_dir, form(), links=LINKS) == (None, None)
    assert [r.path.rsplit("/", 1)[1] for r in crm_dir.requests] == posts
    assert not crm_dir.directory.requests and not crm_dir.browser.opened


def test_missing_form_entry_fails(crm_dir):
    with pytest.raises(KeyError):
        callflow.altateam({"-Empresa-": "ALFA"}, NUMBER, True, make_host(crm_dir.client))
    assert not crm_dir.requests


# -- blink --------------------------------------------------------------------------

@pytest.fixture
def bases(monkeypatch, browser):
    monkeypatch.setenv("VOZTRAMA_CHAT_URL", "https://chat.example")
    monkeypatch.setenv("VOZTRAMA_SEARCH_URL", "https://search.example")
    monkeypatch.setenv("VOZTRAMA_NETWORK_URL", "https://net.example")
    return browser


NET = "https://net.example/search/results/all/?keywords="
TAIL = "&origin=GLOBAL_SEARCH_HEADER"


@pytest.mark.parametrize("telefono, nombre, apellidos, empresa, pages", [
    ("+34 600 11 22 33", "Ana María", "López", "ALFA SOLAR",
     ["https://chat.example/+34600112233", "https://search.example/search?q=600112233",
      NET + "Ana María%20López" + TAIL, NET + "ALFA SOLAR" + TAIL]),
    ("1 23", "Ana", "", "",
     ["https://chat.example/123", "https://search.example/search?q=", NET + "Ana%20" + TAIL]),
    ("+34 600 111 222 333 444 555", "", "López", "O'Neill & hijos",
     ["https://chat.example/+34600111222333444555", "https://search.example/search?q=60011122233344455",
      NET + "%20López" + TAIL, NET + "O'Neill %26 hijos" + TAIL]),
    ("+34-600", "", "", "", ["https://chat.example/+34-600", "https://search.example/search?q=-600"]),
    # Only what would end or change a query value is escaped; the rest goes as typed.
    ("+34 6#0 1+1 %2", "Ana&Eva", "C#D+E 50%", "R+D & Cía. (Ñ) ¿?/=;",
     ["https://chat.example/+346#01+1%2", "https://search.example/search?q=6%2301%2B1%252",
      NET + "Ana%26Eva%20C%23D%2BE 50%25" + TAIL, NET + "R%2BD %26 Cía. (Ñ) ¿?/=;" + TAIL]),
    ("+34 600 %20 1", "50%20", "", "",
     ["https://chat.example/+34600%201", "https://search.example/search?q=600%25201",
      NET + "50%2520%20" + TAIL]),
])
def test_web_searches(bases, telefono, nombre, apellidos, empresa, pages):
    assert callflow.blink(form(nombre, apellidos, "", empresa), telefono) is None
    assert bases.urls == pages
    assert [(o["new"], o["autoraise"]) for o in bases.opened] == [(2, False)] + [(2, True)] * (len(pages) - 1)


def test_web_searches_missing_entry_after_the_first_pages(bases):
    with pytest.raises(KeyError):
        callflow.blink({"-Nombre-": "Ana", "-Apellidos-": ""}, "600")
    assert len(bases.urls) == 3
