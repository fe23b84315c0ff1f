"""The system tray: an icon with a menu, and its notices.

tk has no tray, so the icon is a small borderless window above the others in
the bottom right corner of the screen, drawn as soon as the tray is made. It
shows the picture given, at its own size; without one it is an empty window
of one pixel, as in the toolkit. A left click reads as the activated event, a
double click as an event of its own, and only a right click pops up the menu.

A notice is a small borderless window in the top right corner of the screen,
above the others. Showing it blocks the caller: it fades in, stays, fades
out, and then returns the time-out key.
"""

import collections
import tkinter as tk

from . import _tk
from ._elements import Menu
from ._pictures import SYSTEM_TRAY_MESSAGE_ICON_INFORMATION
from ._themes import colours
from ._window import TIMEOUT_KEY

EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED = "__DOUBLE_CLICKED__"
EVENT_SYSTEM_TRAY_ICON_ACTIVATED = "__ACTIVATED__"

_FADE_MILLISECONDS = 1000  # the toolkit's default fade in, and again fade out
_DISPLAY_MILLISECONDS = 3000  # the toolkit's default time fully shown
_FADE_STEPS = 20
_NOTICE_WIDTH = 320
_ICON_MARGIN = 10


class SystemTray:
    def __init__(self, menu=None, filename=None, data=None, data_base64=None, tooltip=None, metadata=None):
        self.metadata = metadata
        self._items = _menu_items(menu)
        self._closed = False
        self._events = collections.deque()
        self._wake = None  # set by read, which waits on it
        self._icon = None
        # as the toolkit: a picture file tk cannot open fails here with its TclError
        if filename is not None:
            picture = _tk.photo(filename=filename)
        elif data_base64 is not None or data is not None:
            picture = _tk.photo(data=data_base64 if data_base64 is not None else data)
        else:
            picture = None
        self._icon = _Icon(self, picture, tooltip)

    def read(self, timeout=None):
        """The label of the menu entry chosen, the activated or double-click event; TIMEOUT_KEY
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

    def show_message(self, title, message, filename=None, data=None, data_base64=None, messageicon=None,
                     time=(_FADE_MILLISECONDS, _DISPLAY_MILLISECONDS)):
        """Shows a notice and returns TIMEOUT_KEY once it has gone. `time` is (fade, display) in
        milliseconds, or the display time alone. The picture is the first given of data_base64,
        filename, data and messageicon (the information sign when none is): bytes are picture
        data, anything else a file name, which tk must be able to open."""
        if messageicon is None and filename is None and data is None and data_base64 is None:
            messageicon = SYSTEM_TRAY_MESSAGE_ICON_INFORMATION
        fade, display = time if isinstance(time, tuple) else (_FADE_MILLISECONDS, time)
        icon = data_base64 or filename or data or messageicon
        if type(icon) is bytes:
            try:
                picture = _tk.photo(data=icon)
            except tk.TclError:
                picture = None  # picture data tk cannot read: the notice shows without it
        else:
            picture = _tk.photo(filename=icon)
        _Notice(str(title), str(message), picture).show(fade, display)
        return TIMEOUT_KEY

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
        self.picture = picture
        self.top = top = tk.Toplevel(root, bg=theme["BACKGROUND"])
        top.withdraw()
        top.title("" if tooltip is None else str(tooltip))  # what the desktop's tools see of it
        top.overrideredirect(True)
        top.attributes("-topmost", True)
        if picture is not None:
            self.label = tk.Label(top, image=picture, bg=theme["BACKGROUND"], bd=0, cursor="hand2")
            width, height = picture.width(), picture.height()
        else:
            self.label = tk.Frame(top, bg=theme["BACKGROUND"], width=1, height=1)
            width = height = 1
        self.label.pack()
        self.menu = tk.Menu(top, tearoff=False)
        _Entries(tray)._entries(self.menu, tray._items)
        x = top.winfo_screenwidth() - width - _ICON_MARGIN
        y = top.winfo_screenheight() - height - _ICON_MARGIN
        top.geometry("%dx%d+%d+%d" % (width, height, x, y))
        # tk runs the double-click binding in place of the single one on the second press
        self.label.bind("<Button-1>", lambda event: tray._post(EVENT_SYSTEM_TRAY_ICON_ACTIVATED))
        self.label.bind("<Double-Button-1>", lambda event: tray._post(EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED))
        self.label.bind("<Button-3>", lambda event: self.pop_up())
        top.bind("<Destroy>", self.destroyed)
        top.deiconify()
        top.update()  # on screen now: the caller may not read the tray for a while

    def pop_up(self):
        """The menu above the icon, its right edge on the icon's, so the pointer is not on an entry."""
        if self.menu.index("end") is None:
            return  # a tray without a menu
        self.menu.update_idletasks()
        x = self.top.winfo_rootx() + self.top.winfo_width() - self.menu.winfo_reqwidth()
        y = self.top.winfo_rooty() - self.menu.winfo_reqheight()
        self.menu.tk_popup(x, y)

    def destroyed(self, event):
        if event.widget is self.top:
            self.tray._closed = True
            self.tray._wake_up()

    def remove(self):
        if self.top.winfo_exists():
            self.menu.unpost()
            self.top.destroy()


class _Notice:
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
        width = max(_NOTICE_WIDTH, top.winfo_reqwidth())
        top.geometry("%dx%d+%d+%d" % (width, top.winfo_reqheight(), top.winfo_screenwidth() - width - 10, 10))
        self.wake = tk.BooleanVar(master=root, value=False)

    def show(self, fade, display):
        """Fades in for `fade` ms, stays `display` ms and fades out, running tk's loop all along
        so the other windows keep their events for their own reads."""
        top = self.top
        top.attributes("-alpha", 0.0 if fade else 1.0)
        top.deiconify()
        try:
            if fade:
                self.fade(fade, range(1, _FADE_STEPS + 1))
            self.pause(display)
            if fade:
                self.fade(fade, range(_FADE_STEPS - 1, -1, -1))
        finally:
            if top.winfo_exists():
                top.destroy()

    def fade(self, milliseconds, steps):
        for step in steps:
            if self.top.winfo_exists():
                self.top.attributes("-alpha", step / _FADE_STEPS)
            self.pause(milliseconds / _FADE_STEPS)

    def pause(self, milliseconds):
        _tk.wait(self.wake, max(1, int(milliseconds)), lambda: False)
