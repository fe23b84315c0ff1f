"""Local stand-ins for the outside services, served on loopback.

`simulators.crm` plays the Forcemanager REST v4 service and `simulators.directory`
the company directory. Both are real HTTP servers on 127.0.0.1, started on a
thread, that record every request they receive so that tests can check what the
system sent. This module holds what the two share: the server's life cycle
(start, stop, context manager), the request record and the reading of a
server's data set.
"""

import copy
import json
import threading
import urllib.parse
from dataclasses import dataclass
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

__all__ = ["RecordedRequest", "Reply", "LoopbackServer", "load_data"]


def load_data(data, default=None):
    """A server's data set: a copy of the dict given, or the JSON file at that path;
    `default` (or an empty data set) when none is given."""
    if data is None:
        data = {} if default is None else default
    if isinstance(data, dict):
        return copy.deepcopy(data)
    with open(data, encoding="utf-8") as fh:
        return json.load(fh)


@dataclass
class RecordedRequest:
    """One request as the server received it."""

    method: str
    path: str          # without the query, percent-escapes resolved
    query: dict        # name -> value (the last one when a name repeats)
    headers: dict      # name -> value, names as the client wrote them
    body: str          # the raw body, decoded as UTF-8

    def json(self):
        return json.loads(self.body)


@dataclass
class Reply:
    """What the server answers: a status, a body and extra headers."""

    status: int
    body: bytes = b""
    content_type: str = "application/json; charset=utf-8"
    headers: tuple = ()

    @classmethod
    def json(cls, status, value):
        return cls(status, json.dumps(value).encode("utf-8"))

    @classmethod
    def html(cls, status, text):
        return cls(status, text.encode("utf-8"), "text/html; charset=utf-8")


class _Handler(BaseHTTPRequestHandler):
    # HTTP/1.0: one request per connection, so that nothing lingers after stop().

    def _serve(self):
        self.server.owner._serve(self)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = _serve

    def log_message(self, format, *args):
        # Tests read srv.requests; the console stays quiet.
        pass


class LoopbackServer:
    """A threaded HTTP server on 127.0.0.1; subclasses answer in `respond`."""

    def __init__(self, host="127.0.0.1", port=0):
        self._address = (host, port)
        self._httpd = None
        self._thread = None
        self._lock = threading.Lock()
        self.requests = []

    # -- life cycle -------------------------------------------------------
    def start(self):
        if self._httpd is not None:
            return self
        self._httpd = ThreadingHTTPServer(self._address, _Handler)
        self._httpd.daemon_threads = True
        self._httpd.owner = self
        self._thread = threading.Thread(
            target=self._httpd.serve_forever, args=(0.05,), name=type(self).__name__,
            daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._httpd is None:
            return
        self._httpd.shutdown()
        self._httpd.server_close()
        self._thread.join()
        self._httpd = self._thread = None

    def serve_until_interrupted(self):
        try:
            self._thread.join()
        except KeyboardInterrupt:
            pass
        finally:
            self.stop()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    @property
    def port(self):
        if self._httpd is None:
            raise RuntimeError("server not started")
        return self._httpd.server_address[1]

    @property
    def url(self):
        return "http://127.0.0.1:%d" % self.port

    # -- serving ----------------------------------------------------------
    def respond(self, request):
        """Answer one recorded request with a Reply."""
        raise NotImplementedError

    def _serve(self, handler):
        length = int(handler.headers.get("Content-Length") or 0)
        raw = handler.rfile.read(length) if length > 0 else b""
        split = urllib.parse.urlsplit(handler.path)
        query = dict(urllib.parse.parse_qsl(split.query, keep_blank_values=True))
        request = RecordedRequest(
            method=handler.command,
            path=urllib.parse.unquote(split.path),
            query=query,
            headers=dict(handler.headers.items()),
            body=raw.decode("utf-8", errors="replace"),
        )
        with self._lock:
            self.requests.append(request)
        try:
            reply = self.respond(request)
        except Exception as exc:  # a fault of the simulator shows as a 500, not a hang
            reply = Reply.json(500, {"code": 500, "message": "simulator error: %r" % exc})
        handler.send_response(reply.status)
        handler.send_header("Content-Type", reply.content_type)
        handler.send_header("Content-Length", str(len(reply.body)))
        for name, value in reply.headers:
            handler.send_header(name, value)
        handler.end_headers()
        if handler.command != "HEAD":
            handler.wfile.write(reply.body)
