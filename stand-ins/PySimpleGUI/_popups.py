"""Popups: a small modal window of text lines and one button.

Each popup blocks its caller until the user presses its button or closes it,
or until it closes by itself; it returns the button's text, TIMEOUT_KEY when
it closed by itself, or None when it was closed without the button. As in the
toolkit, a popup is kept on top only when asked (keep_on_top): it may open
behind a window kept on top.
"""

import textwrap
import tkinter as tk

from ._elements import Button, Text
from ._window import Window

_LINE_WIDTH = 60
_AUTO_CLOSE_SECONDS = 3  # the toolkit's default time for popup_auto_close
_ERROR_BUTTON_COLOR = ("#ffffff", "#c0392b")


def _show(args, title, keep_on_top, icon, font, auto_close, auto_close_duration, no_titlebar, button_text,
          button_color=None):
    lines = []
    for arg in args:
        for paragraph in str(arg).split("\n"):
            # only long lines are wrapped: a short one shows exactly as given
            lines.extend(textwrap.wrap(paragraph, _LINE_WIDTH) if len(paragraph) > _LINE_WIDTH else [paragraph])
    if title is None:
        title = str(args[0]) if args else ""
    layout = [[Text("\n".join(lines), font=font)],
              [Button(button_text, button_color=button_color)]]
    window = Window(title, layout, keep_on_top=keep_on_top, icon=icon, no_titlebar=no_titlebar,
                    auto_close=auto_close,
                    auto_close_duration=_AUTO_CLOSE_SECONDS if auto_close_duration is None else auto_close_duration,
                    finalize=True)
    try:
        window.TKroot.grab_set()  # modal: the other windows wait for this one
    except tk.TclError:
        pass  # not viewable yet; the popup still blocks its caller
    event, _ = window.read()
    window.close()
    return event


def popup(*args, title=None, keep_on_top=None, icon=None, font=None, auto_close_duration=None):
    return _show(args, title, keep_on_top, icon, font, False, auto_close_duration, False, "OK")


Popup = popup


def popup_error(*args, title=None, keep_on_top=None, icon=None, font=None, auto_close_duration=None):
    return _show(args, title, keep_on_top, icon, font, False, auto_close_duration, False, "Error",
                 _ERROR_BUTTON_COLOR)


def popup_auto_close(*args, title=None, keep_on_top=None, icon=None, font=None, auto_close_duration=None):
    return _show(args, title, keep_on_top, icon, font, True, auto_close_duration, False, "OK")


def popup_annoying(*args, title=None, keep_on_top=None, icon=None, font=None, auto_close_duration=None):
    return _show(args, title, keep_on_top, icon, font, False, auto_close_duration, True, "OK")
