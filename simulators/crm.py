"""A local Forcemanager REST v4 service for tests and the demo.

    from simulators.crm import CrmServer
    with CrmServer(api_key="k", private_key="s", seed=...) as srv:
        srv.api_url     # http://127.0.0.1:PORT/api/v4
        srv.web_url     # http://127.0.0.1:PORT/web/#/
        srv.requests    # every request received (simulators.RecordedRequest)
        srv.records     # entity -> list of records, live

Everything lives under /api/v4:

    POST /login                {"username": key, "password": secret} -> {"token": ...}
    GET  /<entity>[?where=..]  one page of the records that `where` lets through
    GET  /<entity>/<id>        one record
    POST /<entity>             store the body object with a new integer id
                               -> {"Message": "entity created", "id": N}
    PUT  /<entity>/<id>        merge the body object into the record
                               -> {"Message": "entity updated"}
    GET  /extrafields/<entity> free-field descriptors of an entity
    GET  /hooks, POST /hook    web hooks (the list is plural, the creation singular)

Every path but /login wants the header X-Session-Key holding a token that
/login issued. Errors are answered with a JSON object {"code": .., "message": ..}
and the HTTP status, as the real service does.

Sessions: with `session_lifetime` (seconds) a token stops working that long
after its log-in, and `expire_sessions()` ends every session issued so far. A
request with an ended session is answered 401 {"code": "2", "error": "expired
token."}, the answer on which the real service's clients log in again.

Pages: a list holds at most `pageSize` records (`page_size`, 50 as the real
service, unless the query asks for another number), page `page` of the matches
counted from 0; past the last page the list is empty.

The `where` filter language: comparisons  field='literal'  joined by OR (any
case), blanks allowed around everything; inside a literal '' stands for one
quote. A literal is compared with the text form of the record's field. A filter
that does not follow this form is answered with 400.

Seed: a dict or the path of a JSON file
    {"accounts": [...], "contacts": [...], "hooks": [...], "products": [...],
     "extrafields": {"accounts": [{"id": 1, "description": "NIF", "type": "string"}]}}
Seed records are served exactly as given, also with ids that are 0, "", null or
missing. New ids count up per entity from 100 (or past the largest seeded one).

`reply_override` forces replies, for the odd answers a client must survive:
  - a dict {"GET /api/v4/accounts": reply} (or keyed by the path alone); each
    entry answers one matching request and is then dropped;
  - a callable f(request) giving a reply, or None to answer as usual.
A reply is a simulators.Reply, a (status, body) pair whose body (bytes or str)
is sent as it stands, or any other value, sent as JSON with status 200.

Command line:
    /usr/bin/python3 -m simulators.crm --port 8765 --api-key K --private-key S \
        --seed simulators/data/crm_seed.json [--page-size N]
"""

import argparse
import json
import re
import secrets
import threading
import time

from simulators import LoopbackServer, Reply, load_data

API_PREFIX = "/api/v4"

# The entities the service knows without a seed (the client's hint lists them).
DEFAULT_ENTITIES = ("accounts", "activities", "calendar", "contacts", "opportunities",
                    "products", "rates", "salesorders", "users", "hooks")
FIRST_ID = 100
PAGE_SIZE = 50
EXPIRED = {"code": "2", "error": "expired token."}

WEB_PAGE = """<!DOCTYPE html>
<html lang="es"><head><meta charset="utf-8"><title>Forcemanager (local)</title></head>
<body style="font-family: sans-serif">
<h1>Forcemanager &mdash; servicio local</h1>
<p>Ficha: <code id="ficha"></code></p>
<script>document.getElementById("ficha").textContent = location.hash.replace(/^#\\/?/, "");</script>
</body></html>
"""


class WhereError(ValueError):
    """A `where` filter that does not follow the filter language."""


_FIELD = re.compile(r"[A-Za-z_][A-Za-z0-9_.]*")
_LITERAL = re.compile(r"'((?:[^']|'')*)'")
_OR = re.compile(r"or(?![A-Za-z0-9_.])", re.IGNORECASE)
_BLANKS = re.compile(r"\s*")


