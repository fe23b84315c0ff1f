"""The system tray's notices.

tk has no tray icon, so a notice is a small borderless window in the top
right corner of the screen, above the others, that removes itself after a
few seconds. Showing it does not wait: the caller goes on, and the notice
goes away on tk's timer the next time the toolkit runs its event loop.
"""

import tkinter as tk

from . import _tk
from ._themes import colours

_SHOW_MILLISECONDS = 3000
_NOTICE_WIDTH = 320


class SystemTray:
    def __init__(self):
        self._closed = False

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


def _picture(filename=None, data=None):
    try:
        return _tk.photo(filename=filename, data=data)
    except tk.TclError:
        return None  # a picture tk cannot read: the notice shows without it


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
