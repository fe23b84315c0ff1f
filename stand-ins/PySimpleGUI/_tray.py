"""The system tray: an icon with a menu, and its notices.

tk has no tray, so the icon is a small borderless window above the others in
the bottom right corner of the screen; a left or right click pops up its menu
above it, and a double click is an event of its own. It is drawn only when a
menu or a picture is given: a tray made for notices alone needs no display.

A notice is a small borderless window in the top right corner of the screen,
above the others, that removes itself after a few seconds. Showing it does
not wait: the caller goes on, and the notice goes away on tk's timer the next
time the toolkit runs its event loop.
"""

import collections
import tkinter as tk

from . import _tk
from ._elements import Menu
from ._pictures import SYSTEM_TRAY_MESSAGE_ICON_INFORMATION
from ._themes import colours
from ._window import TIMEOUT_KEY

EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED = "__DOUBLE_CLICKED__"

_SHOW_MILLISECONDS = 3000
_NOTICE_WIDTH = 320
_ICON_SIZE = 32
_ICON_MARGIN = 10
_DOUBLE_CLICK_MILLISECONDS = 300  # a left click waits this long to see whether a second one follows


class SystemTray:
    def __init__(self, menu=None, filename=None, data=None, data_base64=None, tooltip=None, metadata=None):
        self.metadata = metadata
        self._items = _menu_items(menu)
        self._closed = False
        self._events = collections.deque()
        self._wake = None  # set by read, which waits on it
        self._icon = None
        if menu is not None or filename is not None or data is not None or data_base64 is not None:
            picture = _picture(filename=filename, data=data if data is not None else data_base64)
            self._icon = _Icon(self, picture, tooltip)

    def read(self, timeout=None):
        """The label of the menu entry chosen, or the double-click event; TIMEOUT_KEY
        when nothing came within `timeout` milliseconds; None once closed."""
        if self._closed:
            return None
        root = _tk.root()
        if self._wake is None:
            self._wake = tk.BooleanVar(master=root, value=False)
        if not self._events:
            _tk.wait(self._wake, timeout, lambda: self._events or self._closed)
        if self._events:
            return self._events.popleft()
        return None if self._closed else TIMEOUT_KEY

    def _post(self, event):
        if not self._closed:
            self._events.append(event)
            self._wake_up()

    def _wake_up(self):
        if self._wake is not None:
            self._wake.set(True)

    def show_message(self, title, message, filename=None, *, messageicon=None):
        if self._closed:
            return None
        picture = None
        if filename is not None:
            picture = _picture(filename=filename)
        if picture is None and messageicon is not None:
            picture = _picture(data=messageicon)
        _Notice(str(title), str(message), picture)
        return None

    def close(self):
        self._closed = True
        self._events.clear()
        icon, self._icon = self._icon, None
        if icon is not None:
            icon.remove()
        self._wake_up()


def _menu_items(menu):
    """The entries of a tray menu given as ['', [entries]]."""
    if menu is None:
        return []
    if not isinstance(menu, (list, tuple)) or len(menu) != 2 or not isinstance(menu[1], (list, tuple)):
        raise TypeError("a tray menu is ['', [entries]], not %r" % (menu,))
    return list(menu[1])


def _picture(filename=None, data=None):
    try:
        return _tk.photo(filename=filename, data=data)
    except tk.TclError:
        return None  # a picture tk cannot read: shown without it (a notice) or with the toolkit's own (the icon)


class _Entries(Menu):
    """Fills a tk menu from entries as the window's menu element does, reporting a choice to the tray."""

    def __init__(self, tray):
        super().__init__([])
        self._tray = tray

    def _choose(self, text):
        self._tray._post(text)


