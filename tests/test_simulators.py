"""The local CRM service and company directory that the other suites stand on."""

import json
import sys
from pathlib import Path

import pytest
import requests

ROOT = Path(__file__).resolve().parents[1]
if str(ROOT) not in sys.path:
    sys.path.insert(0, str(ROOT))

from simulators.crm import CrmServer, WhereError, parse_where  # noqa: E402

SEED = ROOT / "simulators" / "data" / "crm_seed.json"
CALLER = "+34 600 111 222"


@pytest.fixture
def crm():
    with CrmServer(api_key="k", private_key="s", seed=SEED) as srv:
        yield srv


def session_for(srv):
    token = requests.post(srv.api_url + "/login", json={"username": "k", "password": "s"}).json()["token"]
    s = requests.Session()
    s.headers.update({"Accept": "*/*", "Content-Type": "application/json", "X-Session-Key": token})
    return s


# -- the where filter ---------------------------------------------------------

@pytest.mark.parametrize("text, expected", [
    (" phone='1' OR phone2='1' OR phone3='1'  ", [("phone", "1"), ("phone2", "1"), ("phone3", "1")]),
    ("phone1='+34 600' or phone2 = '+34 600'", [("phone1", "+34 600"), ("phone2", "+34 600")]),
    ("name='O''Neill'", [("name", "O'Neill")]),
    ("name='a'' OR x=''b'", [("name", "a' OR x='b")]),      # an injected OR stays inside the literal
    ("name=''", [("name", "")]),
])
def test_where_parses(text, expected):
    assert parse_where(text) == expected


@pytest.mark.parametrize("text", [
    "", "   ", "phone", "phone=", "phone=1", "phone='1", "phone='1' OR", "phone='1' AND x='2'",
    "phone='1' phone2='2'", "'1'=phone", "phone='1'ORx='2'", "name='a'' OR x='b'",
])
def test_where_refuses(text):
    with pytest.raises(WhereError):
        parse_where(text)


def test_list_filtered_and_bad_filter_answers_error_object(crm):
    s = session_for(crm)
    where = " phone='%s' OR phone2='%s' OR phone3='%s'  " % ((CALLER,) * 3)
    r = s.get(crm.api_url + "/accounts", params={"where": where})
    assert r.status_code == 200 and [a["id"] for a in r.json()] == [1]
    r = s.get(crm.api_url + "/contacts", params={"where": "phone1='+34 655 777 888' OR phone2='+34 655 777 888'"})
    assert [c["id"] for c in r.json()] == [12]
    r = s.get(crm.api_url + "/accounts", params={"where": "name='FERRETERIA O''NEILL'"})
    assert [a["id"] for a in r.json()] == [3]

    r = s.get(crm.api_url + "/accounts", params={"where": "phone='+34"})
    assert r.status_code == 400 and isinstance(r.json(), dict) and "message" in r.json()


def test_seed_records_served_as_given(crm):
    rows = session_for(crm).get(crm.api_url + "/accounts").json()
    assert [r.get("id", "missing") for r in rows] == [1, 2, 3, 0, "missing"]
    rows = session_for(crm).get(crm.api_url + "/contacts").json()
    assert [r["id"] for r in rows] == [11, 12, "", None]


# -- log-in and the session key ------------------------------------------------

@pytest.mark.parametrize("body", [
    {"username": "k", "password": "wrong"}, {"username": "x", "password": "s"}, {"username": "k"},
])
def test_login_refused(crm, body):
    r = requests.post(crm.api_url + "/login", json=body)
    assert r.status_code == 401 and "token" not in r.json()


@pytest.mark.parametrize("key", [None, "", "not-a-token"])
def test_session_key_required(crm, key):
    headers = {} if key is None else {"X-Session-Key": key}
    for method, path in [("GET", "/accounts"), ("GET", "/extrafields/accounts"), ("POST", "/accounts")]:
        r = requests.request(method, crm.api_url + path, headers=headers, data="{}")
        assert r.status_code == 401 and isinstance(r.json(), dict)
    assert crm.records["accounts"][-1].get("name") == "Registro sin id"   # nothing stored


