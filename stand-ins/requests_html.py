"""A small HTML session on requests and lxml, in the call form of requests-html.

Only what the company-directory lookup uses:

    session = HTMLSession()              # a requests.Session: redirects followed, no time-out
    r = session.get(url)                 # an HTMLResponse (a requests.Response)
    r.status_code
    r.html.find("a")                     # [Element]: .attrs (dict), .element (the lxml element)
    r.html.raw_html                      # the body as received, bytes
    r.html.html                          # the body as text (see below)
    r.html.render(sleep=1, timeout=40)   # there is no script engine here: raises RuntimeError
    session.close(); r.close()

The session presents itself with a desktop browser's User-Agent, as the real
library does. The body is read in full before `get` returns, so a response
stays readable after its session is closed.

A page is decoded before it is parsed, by what the page itself says: its
byte-order mark, else the charset of its <meta charset> or <meta http-equiv>,
else UTF-8; a byte that cannot be decoded becomes U+FFFD. The HTTP header's
charset is not read. A page that holds no element at all (empty, a doctype or a
comment only) makes `find` raise lxml's ParserError.

In `attrs`, "class" and "rel" are tuples of their words; every other attribute
is its text. Selectors: a tag name or "*"; with lxml's cssselect installed, any
CSS selector it understands.
"""

import codecs
import re

import requests
from lxml import html as lxml_html

try:
    import lxml.cssselect  # noqa: F401  (makes HtmlElement.cssselect work)
    HAVE_CSSSELECT = True
except ImportError:
    HAVE_CSSSELECT = False

__all__ = ["HTMLSession", "HTMLResponse", "HTML", "Element"]

DEFAULT_ENCODING = "utf-8"

# A desktop browser, so that a site sees the client it would see with the real library.
DEFAULT_USER_AGENT = ("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_6) AppleWebKit/603.3.8 "
                      "(KHTML, like Gecko) Version/10.1.2 Safari/603.3.8")

# Attributes whose value is a list of words.
WORD_LIST_ATTRIBUTES = ("class", "rel")

# The byte-order marks a browser reads, and the encodings they stand for.
_BOMS = ((codecs.BOM_UTF8, "utf-8"), (codecs.BOM_UTF16_LE, "utf-16-le"), (codecs.BOM_UTF16_BE, "utf-16-be"))

# <meta charset="x"> and <meta http-equiv="Content-Type" content="text/html; charset=x">.
_META_CHARSET = re.compile(rb"""<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([A-Za-z0-9._:-]+)""", re.IGNORECASE)


class Element:
    """One element of a page: its attributes and the lxml element itself."""

    def __init__(self, element, url=None):
        self.element = element
        self.url = url

    @property
    def attrs(self):
        attrs = dict(self.element.attrib)
        for name in WORD_LIST_ATTRIBUTES:
            if name in attrs:
                attrs[name] = tuple(attrs[name].split())
        return attrs

    def __repr__(self):
        return "<Element %r %r>" % (self.element.tag, self.attrs)


class HTML:
    """A page's body, parsed on first use."""

    def __init__(self, session=None, url=None, html=b"", default_encoding=DEFAULT_ENCODING):
        self.session = session
        self.url = url
        self.raw_html = html if isinstance(html, bytes) else html.encode(default_encoding)
        self.default_encoding = default_encoding
        self._text = None
        self._doc = None

    @property
    def encoding(self):
        """The encoding the page declares (byte-order mark, then <meta>), else the default."""
        return _page_encoding(self.raw_html, self.default_encoding)[0]

    @property
    def html(self):
        """The page as text, decoded by its own encoding; undecodable bytes as U+FFFD."""
        if self._text is None:
            name, bom = _page_encoding(self.raw_html, self.default_encoding)
            self._text = self.raw_html[bom:].decode(name, errors="replace")
        return self._text

    @property
    def lxml(self):
        if self._doc is None:
            # The text is handed to lxml as UTF-8 it is told of, so that neither
            # a <meta> nor an XML declaration makes it decode the page again.
            parser = lxml_html.HTMLParser(encoding="utf-8")
            self._doc = lxml_html.document_fromstring(self.html.encode("utf-8"), parser=parser)
        return self._doc

    def find(self, selector="*"):
        """The elements that match `selector`, in document order."""
        doc = self.lxml
        name = selector.strip()
        if name == "*":
            found = [e for e in doc.iter() if isinstance(e.tag, str)]
        elif name.isalnum():
            found = list(doc.iter(name.lower()))
        elif HAVE_CSSSELECT:
            found = doc.cssselect(selector)
        else:
            raise ValueError("selector %r needs lxml's cssselect; only tag names work without it"
                             % selector)
        return [Element(e, self.url) for e in found]

    def render(self, retries=8, script=None, wait=0.2, scrolldown=False, sleep=0, reload=True,
               timeout=8.0, keep_page=False):
        raise RuntimeError("requests_html stand-in: no script engine on this machine, "
                           "pages cannot be rendered")

    def __repr__(self):
        return "<HTML url=%r>" % self.url


class HTMLResponse(requests.Response):
    """A requests.Response with the page as `html`."""

    def __init__(self, session=None):
        super().__init__()
        self.session = session
        self._html = None

    @classmethod
    def _from_response(cls, response, session):
        wrapped = cls(session)
        wrapped.__dict__.update(response.__dict__)
        wrapped.session = session
        wrapped._html = None
        return wrapped

    @property
    def html(self):
        if self._html is None:
            self._html = HTML(session=self.session, url=self.url, html=self.content)
        return self._html


class HTMLSession(requests.Session):
    """A requests.Session whose responses carry their page as `html`."""

    def __init__(self):
        super().__init__()
        self.headers["User-Agent"] = DEFAULT_USER_AGENT

    def request(self, *args, **kwargs):
        return HTMLResponse._from_response(super().request(*args, **kwargs), self)


def _page_encoding(raw, default):
    """The page's encoding and the length of its byte-order mark (0 without one)."""
    for bom, name in _BOMS:
        if raw.startswith(bom):
            return name, len(bom)
    declared = _META_CHARSET.search(raw)
    if declared:
        name = _known_encoding(declared.group(1).decode("ascii"))
        if name:
            return name, 0
    return _known_encoding(default) or DEFAULT_ENCODING, 0


def _known_encoding(name):
    try:
        return codecs.lookup(name).name
    except LookupError:
        return None
