"""The requests_html stand-in, against the local company directory."""

import sys
from pathlib import Path

import pytest
import requests

ROOT = Path(__file__).resolve().parents[1]
for folder in (ROOT, ROOT / "stand-ins"):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))

import requests_html  # noqa: E402
from simulators.directory import DirectoryServer  # noqa: E402

DATA = {
    "activities": {
        "X": [
            {"name": "UNO SL", "page": "uno", "after": "<span>MADRID</span>"},
            {"html": '<a title="Ver perfil de DOS" href="/dos.html"><b>DOS</b> SL</a>'},
            {"name": "PEÑA ÁVILA SL", "page": "uno"},
        ],
    },
    "companies": {"uno": {"labels": [["Localidad", "ÁVILA"]]}, "movida": {"redirect": "uno"},
                  "rota": {"status": 500}},
}


@pytest.fixture(scope="module")
def site():
    with DirectoryServer(data=DATA) as srv:
        yield srv


@pytest.fixture
def session():
    s = requests_html.HTMLSession()
    yield s
    s.close()


def test_find_anchors_attrs_and_own_text(site, session):
    r = session.get(site.url + "/Actividad/X/")
    assert r.status_code == 200 and isinstance(r, requests.Response)
    anchors = r.html.find("a")
    profiles = [a for a in anchors if "Ver perfil" in a.attrs.get("title", "")]
    assert [(a.attrs.get("href"), a.element.text) for a in profiles] == [
        (site.company_url("uno"), "UNO SL"),      # text before the child span only
        ("/dos.html", None),                      # a child element first: no own text
        (site.company_url("uno"), "PEÑA ÁVILA SL"),
    ]
    assert profiles[0].attrs["title"] == "Ver perfil de UNO SL"
    assert any("title" not in a.attrs for a in anchors)        # the menu's plain anchors
    assert [e.element.tag for e in r.html.find("h1")] == ["h1"]
    assert r.html.find("table") == []


def test_body_readable_after_close(site, session):
    url = site.company_url("uno")
    expected = requests.get(url).content
    r = session.get(url)
    session.close()
    r.close()
    assert r.html.raw_html == expected and isinstance(r.html.raw_html, bytes)
    assert [e.element.text for e in r.html.find("span") if e.attrs.get("class") == ("td-datos-externos",)] == ["ÁVILA"]


def test_redirect_followed_and_status_passed_on(site, session):
    r = session.get(site.company_url("movida"))
    assert (r.status_code, r.url) == (200, site.company_url("uno"))
    assert "ÁVILA" in r.html.raw_html.decode("utf-8")
    assert session.get(site.company_url("rota")).status_code == 500
    assert session.get(site.url + "/Actividad/NADA/").status_code == 404
    assert [q.path for q in site.requests[-4:]] == ["/movida.html", "/uno.html", "/rota.html", "/Actividad/NADA/"]


def test_render_refuses_without_script_engine(site, session):
    r = session.get(site.company_url("uno"))
    with pytest.raises(RuntimeError, match="script engine"):
        r.html.render(sleep=1, timeout=40)
    with pytest.raises(TypeError):
        r.html.render(no_such_option=1)


def test_session_errors_propagate(session):
    with pytest.raises(requests.exceptions.MissingSchema):
        session.get("127.0.0.1/sin-esquema")


# -- how pages are read ----------------------------------------------------------

def raw_page(head, body, encoding="utf-8", bom=b"", content_type="text/html; charset=utf-8"):
    """A page sent as bytes: a byte-order mark, then `head` and `body` (text or bytes) in `encoding`."""
    def encoded(text):
        return text if isinstance(text, bytes) else text.encode(encoding)
    raw = (bom + encoded("<!DOCTYPE html><html><head>%s</head><body>" % head) + encoded(body)
           + encoded("</body></html>"))
    return {"html": raw.decode("latin-1"), "encoding": "latin-1", "content_type": content_type}


NAME = "PEÑA ÁVILA SL"
ANCHOR = '<a title="Ver perfil" href="/x">%s</a>' % NAME
LATIN_META = '<meta charset="iso-8859-1">'


@pytest.mark.parametrize("page, text", [
    pytest.param(raw_page(LATIN_META, ANCHOR, "latin-1"), NAME, id="meta-charset"),
    pytest.param(raw_page('<meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1">', ANCHOR,
                          "latin-1"), NAME, id="http-equiv"),
    # The HTTP header's charset is not read: without a <meta> the page is UTF-8.
    pytest.param(raw_page("", ANCHOR, content_type="text/html; charset=iso-8859-1"), NAME, id="header-only"),
    pytest.param(raw_page('<meta charset="utf-8">', ANCHOR, "latin-1", content_type="text/html; charset=latin-1"),
                 "PE\ufffdA \ufffdVILA SL", id="header-against-meta"),
    # A byte that cannot be decoded becomes U+FFFD; the rest of the page is read.
    pytest.param(raw_page('<meta charset="utf-8">', ANCHOR.encode("utf-8").replace(b" SL<", b" SL\xff<")),
                 NAME + "\ufffd", id="bad-byte"),
    # The byte-order mark comes before the <meta>.
    pytest.param(raw_page(LATIN_META, ANCHOR, bom=b"\xef\xbb\xbf"), NAME, id="utf-8-bom"),
    pytest.param(raw_page(LATIN_META, ANCHOR, "utf-16-le", bom=b"\xff\xfe"), NAME, id="utf-16-bom"),
    # An encoding that is not known: UTF-8.
    pytest.param(raw_page('<meta charset="x-no-such">', ANCHOR), NAME, id="unknown-charset"),
])
def test_pages_are_decoded_by_their_own_encoding(session, page, text):
    with DirectoryServer(data={"companies": {"p": page}}) as srv:
        r = session.get(srv.company_url("p"))
    (anchor,) = [a for a in r.html.find("a") if a.attrs.get("title") == "Ver perfil"]
    assert anchor.element.text == text
    assert text in r.html.html and r.html.raw_html == page["html"].encode("latin-1")


def test_class_and_rel_are_tuples_of_words(session):
    anchor = ('<a class=" ficha  empresa " rel="nofollow noopener" title="Ver  perfil" href="/x">A</a>'
              '<a class="" rel="x" id="b">B</a>')
    with DirectoryServer(data={"companies": {"p": raw_page("", anchor)}}) as srv:
        first, second = session.get(srv.company_url("p")).html.find("a")
    assert first.attrs == {"class": ("ficha", "empresa"), "rel": ("nofollow", "noopener"),
                           "title": "Ver  perfil", "href": "/x"}
    assert second.attrs == {"class": (), "rel": ("x",), "id": "b"}


@pytest.mark.parametrize("body", ["", "   \n", "<!DOCTYPE html>", "<!-- nada -->"])
def test_a_page_without_elements_raises_the_parser_error(session, body):
    from lxml.etree import ParserError
    with DirectoryServer(data={"companies": {"p": {"html": body}}}) as srv:
        r = session.get(srv.company_url("p"))
    assert r.status_code == 200
    with pytest.raises(ParserError):
        r.html.find("a")


def test_the_session_presents_itself_as_a_desktop_browser(site, session):
    session.get(site.url + "/Actividad/X/")
    agent = site.requests[-1].headers["User-Agent"]
    assert agent == requests_html.DEFAULT_USER_AGENT
    assert agent.startswith("Mozilla/5.0 (Macintosh;") and "Safari/" in agent and "python-requests" not in agent