def test_each_login_issues_a_working_token(crm):
    a, b = session_for(crm), session_for(crm)
    assert a.headers["X-Session-Key"] != b.headers["X-Session-Key"]
    assert a.get(crm.api_url + "/accounts").status_code == b.get(crm.api_url + "/accounts").status_code == 200


@pytest.mark.parametrize("lifetime, ended", [(None, False), (3600, False), (0, True)])
def test_sessions_end_after_their_lifetime(lifetime, ended):
    with CrmServer(api_key="k", private_key="s", seed=SEED, session_lifetime=lifetime) as srv:
        r = session_for(srv).get(srv.api_url + "/accounts")
        if ended:
            assert (r.status_code, r.json()) == (401, {"code": "2", "error": "expired token."})
        else:
            assert r.status_code == 200 and isinstance(r.json(), list)


def test_expired_sessions_answer_so_and_a_new_log_in_works(crm):
    old = session_for(crm)
    crm.expire_sessions()
    for method, path in [("GET", "/accounts"), ("GET", "/extrafields/accounts"), ("POST", "/accounts")]:
        r = old.request(method, crm.api_url + path, data="{}")
        assert (r.status_code, r.json()) == (401, {"code": "2", "error": "expired token."}), path
    assert session_for(crm).get(crm.api_url + "/accounts").status_code == 200


# -- records -----------------------------------------------------------------

@pytest.fixture
def many():
    """120 accounts, every third one with the phone 600."""
    seed = {"accounts": [{"id": i, "phone": "600" if i % 3 == 0 else str(i)} for i in range(1, 121)]}
    with CrmServer(api_key="k", private_key="s", seed=seed) as srv:
        yield srv


@pytest.mark.parametrize("params, ids", [
    ({}, list(range(1, 51))),
    ({"page": "0"}, list(range(1, 51))),
    ({"page": "2"}, list(range(101, 121))),
    ({"page": "3"}, []),
    ({"pageSize": "7", "page": "1"}, list(range(8, 15))),
    ({"where": "phone='600'"}, list(range(3, 121, 3))),
    ({"where": "phone='600'", "pageSize": "30", "page": "1"}, list(range(93, 121, 3))),
])
def test_lists_come_in_pages(many, params, ids):
    r = session_for(many).get(many.api_url + "/accounts", params=params)
    assert r.status_code == 200 and [a["id"] for a in r.json()] == ids


@pytest.mark.parametrize("params", [{"page": "-1"}, {"page": "uno"}, {"pageSize": "0"}])
def test_bad_page_answers_error_object(many, params):
    r = session_for(many).get(many.api_url + "/accounts", params=params)
    assert r.status_code == 400 and "message" in r.json()


def test_post_put_get_records(crm):
    s = session_for(crm)
    first = s.post(crm.api_url + "/accounts", data=json.dumps({"name": "NUEVA SL", "id": 5})).json()
    second = s.post(crm.api_url + "/accounts", data=json.dumps({"name": "OTRA SL"})).json()
    contact = s.post(crm.api_url + "/contacts", data=json.dumps({"firstName": "Ana"})).json()
    assert first == {"Message": "entity created", "id": 100}    # the real shape, not the record
    assert (second["id"], contact["id"]) == (101, 100)
    assert s.get(crm.api_url + "/accounts/100").json() == {"id": 100, "name": "NUEVA SL"}

    r = s.put(crm.api_url + "/accounts/100", data=json.dumps({"city": "MADRID", "Z_NIF": "B1"}))
    assert r.json() == {"Message": "entity updated"}
    stored = {"id": 100, "name": "NUEVA SL", "city": "MADRID", "Z_NIF": "B1"}
    assert s.get(crm.api_url + "/accounts/100").json() == stored == crm.records["accounts"][-2]

    for method, path, body in [("PUT", "/accounts/999", "{}"), ("PUT", "/accounts/None", "{}"),
                               ("GET", "/accounts/999", None), ("GET", "/contacts/0", None)]:
        r = s.request(method, crm.api_url + path, data=body)
        assert r.status_code == 404 and isinstance(r.json(), dict), path


