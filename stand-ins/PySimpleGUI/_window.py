"""Windows: a layout of rows drawn in a Toplevel of the one root, and their reads.

Each window keeps its own queue of events, each event with the values of the
moment it happened. ``read`` runs tk's event loop until the window's queue
has an event, the window closes (by the window manager, by auto-close or by
``close``) or the time-out passes; other windows keep their events for their
own reads.

Auto-close, as in the toolkit: the timer starts when the window is built; a
read without a time-out that returns an event cancels it, and a read with a
time-out leaves it running for good (the toolkit keeps the read's own timer in
its place). When it fires, the window closes and its next read returns
(TIMEOUT_KEY, values) with the values of that moment, then (None, None).
"""

import collections
import tkinter as tk

from . import _tk
from ._elements import Element
from ._themes import colours

WIN_CLOSED = None
WINDOW_CLOSED = None
TIMEOUT_KEY = "__TIMEOUT__"

_DEFAULT_MARGINS = (10, 5)


class Window:
    def __init__(self, title, layout, *, auto_size_text=None, auto_size_buttons=None, margins=(None, None),
                 auto_close=False, auto_close_duration=3, icon=None, force_toplevel=False, no_titlebar=False,
                 keep_on_top=None, finalize=False):
        self.Title = title
        self._layout = layout
        self._auto_size_text = True if auto_size_text is None else auto_size_text
        self._auto_size_buttons = True if auto_size_buttons is None else auto_size_buttons
        margin_x, margin_y = margins
        self._margins = (_DEFAULT_MARGINS[0] if margin_x is None else margin_x,
                         _DEFAULT_MARGINS[1] if margin_y is None else margin_y)
        self._auto_close = auto_close
        self._auto_close_duration = auto_close_duration
        self._icon = icon
        self._no_titlebar = no_titlebar
        self._keep_on_top = bool(keep_on_top)
        self._auto_close_timer = None
        self._background = colours()["BACKGROUND"]
        self._elements = []
        self._by_key = {}
        self._events = collections.deque()
        self._closed = False
        self.TKroot = None  # the Toplevel, once built
        self._register_rows(layout)
        if finalize:
            self._build()

    # building

    def _build(self):
        root = _tk.root()
        top = tk.Toplevel(root, bg=self._background)
        top.withdraw()  # placed before it is first shown
        self.TKroot = top
        top.title(str(self.Title))
        if self._no_titlebar:
            top.overrideredirect(True)
        if self._keep_on_top:
            top.attributes("-topmost", True)
        _tk.set_icon(top, self._icon)
        top.protocol("WM_DELETE_WINDOW", self._closed_by_user)
        top.bind("<Destroy>", self._destroyed, add="+")
        body = tk.Frame(top, bg=self._background)
        body.pack(fill="both", expand=True, padx=self._margins[0], pady=self._margins[1])
        self._build_rows(body, self._layout, self._background)
        top.update_idletasks()
        width, height = top.winfo_reqwidth(), top.winfo_reqheight()
        x = max(0, (top.winfo_screenwidth() - width) // 2)
        y = max(0, (top.winfo_screenheight() - height) // 2)
        top.geometry("+%d+%d" % (x, y))
        top.deiconify()
        top.lift()
        self._wake = tk.BooleanVar(master=root, value=False)
        if self._auto_close:
            self._auto_close_timer = root.after(int(self._auto_close_duration * 1000), self._auto_closed)

    def _register_rows(self, rows):
        """Take the layout's elements in order, giving the unnamed ones that have a value their number."""
        if not isinstance(rows, (list, tuple)):
            raise TypeError("a layout is a list of rows, not %s" % type(rows).__name__)
        for row in rows:
            if not isinstance(row, (list, tuple)):
                raise TypeError("a layout row is a list of elements, not %s" % type(row).__name__)
            for element in row:
                self._add(element)
                inner = getattr(element, "_layout", None)  # columns and frames hold rows of their own
                if inner is not None:
                    self._register_rows(inner)

    def _build_rows(self, parent, rows, background):
        for row in rows:
            frame = tk.Frame(parent, bg=background)
            frame.pack(side="top", anchor="w", fill="x")
            for element in row:
                outer = element._build(frame)
                if outer is None:
                    continue
                (left, right), (top, bottom) = element._pad
                fill = "x" if element._expand_x else element._fill
                outer.pack(side="left", padx=(left, right), pady=(top, bottom), fill=fill,
                           expand=element._expand_x)

    def _add(self, element):
        if not isinstance(element, Element):
            raise TypeError("a layout row holds elements, not %s" % type(element).__name__)
        if element._window is not None:
            raise ValueError("an element can be in one window only: make a new layout for each window")
        element._window = self
        if element.key is None and element._gives_value:
            element.key = sum(1 for e in self._elements if e._gives_value and not e._explicit_key)
        if element.key in self._by_key and element._explicit_key:
            raise ValueError("two elements of one window have the key %r" % (element.key,))
        self._by_key.setdefault(element.key, element)
        self._elements.append(element)

    # events

    def _values(self):
        return {e.key: e._value() for e in self._elements if e._gives_value}

    def _post(self, event):
        if self._closed:
            return
        self._events.append((event, self._values()))
        self._wake.set(True)

    def _closed_by_user(self):
        self._close_now()

    def _destroyed(self, event):
        if event.widget is self.TKroot and not self._closed:
            self._closed = True
            self._events.clear()
            self._wake.set(True)

    def _auto_closed(self):
        self._auto_close_timer = None
        if self._closed:
            return
        values = self._values()
        self._close_now()
        self._events.append((TIMEOUT_KEY, values))  # read once, before the window reads as closed

    def _cancel_auto_close(self):
        if self._auto_close_timer is not None:
            _tk.root().after_cancel(self._auto_close_timer)
            self._auto_close_timer = None

    def _close_now(self):
        if self._closed:
            return
        self._closed = True
        self._events.clear()
        self._cancel_auto_close()
        top, self.TKroot = self.TKroot, None
        if top is not None:
            top.destroy()
        self._wake.set(True)

    # what callers use

    def read(self, timeout=None):
        """(event, values); (TIMEOUT_KEY, values) when the time-out passes or auto-close fires;
        (None, None) once closed."""
        if self._events:
            return self._returned(self._events.popleft(), timeout)
        if self._closed:
            return WIN_CLOSED, None
        if self.TKroot is None:
            self._build()
        if timeout:
            self._auto_close_timer = None  # still runs, but no read can cancel it any more
        _tk.wait(self._wake, timeout, lambda: self._events or self._closed)
        if self._events:
            return self._returned(self._events.popleft(), timeout)
        if self._closed:
            return WIN_CLOSED, None
        return TIMEOUT_KEY, self._values()

    def _returned(self, read, timeout):
        if timeout is None and not self._closed:
            self._cancel_auto_close()
        for element in self._elements:
            element._read_done()
        return read

    def close(self):
        if self.TKroot is None:
            self._closed = True
            return
        self._close_now()

    def __getitem__(self, key):
        try:
            return self._by_key[key]
        except KeyError:
            raise KeyError("no element of window %r has the key %r" % (self.Title, key)) from None
