"""A local company directory for tests and the demo, with a data set of our own.

    from simulators.directory import DirectoryServer
    with DirectoryServer() as srv:          # or DirectoryServer(data=dict_or_path)
        srv.url                             # http://127.0.0.1:PORT
        srv.company_url("ACME-SOLAR-SL")    # http://127.0.0.1:PORT/ACME-SOLAR-SL.html
        srv.requests                        # every request received; each also has
                                            # .raw_path, the path as the client sent it

Pages:
    /Actividad/<SLUG>/   the activity page of a slug: one profile anchor per entry,
                         among menu and footer anchors that are not profiles
    /<ID>.html           a company page
Anything else answers 404. Pages are found by the raw path's segments, each
unescaped on its own, so "/Actividad/A%2FB/" is the activity page of "A/B".

Data format (JSON file or dict; the built-in set is data/directory.json):

    {"activities": {
        "SLUG": [                                   # one activity page
            {"name": "ACME SOLAR SL",               # the anchor's own text
             "page": "ACME-SOLAR-SL",               # href = company_url(page)
             "href": "http://...",                  # or a raw href instead (null: no href)
             "title": "Ver perfil de ...",          # default "Ver perfil de <name>"; null: no title
             "after": "<span>MADRID</span>"},       # raw HTML inside the anchor, after the name
            {"html": "<a href='/x.html'>raw</a>"},  # a raw entry, written as it stands
        ],
        "OTHER": {"html": "<html>...</html>"}},     # a raw activity page
     "companies": {
        "ACME-SOLAR-SL": {"name": "ACME SOLAR SL",  # page heading (optional)
                          "labels": [["Localidad", "MADRID"],   # label, value
                                     "<li>raw HTML</li>"]},     # or raw HTML in the block
        "RAW": {"html": "<html>...</html>"},        # a raw company page
        "LATIN": {"html": "...", "encoding": "latin-1",         # a raw page sent in that
                  "content_type": "text/html; charset=utf-8"},  # encoding, with that header
        "MOVED": {"redirect": "ACME-SOLAR-SL"},     # 302 to that company page
        "BROKEN": {"status": 500}}}                 # answers that status

A labelled pair is written inside <div id="content-inner"> as
    <li><span class="lbl">LABEL</span><span class="td-datos-externos">VALUE</span></li>
so the label is the last text before each value cell. Names, labels and values
are HTML-escaped; the raw forms are written as they stand. Raw pages (activity
or company) are sent in UTF-8 with "text/html; charset=utf-8" unless they give
their own "encoding" (any byte can be written with "latin-1") and "content_type".

Command line:  /usr/bin/python3 -m simulators.directory --port 8766
"""

import argparse
import html
import os
import threading
import urllib.parse

from simulators import LoopbackServer, Reply, load_data

SAMPLE_DATA = os.path.join(os.path.dirname(__file__), "data", "directory.json")

_HEAD = """<!DOCTYPE html>
<html lang="es"><head><meta charset="utf-8"><title>{title} - Directorio de empresas (local)</title></head>
<body>
<div id="cabecera"><a href="/">Inicio</a> | <a href="/Actividad/" title="Actividades">Actividades</a>
 | <a href="/aviso-legal.html" title="Aviso legal">Aviso legal</a></div>
<h1>{title}</h1>
"""
_FOOT = """<div id="pie"><a href="/">Directorio de empresas (local)</a>
 <a href="/contacto.html" title="Contacto">Contacto</a></div>
</body></html>
"""


def _esc(text):
    return html.escape(str(text), quote=True)


class DirectoryServer(LoopbackServer):
    """The local company directory; not started until `start()` (or `with`)."""

    def __init__(self, data=None, host="127.0.0.1", port=0):
        super().__init__(host, port)
        data = load_data(data, SAMPLE_DATA)
        self.activities = data.get("activities", {})
        self.companies = data.get("companies", {})
        self._serving = threading.local()

    def company_url(self, ident):
        return "%s/%s.html" % (self.url, urllib.parse.quote(str(ident)))

    # -- pages ------------------------------------------------------------
    def _serve(self, handler):
        # The request line's path, escapes and all: what the client really sent.
        self._serving.raw_path = urllib.parse.urlsplit(handler.path).path
        super()._serve(handler)

    def respond(self, request):
        request.raw_path = self._serving.raw_path
        segments = [urllib.parse.unquote(s) for s in request.raw_path.split("/")]
        if segments == ["", ""]:
            return Reply.html(200, self._home())
        if len(segments) == 4 and segments[1] == "Actividad" and segments[3] == "":
            slug = segments[2]
            if slug in self.activities:
                return self._activity(slug, self.activities[slug])
        elif len(segments) == 2 and segments[1].endswith(".html"):
            ident = segments[1][:-len(".html")]
            if ident in self.companies:
                return self._company(ident, self.companies[ident])
        return Reply.html(404, _HEAD.format(title="Página no encontrada") + _FOOT)

    def _home(self):
        links = "".join('<li><a href="/Actividad/%s/">%s</a></li>\n' % (
            urllib.parse.quote(slug), _esc(slug)) for slug in self.activities)
        return _HEAD.format(title="Directorio de empresas") + "<ul>\n%s</ul>\n" % links + _FOOT

    def _activity(self, slug, page):
        if isinstance(page, dict):
            return _raw(page)
        rows = []
        for entry in page:
            if "html" in entry:
                rows.append("<li>%s</li>" % entry["html"])
                continue
            name = entry["name"]
            attrs = ""
            href = self.company_url(entry["page"]) if "page" in entry else entry.get("href")
            if href is not None:
                attrs += ' href="%s"' % _esc(href)
            title = entry.get("title", "Ver perfil de " + name)
            if title is not None:
                attrs += ' title="%s"' % _esc(title)
            rows.append('<li><a%s>%s%s</a> <a href="%s" title="Ver mapa">mapa</a></li>' % (
                attrs, _esc(name), entry.get("after", ""), _esc(href or "/")))
        body = '<div id="resultados"><ul>\n%s\n</ul></div>\n' % "\n".join(rows)
        return Reply.html(200, _HEAD.format(title="Empresas de " + _esc(slug)) + body + _FOOT)

    def _company(self, ident, company):
        if "redirect" in company:
            return Reply(302, b"", headers=(("Location", self.company_url(company["redirect"])),))
        if "status" in company:
            return Reply.html(company["status"], _HEAD.format(title="Error del servidor") + _FOOT)
        if "html" in company:
            return _raw(company)
        cells = []
        for item in company.get("labels", []):
            if isinstance(item, str):
                cells.append(item)
            else:
                label, value = item
                cells.append('<li><span class="lbl">%s</span><span class="td-datos-externos">%s</span></li>'
                             % (_esc(label), _esc(value)))
        block = '<div id="content-inner">\n<ul class="datos">\n%s\n</ul>\n</div>\n' % "\n".join(cells)
        title = _esc(company.get("name", ident))
        return Reply.html(200, _HEAD.format(title=title) + block + _FOOT)


def _raw(page):
    """A raw page, in its own encoding and with its own Content-Type when it gives them."""
    return Reply(200, page["html"].encode(page.get("encoding", "utf-8")),
                 page.get("content_type", "text/html; charset=utf-8"))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Local company directory.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--data", help="JSON data set (default: the built-in sample)")
    args = parser.parse_args(argv)
    srv = DirectoryServer(data=args.data, port=args.port).start()
    print("url:", srv.url, flush=True)
    print("ejemplo:", srv.url + "/Actividad/TALV-TECNOLOGIA/", flush=True)
    srv.serve_until_interrupted()


if __name__ == "__main__":
    main()
