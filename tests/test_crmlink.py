"""The CRM client against the local Forcemanager service."""

import builtins
import configparser
import json
import os
import pathlib

import pytest

from conftest import CRM_KEY, CRM_SECRET, protect, write_config

import crmlink


def credentials(key=CRM_KEY, secret=CRM_SECRET, extra=""):
    write_config("[api]\napi_key = %s\nprivate_key = %s\n%s" % (key, secret, extra))


@pytest.fixture
def client(crm):
    credentials()
    made = crmlink.apicrmforce()
    crm.requests.clear()
    return made


def test_module_contents_in_load_order():
    names = [n for n in vars(crmlink) if not n.startswith("__")]
    assert names == ["requests", "json", "configparser", "sg", "sys", "conf", "apicrmforce"]
    methods = [n for n in vars(crmlink.apicrmforce) if not n.startswith("__") or n == "__init__"]
    assert methods == ["__init__", "login", "request", "ListWebHooks", "CreateWebHook", "Lista",
                       "info", "update", "nuevo", "CreateProduct", "filtro", "listalibres"]
    assert crmlink.apicrmforce.__bases__ == (object,)


@pytest.mark.parametrize("method, signature", [
    ("login", "(self: object, username: object = None, password: object = None)"),
    ("request", "(self: object, entity: object, method: object, entityId: object = None, "
                "params: object = None, data: object = None)"),
    ("Lista", "(self: object, cual: object = None, page: object = None, where: object = None, "
              "order: object = None)"),
    ("update", "(self: object, cual: object = None, account_id: object = None, data: object = None)"),
    ("CreateWebHook", "(self: object, action: object, entity: object, name: object, url: object, "
                      "**kwargs)"),
    ("listalibres", "(self: object, resource: object)"),
    ("info", "(self: object, cual: object = None, id: object = None)"),
    ("nuevo", "(self: object, cual: object = None, data: object = None)"),
    ("ListWebHooks", "(self: object, page: object = None)"),
    ("CreateProduct", "(self: object, model: object, **kwargs)"),
    ("filtro", "(self: object, ntlf: object)"),
])
def test_keyword_names_and_defaults(method, signature):
    assert getattr(crmlink.apicrmforce, method).__doc__.startswith(method + signature)


def test_construction_logs_in_with_three_headers(crm):
    credentials()
    client = crmlink.apicrmforce()
    login = crm.requests[0]
    assert (login.method, login.path) == ("POST", "/api/v4/login")
    assert login.body == json.dumps({"username": CRM_KEY, "password": CRM_SECRET})
    assert "X-Session-Key" not in login.headers
    assert list(client.headers) == ["Accept", "Content-Type", "X-Session-Key"]
    assert client.headers["X-Session-Key"] == client.fm_token in crm.tokens
    assert client.logged_in is True and client.estado is True
    assert client.base_url == crm.api_url and client.web == crm.web_url
    assert client.listabbdd == "\n" + " " * 14 + ("accounts, activities, calendar, contacts, "
                                                   "opportunities, products, rates, salesorders, users") + "\n" + " " * 14
    assert len(client.listabbdd) == 122
    assert list(vars(client)) == ["variable", "headers", "fm_token", "base_url", "logged_in",
                                  "estado", "web", "listabbdd"]


def test_protected_secret_is_turned_back(crm):
    credentials(secret=protect(CRM_SECRET))
    assert "secreto" not in pathlib.Path("config.ini").read_text()
    client = crmlink.apicrmforce()
    assert client.variable.cvariables == {"api_key": CRM_KEY, "private_key": CRM_SECRET}
    assert client.logged_in


@pytest.mark.parametrize("stored", [
    pytest.param(lambda: protect(CRM_SECRET), id="another-user"),
    pytest.param(lambda: protect(CRM_SECRET)[:-6] + "AAAAAA", id="damaged"),
    pytest.param(lambda: "vzsecret1:***", id="not-base64"),
])
def test_unreadable_protected_secret_reads_as_empty(crm, gui, monkeypatch, tmp_path, capfd, stored):
    value = stored()
    # Another user has another key file.
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "someone-else"))
    credentials(secret=value)
    assert crmlink.conf().cvariables["private_key"] == ""
    with pytest.raises(SystemExit):
        crmlink.apicrmforce()
    assert [p.kind for p in gui.popups] == ["popup_error"]
    assert crm.requests == []
    out, err = capfd.readouterr()
    assert CRM_SECRET not in out + err