class _Icon:
    def __init__(self, tray, picture, tooltip):
        theme = colours()
        root = _tk.root()
        self.tray = tray
        picture = picture or _tk.photo(data=SYSTEM_TRAY_MESSAGE_ICON_INFORMATION)
        shrink = -(-max(picture.width(), picture.height()) // _ICON_SIZE)  # a larger picture, made to fit
        self.picture = picture.subsample(shrink) if shrink > 1 else picture
        self.top = top = tk.Toplevel(root, bg=theme["BACKGROUND"])
        top.withdraw()
        top.title("" if tooltip is None else str(tooltip))  # what the desktop's tools see of it
        top.overrideredirect(True)
        top.attributes("-topmost", True)
        self.label = tk.Label(top, image=self.picture, bg=theme["BACKGROUND"], bd=0, cursor="hand2")
        self.label.pack()
        self.menu = tk.Menu(top, tearoff=False)
        _Entries(tray)._entries(self.menu, tray._items)
        x = top.winfo_screenwidth() - _ICON_SIZE - _ICON_MARGIN
        y = top.winfo_screenheight() - _ICON_SIZE - _ICON_MARGIN
        top.geometry("%dx%d+%d+%d" % (_ICON_SIZE, _ICON_SIZE, x, y))
        self.pending = None
        self.label.bind("<Button-1>", self.left_click)
        self.label.bind("<Double-Button-1>", self.double_click)
        self.label.bind("<Button-3>", lambda event: self.pop_up())
        top.bind("<Destroy>", self.destroyed)
        top.deiconify()
        top.update()  # on screen now: the caller may not read the tray for a while

    def left_click(self, event):
        self.cancel_pending()
        self.pending = self.top.after(_DOUBLE_CLICK_MILLISECONDS, self.pop_up)

    def double_click(self, event):
        self.cancel_pending()
        self.tray._post(EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED)

    def cancel_pending(self):
        if self.pending is not None:
            self.top.after_cancel(self.pending)
            self.pending = None

    def pop_up(self):
        """The menu above the icon, its right edge on the icon's, so the pointer is not on an entry."""
        self.pending = None
        if self.menu.index("end") is None:
            return  # a picture without a menu
        self.menu.update_idletasks()
        x = self.top.winfo_rootx() + _ICON_SIZE - self.menu.winfo_reqwidth()
        y = self.top.winfo_rooty() - self.menu.winfo_reqheight()
        self.menu.tk_popup(x, y)

    def destroyed(self, event):
        if event.widget is self.top:
            self.cancel_pending()
            self.tray._closed = True
            self.tray._wake_up()

    def remove(self):
        self.cancel_pending()
        if self.top.winfo_exists():
            self.menu.unpost()
            self.top.destroy()


class _Notice:
    _open = []  # notices on screen, top to bottom

    def __init__(self, title, message, picture):
        theme = colours()
        root = _tk.root()
        self.top = top = tk.Toplevel(root, bg=theme["BACKGROUND"], bd=1, relief="solid")
        top.withdraw()
        top.title(title)
        top.overrideredirect(True)
        top.attributes("-topmost", True)
        self.picture = picture
        if picture is not None:
            tk.Label(top, image=picture, bg=theme["BACKGROUND"]).pack(side="left", padx=8, pady=8)
        text = tk.Frame(top, bg=theme["BACKGROUND"])
        text.pack(side="left", fill="both", expand=True, padx=(0, 8), pady=8)
        tk.Label(text, text=title, font=("TkDefaultFont", 11, "bold"), fg=theme["TEXT"], bg=theme["BACKGROUND"],
                 anchor="w", justify="left", wraplength=_NOTICE_WIDTH - 60).pack(fill="x")
        if message:
            tk.Label(text, text=message, fg=theme["TEXT"], bg=theme["BACKGROUND"], anchor="w", justify="left",
                     wraplength=_NOTICE_WIDTH - 60).pack(fill="x")
        top.update_idletasks()
        y = 10 + sum(n.top.winfo_reqheight() + 6 for n in _Notice._open)
        x = top.winfo_screenwidth() - max(_NOTICE_WIDTH, top.winfo_reqwidth()) - 10
        top.geometry("%dx%d+%d+%d" % (max(_NOTICE_WIDTH, top.winfo_reqwidth()), top.winfo_reqheight(), x, y))
        top.deiconify()
        _Notice._open.append(self)
        top.update()  # shown now: the caller does not read any window for it
        root.after(_SHOW_MILLISECONDS, self.remove)

    def remove(self):
        if self in _Notice._open:
            _Notice._open.remove(self)
        self.top.destroy()