@pytest.mark.parametrize("body", ["null", "[1, 2]", '"text"', "not json"])
def test_post_and_put_refuse_non_objects(crm, body):
    s = session_for(crm)
    before = len(crm.records["accounts"])
    for method, path in [("POST", "/accounts"), ("PUT", "/accounts/1")]:
        r = s.request(method, crm.api_url + path, data=body)
        assert r.status_code == 400 and isinstance(r.json(), dict)
    assert len(crm.records["accounts"]) == before and crm.records["accounts"][0]["name"] == "ACME SOLAR SL"


def test_extrafields_hooks_products(crm):
    s = session_for(crm)
    fields = s.get(crm.api_url + "/extrafields/accounts").json()
    assert [(f["description"], f["type"]) for f in fields] == [
        ("CodigoPostal", "integer"), ("FechaAlta", "date"), ("NIF", "string")]
    hook = {"action": "a", "entity": "e", "name": "n", "url": "u"}
    assert s.post(crm.api_url + "/hook", data=json.dumps(hook)).json()["id"] == 100
    assert s.get(crm.api_url + "/hooks").json()[-1] == dict(hook, id=100)
    assert s.post(crm.api_url + "/products", data=json.dumps({"model": "X1"})).json()["id"] == 100
    assert crm.records["products"] == [{"id": 100, "model": "X1"}]


def test_requests_recorded(crm):
    s = session_for(crm)
    s.get(crm.api_url + "/accounts", params={"where": "phone='1'"})
    s.post(crm.api_url + "/contacts", data='{"firstName": "\\u00d1"}')
    login, get, post = crm.requests
    assert (login.method, login.path, login.json()) == ("POST", "/api/v4/login", {"username": "k", "password": "s"})
    assert (get.method, get.path, get.query, get.body) == ("GET", "/api/v4/accounts", {"where": "phone='1'"}, "")
    assert get.headers["X-Session-Key"] == s.headers["X-Session-Key"]
    assert post.body == '{"firstName": "\\u00d1"}'


def test_reply_override(crm):
    s = session_for(crm)
    crm.reply_override = {"GET /api/v4/accounts": {"error": "x"}, "/api/v4/contacts": (200, b"")}
    assert s.get(crm.api_url + "/accounts").json() == {"error": "x"}
    assert s.get(crm.api_url + "/contacts").content == b""
    assert isinstance(s.get(crm.api_url + "/accounts").json(), list)        # used once
    crm.reply_override = lambda req: (500, "<html>") if req.method == "PUT" else None
    assert s.put(crm.api_url + "/accounts/1", data="{}").text == "<html>"
    assert s.get(crm.api_url + "/contacts").status_code == 200


def test_web_page_and_command_line(tmp_path):
    import subprocess
    proc = subprocess.Popen([sys.executable, "-m", "simulators.crm", "--port", "0", "--api-key", "K",
                             "--private-key", "S", "--seed", str(SEED), "--session-lifetime", "3600",
                             "--page-size", "2"],
                            cwd=ROOT, stdout=subprocess.PIPE, text=True)
    try:
        api = proc.stdout.readline().split()[-1]
        web = proc.stdout.readline().split()[-1]
        assert api.endswith("/api/v4") and web.endswith("/web/#/")
        token = requests.post(api + "/login", json={"username": "K", "password": "S"}).json()["token"]
        assert "Forcemanager" in requests.get(web + "accounts/1").text
        # Pages hold --page-size records unless the query names its own size.
        for params, count in [({}, 2), ({"page": "1"}, 2), ({"pageSize": "3"}, 3)]:
            listed = requests.get(api + "/accounts", params=params, headers={"X-Session-Key": token}).json()
            assert len(listed) == count, params
    finally:
        proc.terminate()
        proc.wait(10)


# -- the company directory ----------------------------------------------------

from bs4 import BeautifulSoup  # noqa: E402
from lxml import html as lxml_html  # noqa: E402

from simulators.directory import DirectoryServer  # noqa: E402


@pytest.fixture(scope="module")
def sample_directory():
    with DirectoryServer() as srv:
        yield srv


def profile_links(page_bytes):
    """(href, own text) of the anchors whose title holds "Ver perfil", in page order."""
    doc = lxml_html.fromstring(page_bytes)
    return [(a.get("href"), a.text) for a in doc.iter("a") if "Ver perfil" in (a.get("title") or "")]