@pytest.mark.parametrize("config", [
    None,
    "[api]\napi_key = clave\nprivate_key = \n",
    "[api]\napi_key = \nprivate_key = secreto\n",
    "[windows]\nidioma = es\n",
])
def test_empty_credentials_show_the_popup_and_exit(crm, gui, config):
    if config is not None:
        write_config(config)
    with pytest.raises(SystemExit) as stop:
        crmlink.apicrmforce()
    assert stop.value.code is None
    (popup,) = gui.popups
    assert (popup.kind, popup.args) == ("popup_error", ("ERROR", "Necesito los datos API para seguir "))
    assert crm.requests == []


@pytest.mark.parametrize("translate, shown", [
    (lambda text: "<" + text + ">", ("<ERROR>", "<Necesito los datos API para seguir >")),
    ("no callable", ("ERROR", "Necesito los datos API para seguir ")),
])
def test_error_popup_texts_pass_through_the_translation(crm, gui, translate, shown):
    builtins._ = translate  # the workdir fixture puts the old one back
    with pytest.raises(SystemExit):
        crmlink.apicrmforce()
    (popup,) = gui.popups
    assert popup.args == shown


def test_unwritable_file_fails_before_the_credentials_are_read(crm):
    os.mkdir("config.ini")
    with pytest.raises(IsADirectoryError):
        crmlink.apicrmforce()
    assert crm.requests == []


def test_missing_file_is_created_with_empty_credentials():
    reader = crmlink.conf()
    assert reader.cvariables == {"api_key": "", "private_key": ""}
    assert pathlib.Path("config.ini").read_text() == "[api]\napi_key = \nprivate_key = \n\n"


def test_file_without_api_gets_it_and_keeps_the_rest():
    write_config("[windows]\n# a comment\nidioma   =   fr\n")
    crmlink.conf()
    assert pathlib.Path("config.ini").read_text() == (
        "[windows]\nidioma = fr\n\n[api]\napi_key = \nprivate_key = \n\n")


def test_every_construction_rewrites_the_file():
    write_config("; kept nowhere\n[api]\nAPI_KEY=k\nprivate_key=s\n[otra]\nx=Razón Social\n")
    for _ in range(2):
        assert crmlink.conf().cvariables == {"api_key": "k", "private_key": "s"}
        assert pathlib.Path("config.ini").read_text(encoding="utf-8") == (
            "[api]\napi_key = k\nprivate_key = s\n\n[otra]\nx = Razón Social\n\n")


def test_lone_percent_fails_with_interpolation_error():
    credentials(secret="abc%def")
    with pytest.raises(configparser.InterpolationSyntaxError):
        crmlink.conf()


def test_section_without_option_fails_after_rewrite():
    write_config("[api]\napi_key = k\n")
    with pytest.raises(KeyError):
        crmlink.conf()
    assert pathlib.Path("config.ini").read_text() == "[api]\napi_key = k\n\n"


def test_unparsable_file_is_not_rewritten():
    write_config("sin seccion = 1\n[api]\n")
    with pytest.raises(configparser.MissingSectionHeaderError):
        crmlink.conf()
    assert pathlib.Path("config.ini").read_text() == "sin seccion = 1\n[api]\n"


def test_login_without_token_fails_and_keeps_state(client, crm):
    before = (client.fm_token, dict(client.headers))
    with pytest.raises(KeyError, match="token"):
        client.login("otra-clave", "otro-secreto")
    assert (client.fm_token, client.headers) == before


def test_login_falls_back_to_stored_secret(client, crm):
    assert client.login(CRM_KEY, "") is True
    assert json.loads(crm.requests[-1].body) == {"username": CRM_KEY, "password": CRM_SECRET}


def test_constructor_without_token_fails(crm):
    credentials(secret="wrong")
    with pytest.raises(KeyError, match="token"):
        crmlink.apicrmforce()


