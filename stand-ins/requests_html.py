"""A small HTML session on requests and lxml, in the call form of requests-html.

Only what the company-directory lookup uses:

    session = HTMLSession()              # a requests.Session: redirects followed, no time-out
    r = session.get(url)                 # an HTMLResponse (a requests.Response)
    r.status_code
    r.html.find("a")                     # [Element]: .attrs (dict), .element (the lxml element)
    r.html.raw_html                      # the body as received, bytes
    r.html.render(sleep=1, timeout=40)   # there is no script engine here: raises RuntimeError
    session.close(); r.close()

The body is read in full before `get` returns, so a response stays readable after
its session is closed. Selectors: a tag name or "*"; with lxml's cssselect
installed, any CSS selector it understands.
"""

import codecs

import requests
from lxml import html as lxml_html

try:
    import lxml.cssselect  # noqa: F401  (makes HtmlElement.cssselect work)
    HAVE_CSSSELECT = True
except ImportError:
    HAVE_CSSSELECT = False

__all__ = ["HTMLSession", "HTMLResponse", "HTML", "Element"]

DEFAULT_ENCODING = "utf-8"


class Element:
    """One element of a page: its attributes and the lxml element itself."""

    def __init__(self, element, url=None):
        self.element = element
        self.url = url

    @property
    def attrs(self):
        return dict(self.element.attrib)

    def __repr__(self):
        return "<Element %r %r>" % (self.element.tag, self.attrs)


class HTML:
    """A page's body, parsed on first use."""

    def __init__(self, session=None, url=None, html=b"", default_encoding=DEFAULT_ENCODING):
        self.session = session
        self.url = url
        self.raw_html = html if isinstance(html, bytes) else html.encode(default_encoding)
        self.encoding = _known_encoding(default_encoding)
        self._doc = None

    @property
    def lxml(self):
        if self._doc is None:
            if self.raw_html.strip():
                parser = lxml_html.HTMLParser(encoding=self.encoding)
                self._doc = lxml_html.document_fromstring(self.raw_html, parser=parser)
            else:
                self._doc = lxml_html.document_fromstring("<html></html>")
        return self._doc

    @property
    def html(self):
        return self.raw_html.decode(self.encoding, errors="replace")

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
            self._html = HTML(session=self.session, url=self.url, html=self.content,
                              default_encoding=_charset(self) or DEFAULT_ENCODING)
        return self._html


class HTMLSession(requests.Session):
    """A requests.Session whose responses carry their page as `html`."""

    def request(self, *args, **kwargs):
        return HTMLResponse._from_response(super().request(*args, **kwargs), self)


def _charset(response):
    """The charset that the Content-Type header names, if any."""
    content_type = response.headers.get("Content-Type", "")
    for part in content_type.split(";")[1:]:
        key, _, value = part.partition("=")
        if key.strip().lower() == "charset" and value.strip():
            return value.strip().strip("\"'")
    return None


def _known_encoding(name):
    try:
        return codecs.lookup(name).name
    except LookupError:
        return DEFAULT_ENCODING
