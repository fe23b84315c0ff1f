"""The one tk root of the process and the small tk helpers the rest shares.

The root is made when the first window, popup or notice needs it, never at
import, so a program that opens no window needs no display. It stays hidden;
every window of the toolkit is a Toplevel of it, so windows and popups can
follow one another for the life of the process.
"""

import tkinter as tk
import tkinter.font as tkfont

_root = None


def root():
    global _root
    if _root is None:
        _root = tk.Tk()
        _root.withdraw()
    return _root


def photo(filename=None, data=None):
    """A PhotoImage from a PNG/GIF file or from base64 text (str or bytes)."""
    if data is not None:
        if isinstance(data, (bytes, bytearray)):
            try:
                data = bytes(data).decode("ascii")
            except UnicodeDecodeError:
                pass  # raw picture bytes: Tk 8.6 reads those too
        return tk.PhotoImage(master=root(), data=data)
    return tk.PhotoImage(master=root(), file=filename)


def char_width(font=None):
    """Width in pixels of one character, for sizes given in characters."""
    try:
        f = tkfont.Font(root=root(), font=font) if font else tkfont.nametofont("TkDefaultFont", root=root())
    except tk.TclError:
        f = tkfont.nametofont("TkDefaultFont", root=root())
    return max(1, f.measure("0"))


def set_icon(toplevel, icon):
    """Give a window its icon: a picture file or the toolkit's base64 pictures.

    A file that tk cannot read (a Windows ".ico", a missing file) is skipped:
    the window then shows without an icon rather than failing to open.
    """
    if icon is None:
        return
    if not isinstance(icon, (str, bytes, bytearray)):
        raise TypeError("icon must be a file name or base64 picture data, not %s" % type(icon).__name__)
    try:
        if isinstance(icon, str):
            picture = photo(filename=icon)
        else:
            picture = photo(data=icon)
        toplevel.iconphoto(False, picture)
    except tk.TclError:
        return
    toplevel._toolkit_icon = picture  # tk forgets pictures Python no longer holds


def wait(wake, timeout, done):
    """Services tk until `done()` holds or `timeout` milliseconds pass: 0 handles what
    is pending and returns at once, None waits without limit. The event sources set
    the BooleanVar `wake` to stop the wait."""
    top = root()
    if timeout == 0:
        top.update()
        return
    timer = None if timeout is None else top.after(int(timeout), lambda: wake.set(True))
    wake.set(False)
    while not done():
        top.wait_variable(wake)
        if timer is not None:
            break
    if timer is not None:
        top.after_cancel(timer)