@pytest.mark.parametrize("call, method, path, query, body", [
    (lambda c: c.Lista("accounts"), "GET", "/api/v4/accounts", {}, ""),
    (lambda c: c.Lista("accounts", page=3, order="name"), "GET", "/api/v4/accounts", {}, ""),
    (lambda c: c.Lista("contacts", where="phone1='1'"), "GET", "/api/v4/contacts",
     {"where": "phone1='1'"}, ""),
    (lambda c: c.info("accounts"), "GET", "/api/v4/accounts", {}, ""),
    (lambda c: c.info("accounts", 7), "GET", "/api/v4/accounts/7", {}, ""),
    (lambda c: c.update("accounts", data={"name": "Ñ"}), "PUT", "/api/v4/accounts/None", {},
     '{"name": "\\u00d1"}'),
    (lambda c: c.update("accounts", account_id=7, data={"a": 1}), "PUT", "/api/v4/accounts/7", {},
     '{"a": 1}'),
    (lambda c: c.nuevo("accounts", {"name": "X", "n": [1, 2]}), "POST", "/api/v4/accounts", {},
     '{"name": "X", "n": [1, 2]}'),
    (lambda c: c.nuevo(), "POST", "/api/v4/None", {}, "null"),
    (lambda c: c.request("accounts", "post"), "POST", "/api/v4/accounts", {}, "null"),
    (lambda c: c.request("accounts", "GET", 7), "GET", "/api/v4/accounts/7", {}, ""),
    (lambda c: c.listalibres("accounts"), "GET", "/api/v4/extrafields/accounts", {}, ""),
    (lambda c: c.ListWebHooks(page=2), "GET", "/api/v4/hooks", {}, ""),
    (lambda c: c.CreateWebHook("create", "accounts", "alta", "http://h/x", secreto=1, b=2),
     "POST", "/api/v4/hook", {},
     '{"action": "create", "entity": "accounts", "name": "alta", "url": "http://h/x", '
     '"secreto": 1, "b": 2}'),
    (lambda c: c.CreateProduct("M1", price=3.5), "POST", "/api/v4/products", {},
     '{"model": "M1", "price": 3.5}'),
])
def test_each_operation_sends_one_request(client, crm, call, method, path, query, body):
    call(client)
    (sent,) = crm.requests
    assert (sent.method, sent.path, sent.query, sent.body) == (method, path, query, body)
    assert sent.headers["X-Session-Key"] == client.fm_token
    assert sent.headers["Accept"] == "*/*" and sent.headers["Content-Type"] == "application/json"


def test_replies_come_back_decoded_even_errors(client, crm):
    made = client.nuevo("accounts", {"name": "Nueva"})
    assert made == {"Message": "entity created", "id": made["id"]} and isinstance(made["id"], int)
    assert client.info("accounts", made["id"]) == {"id": made["id"], "name": "Nueva"}
    error = client.info("accounts", 999999)
    assert isinstance(error, dict) and "id" not in error
    assert client.update("accounts", account_id=made["id"], data={"city": "LEÓN"}) == {"Message": "entity updated"}
    assert client.info("accounts", made["id"])["city"] == "LEÓN"


def test_nuevo_prints_one_empty_line(client, capsys):
    client.nuevo("accounts", {"name": "X"})
    client.nuevo("accounts", None)  # an error object decodes too
    assert capsys.readouterr().out == "\n\n"


def test_lista_keeps_records_with_a_true_id_and_adds_web_url(crm_factory, capsys):
    seed = {"accounts": [{"id": 5, "n": "a"}, {"id": 0}, {"id": ""}, {"id": None}, {"n": "no id"},
                         {"id": "x7", "n": "b"}]}
    server = crm_factory(seed)
    credentials()
    found = crmlink.apicrmforce().Lista("accounts")
    assert found == [{"id": 5, "n": "a", "web_url": server.web_url + "accounts/5"},
                     {"id": "x7", "n": "b", "web_url": server.web_url + "accounts/x7"}]
    assert capsys.readouterr().out == ""


def test_lista_with_a_filter_and_a_protected_secret(crm_factory):
    server = crm_factory({"accounts": [{"id": 1, "phone": "600111222"}, {"id": 2, "phone": "699"},
                                       {"id": 3, "phone": "600111222"}]})
    credentials(secret=protect(CRM_SECRET))
    client = crmlink.apicrmforce()
    found = client.Lista("accounts", where="phone='600111222'")
    assert found == [{"id": 1, "phone": "600111222", "web_url": server.web_url + "accounts/1"},
                     {"id": 3, "phone": "600111222", "web_url": server.web_url + "accounts/3"}]
    # The entity exactly as given goes into the page address; a non-text one fails there.
    server.reply_override = {"GET /api/v4/Cuentas": [{"id": 1}], "GET /api/v4/5": [{"id": 1}]}
    assert client.Lista("Cuentas") == [{"id": 1, "web_url": server.web_url + "Cuentas/1"}]
    with pytest.raises(TypeError):
        client.Lista(5)


@pytest.mark.parametrize("call, result", [
    (lambda c: c.Lista(), []),
    (lambda c: c.info(), None),
    (lambda c: c.update(data={"a": 1}), None),
])
def test_no_entity_prints_the_hint_and_sends_nothing(client, crm, capsys, call, result):
    assert call(client) == result
    assert capsys.readouterr().out == client.listabbdd + "\n"
    assert crm.requests == []