def labelled_cells(page_bytes):
    """Label and value of each data cell, the label being the text right before the cell."""
    block = BeautifulSoup(page_bytes, "lxml").find("div", id="content-inner")
    if block is None:
        return None
    return [(cell.previous, cell.text) for cell in block.find_all(class_="td-datos-externos")]


@pytest.mark.parametrize("slug, names", [
    ("ACME-SOLAR", ["ACME SOLAR SL", "SOLAR LEVANTE SA"]),
    ("TALV-TECNOLOGIA", ["TALV TECNOLOGIA SL", "TALV, TECNOLOGIA", "TALV TECNOLOGIA Y SERVICIOS SA"]),
    ("CONSTRUCCIONES-PEÑA-ÁVILA", ["Construcciones Peña Ávila SL"]),
    ("NADA-QUE-VER", []),
])
def test_activity_pages(sample_directory, slug, names):
    r = requests.get(sample_directory.url + "/Actividad/%s/" % slug)
    assert r.status_code == 200
    links = profile_links(r.content)
    assert [text for _, text in links] == names
    doc = lxml_html.fromstring(r.content)
    assert len(list(doc.iter("a"))) > len(links)            # menu and other anchors around them
    for href, _ in links:
        assert href.startswith(sample_directory.url + "/") and href.endswith(".html")
        assert requests.get(href).status_code == 200


def test_every_labelled_company_page_pairs_as_written(sample_directory):
    for ident, company in sample_directory.companies.items():
        if "labels" in company:
            page = requests.get(sample_directory.company_url(ident)).content
            assert labelled_cells(page) == [tuple(pair) for pair in company["labels"]], ident


def test_odd_company_pages(sample_directory):
    def get(ident):
        return requests.get(sample_directory.company_url(ident))

    assert labelled_cells(get("SIN-BLOQUE-SL").content) is None
    labels = [label for label, _ in labelled_cells(get("ETIQUETA-REPETIDA-SL").content)]
    assert labels.count("Teléfono") == 2
    assert "Localidad" not in dict(labelled_cells(get("SIN-LOCALIDAD-SL").content))
    addresses = [dict(labelled_cells(get(i).content))["Domicilio Social"]
                 for i in ("ACME-SOLAR-SL", "TALV-TECNOLOGIA-SL", "TALV-TECNOLOGIA-Y-SERVICIOS-SA",
                           "DOMICILIO-CORTO-SL")]
    assert [a[:6] for a in addresses] == ["ESPAÑA", "España", "Andorr", "España"] and len(addresses[3]) <= 7

    moved = get("EMPRESA-REDIRIGIDA")
    assert moved.status_code == 200 and moved.url == sample_directory.company_url("EMPRESA-REDIRIGIDA-SL")
    assert moved.history[0].status_code == 302
    assert get("EMPRESA-AVERIADA").status_code == 500
    for path in ("/Actividad/NO-EXISTE/", "/Actividad//", "/Actividad/ACME-SOLAR", "/NO-EXISTE.html"):
        assert requests.get(sample_directory.url + path).status_code == 404, path


def test_own_data_set_and_request_record():
    data = {
        "activities": {"X": [{"name": "UNO SL", "page": "uno", "after": "<span>2</span>"},
                             {"name": "SIN HREF", "href": None},
                             {"html": '<a title="Ver perfil de RAW" href="/uno.html"><b>RAW</b></a>'}]},
        "companies": {"uno": {"labels": [["Localidad", "A & B"],
                                         '<li><span class="td-datos-externos">primero</span></li>',
                                         ["CIF", "B1# 2"]]}},
    }
    with DirectoryServer(data=data) as srv:
        page = requests.get(srv.url + "/Actividad/X/", headers={"X-Test": "1"}).content
        assert profile_links(page) == [(srv.company_url("uno"), "UNO SL"), (None, "SIN HREF"),
                                       ("/uno.html", None)]
        cells = labelled_cells(requests.get(srv.company_url("uno")).content)
        assert cells[0] == ("Localidad", "A & B")
        assert cells[1][0].name == "li" and cells[2] == ("CIF", "B1# 2")
        assert [(r.method, r.path) for r in srv.requests] == [("GET", "/Actividad/X/"), ("GET", "/uno.html")]
        assert srv.requests[0].headers["X-Test"] == "1"
