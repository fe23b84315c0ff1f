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
    assert [e.element.text for e in r.html.find("span") if e.attrs.get("class") == "td-datos-externos"] == ["ÁVILA"]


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