@pytest.mark.parametrize("reply", [{"code": 400, "message": "bad filter"}, "texto", 3])
def test_lista_on_a_reply_that_is_not_a_list_ends_the_process(client, crm, capsys, reply):
    crm.reply_override = {"GET /api/v4/accounts": reply}
    with pytest.raises(SystemExit) as stop:
        client.Lista("accounts", where="phone='1'")
    assert stop.value.code is None
    assert capsys.readouterr().out == "Error en el Query\n"


def test_unreadable_filter_ends_the_process(client, crm, capsys):
    with pytest.raises(SystemExit):
        client.Lista("accounts", where="phone = 'sin cerrar")
    assert capsys.readouterr().out == "Error en el Query\n"


def test_lista_on_items_that_are_not_objects(client, crm):
    crm.reply_override = {"GET /api/v4/accounts": [1, 2]}
    with pytest.raises(AttributeError):
        client.Lista("accounts")


def test_unknown_method_sends_nothing(client, crm):
    with pytest.raises(ValueError):
        client.request("accounts", "delete")
    with pytest.raises(AttributeError):
        client.request("accounts", 5)
    assert crm.requests == []


def test_reply_that_is_not_json_raises(client, crm, capsys):
    crm.reply_override = {"POST /api/v4/accounts": (200, "")}
    with pytest.raises(ValueError):
        client.nuevo("accounts", {"a": 1})
    # nuevo's empty line follows only a reply that decoded.
    assert capsys.readouterr().out == ""


def test_filtro_does_nothing(client, crm):
    assert client.filtro("600") is None
    assert crm.requests == []


def test_request_logs_in_first_when_not_logged_in(client, crm):
    client.logged_in = False
    client.Lista("contacts")
    assert [r.path for r in crm.requests] == ["/api/v4/login", "/api/v4/contacts"]


EXPIRED = (401, '{"code": "2", "error": "expired token."}')


@pytest.fixture
def known(crm_factory):
    """A client of a CRM that knows one account with the phone 600."""
    server = crm_factory({"accounts": [{"id": 1, "phone": "600"}, {"id": 2, "phone": "700"}]})
    credentials()
    made = crmlink.apicrmforce()
    server.requests.clear()
    return made, server


def test_an_expired_session_is_renewed_once_and_the_lookup_repeated(known):
    client, crm = known
    assert [a["id"] for a in client.Lista("accounts", where="phone='600'")] == [1]
    old = client.fm_token
    crm.expire_sessions()
    assert [a["id"] for a in client.Lista("accounts", where="phone='600'")] == [1]
    assert [(r.method, r.path) for r in crm.requests] == [("GET", "/api/v4/accounts"), ("GET", "/api/v4/accounts"),
                                                         ("POST", "/api/v4/login"), ("GET", "/api/v4/accounts")]
    assert crm.requests[-1].query == {"where": "phone='600'"}
    assert client.fm_token != old and crm.requests[-1].headers["X-Session-Key"] == client.fm_token
    assert list(client.headers) == ["Accept", "Content-Type", "X-Session-Key"]


def test_a_record_sent_on_an_expired_session_is_stored_once(known):
    client, crm = known
    crm.expire_sessions()
    made = client.nuevo("accounts", {"name": "Nueva"})
    assert [r["name"] for r in crm.records["accounts"] if "name" in r] == ["Nueva"]
    assert made["id"] == crm.records["accounts"][-1]["id"]


@pytest.mark.parametrize("answers, logins, failure, out", [
    pytest.param([EXPIRED, EXPIRED], 1, SystemExit, "Error en el Query\n", id="refused-twice"),
    pytest.param([(401, '{"code": 401, "message": "invalid or missing session key"}')], 0, SystemExit,
                 "Error en el Query\n", id="other-refusal"),
    pytest.param([(401, "<html>no</html>")], 0, ValueError, "", id="not-json"),
])
def test_other_refusals_go_on_as_before(known, capsys, answers, logins, failure, out):
    client, crm = known
    crm.reply_override = lambda request: answers.pop(0) if answers and request.path.endswith("/accounts") else None
    with pytest.raises(failure):
        client.Lista("accounts", where="phone='600'")
    assert len([r for r in crm.requests if r.path.endswith("/login")]) == logins
    assert capsys.readouterr().out == out


def test_a_refused_new_log_in_propagates(known):
    client, crm = known
    crm.expire_sessions()
    crm.private_key = "changed"
    with pytest.raises(KeyError, match="token"):
        client.Lista("accounts", where="phone='600'")