def parse_where(text):
    """Read a filter into its list of (field, literal) comparisons, any of which may hold."""
    comparisons = []
    pos = _BLANKS.match(text).end()
    while True:
        field = _FIELD.match(text, pos)
        if not field:
            raise WhereError("field name expected at %d" % pos)
        pos = _BLANKS.match(text, field.end()).end()
        if not text.startswith("=", pos):
            raise WhereError("'=' expected at %d" % pos)
        pos = _BLANKS.match(text, pos + 1).end()
        literal = _LITERAL.match(text, pos)
        if not literal:
            raise WhereError("quoted literal expected at %d" % pos)
        comparisons.append((field.group(), literal.group(1).replace("''", "'")))
        pos = _BLANKS.match(text, literal.end()).end()
        if pos == len(text):
            return comparisons
        keyword = _OR.match(text, pos)
        if not keyword:
            raise WhereError("OR expected at %d" % pos)
        pos = _BLANKS.match(text, keyword.end()).end()


def _text_of(value):
    if isinstance(value, str):
        return value
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return str(value)
    return None


def matches(record, comparisons):
    return any(_text_of(record.get(field)) == literal for field, literal in comparisons)


def _error(status, message):
    return Reply.json(status, {"code": status, "message": message})


class CrmServer(LoopbackServer):
    """The local CRM service; not started until `start()` (or `with`)."""

    def __init__(self, api_key="k", private_key="s", seed=None, host="127.0.0.1", port=0,
                 session_lifetime=None, page_size=PAGE_SIZE):
        super().__init__(host, port)
        self.page_size = page_size
        self.api_key = api_key
        self.private_key = private_key
        self.session_lifetime = session_lifetime
        self.tokens = set()
        self._ends = {}  # token -> the monotonic time its session ends (None: never)
        self.reply_override = None
        data = load_data(seed)
        self.extrafields = data.pop("extrafields", {})
        self.records = {name: [] for name in DEFAULT_ENTITIES}
        self.records.update(data)
        self._data_lock = threading.RLock()
        self._next_id = {name: self._first_free_id(rows) for name, rows in self.records.items()}

    @staticmethod
    def _first_free_id(rows):
        ids = [r.get("id") for r in rows if isinstance(r, dict)]
        ints = [i for i in ids if isinstance(i, int) and not isinstance(i, bool)]
        return max([FIRST_ID - 1] + ints) + 1

    @property
    def api_url(self):
        return self.url + API_PREFIX

    @property
    def web_url(self):
        return self.url + "/web/#/"

    # -- dispatch ---------------------------------------------------------
    def respond(self, request):
        forced = self._forced_reply(request)
        if forced is not None:
            return forced
        path = request.path
        if path == "/web" or path.startswith("/web/"):
            return Reply.html(200, WEB_PAGE)
        if not path.startswith(API_PREFIX + "/"):
            return _error(404, "not found")
        parts = path[len(API_PREFIX) + 1:].rstrip("/").split("/")
        method = request.method
        if parts == ["login"]:
            return self._login(request) if method == "POST" else _error(405, "method not allowed")
        token = request.headers.get("X-Session-Key")
        if token not in self.tokens:
            return _error(401, "invalid or missing session key")
        if self._ended(token):
            return Reply.json(401, EXPIRED)
        if parts[0] == "extrafields":
            return self._extrafields(method, parts)
        entity = "hooks" if parts[0] == "hook" and method == "POST" else parts[0]
        with self._data_lock:
            if entity not in self.records:
                return _error(404, "unknown entity %r" % parts[0])
            if len(parts) == 1 and method == "GET":
                return self._list(entity, request.query)
            if len(parts) == 1 and method == "POST":
                return self._create(entity, request.body)
            if len(parts) == 2 and method in ("GET", "PUT"):
                record = self._find(entity, parts[1])
                if record is None:
                    return _error(404, "no %s with id %s" % (entity, parts[1]))
                if method == "GET":
                    return Reply.json(200, record)
                return self._change(record, request.body)
        return _error(405, "method not allowed")

    def _forced_reply(self, request):
        override = self.reply_override
        if override is None:
            return None
        if callable(override):
            reply = override(request)
        else:
            with self._data_lock:
                key = request.method + " " + request.path
                if key not in override:
                    key = request.path
                if key not in override:
                    return None
                reply = override.pop(key)
        if reply is None or isinstance(reply, Reply):
            return reply
        if isinstance(reply, tuple):
            status, body = reply
            return Reply(status, body.encode("utf-8") if isinstance(body, str) else body)
        return Reply.json(200, reply)

    # -- operations -------------------------------------------------------
    def _login(self, request):
        body = _object_body(request.body)
        if isinstance(body, Reply):
            return body
        if body.get("username") != self.api_key or body.get("password") != self.private_key:
            return _error(401, "invalid credentials")
        token = secrets.token_hex(16)
        with self._data_lock:
            self.tokens.add(token)
            lifetime = self.session_lifetime
            self._ends[token] = None if lifetime is None else time.monotonic() + lifetime
        return Reply.json(200, {"token": token})

    def expire_sessions(self):
        """Ends every session issued so far, as the real service does after a while."""
        with self._data_lock:
            self._ends = dict.fromkeys(self._ends, float("-inf"))

    def _ended(self, token):
        with self._data_lock:
            end = self._ends.get(token)
        return end is not None and time.monotonic() >= end

    def _list(self, entity, query):
        try:
            page, size = (int(query.get(name, default)) for name, default in (("page", 0), ("pageSize", self.page_size)))
        except ValueError:
            return _error(400, "page and pageSize must be whole numbers")
        if page < 0 or size < 1:
            return _error(400, "page counts from 0 and pageSize from 1")
        rows = self.records[entity]
        if "where" in query:
            try:
                comparisons = parse_where(query["where"])
            except WhereError as exc:
                return _error(400, "invalid where filter: %s" % exc)
            rows = [r for r in rows if isinstance(r, dict) and matches(r, comparisons)]
        return Reply.json(200, rows[page * size:(page + 1) * size])

    def _find(self, entity, ident):
        for record in self.records[entity]:
            if isinstance(record, dict) and _text_of(record.get("id")) == ident and ident:
                return record
        return None

    def _create(self, entity, raw):
        body = _object_body(raw)
        if isinstance(body, Reply):
            return body
        record = {"id": self._next_id[entity]}
        record.update((k, v) for k, v in body.items() if k != "id")
        self._next_id[entity] += 1
        self.records[entity].append(record)
        return Reply.json(200, {"Message": "entity created", "id": record["id"]})

    def _change(self, record, raw):
        body = _object_body(raw)
        if isinstance(body, Reply):
            return body
        record.update((k, v) for k, v in body.items() if k != "id")
        return Reply.json(200, {"Message": "entity updated"})

    def _extrafields(self, method, parts):
        if method != "GET":
            return _error(405, "method not allowed")
        if len(parts) != 2:
            return _error(404, "entity expected after extrafields")
        return Reply.json(200, self.extrafields.get(parts[1], []))


def _object_body(raw):
    """The request body as a JSON object, or the 400 reply that refuses it."""
    try:
        body = json.loads(raw)
    except ValueError:
        return _error(400, "body is not JSON")
    if not isinstance(body, dict):
        return _error(400, "body must be a JSON object")
    return body


def main(argv=None):
    parser = argparse.ArgumentParser(description="Local Forcemanager REST v4 service.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--api-key", required=True)
    parser.add_argument("--private-key", required=True)
    parser.add_argument("--seed", help="JSON file of records to serve")
    parser.add_argument("--session-lifetime", type=float, help="seconds a session lasts (default: for ever)")
    parser.add_argument("--page-size", type=int, default=PAGE_SIZE,
                        help="records a list page holds when the query names no pageSize (default: %(default)s)")
    args = parser.parse_args(argv)
    srv = CrmServer(api_key=args.api_key, private_key=args.private_key, seed=args.seed,
                    port=args.port, session_lifetime=args.session_lifetime, page_size=args.page_size).start()
    print("api:", srv.api_url, flush=True)
    print("web:", srv.web_url, flush=True)
    srv.serve_until_interrupted()


if __name__ == "__main__":
    main()
