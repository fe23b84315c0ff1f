"""A small GUI toolkit on tkinter in the call forms of PySimpleGUI.

It offers the elements, windows, popups, themes, the tray and constants
that this system's modules call, with the same positional order, keyword
names and defaults, so that the real package can take its place. An option
it does not offer is refused with the interpreter's TypeError.

All windows belong to one hidden tk root, made when the first window needs
it: importing the toolkit, choosing a theme or building a layout needs no
display.
"""

from ._elements import (LISTBOX_SELECT_MODE_MULTIPLE, Button, Column, Frame, HorizontalSeparator, HSeparator,
                        Image, Input, Listbox, Menu, Multiline, ProgressBar, Slider, StatusBar, Text,
                        VerticalSeparator, VSeparator)
from ._pictures import ICON_BUY_ME_A_COFFEE, SYSTEM_TRAY_MESSAGE_ICON_INFORMATION, SYSTEM_TRAY_MESSAGE_ICON_WARNING
from ._popups import Popup, popup, popup_annoying, popup_auto_close, popup_error
from ._themes import theme, theme_background_color, theme_list
from ._tray import EVENT_SYSTEM_TRAY_ICON_ACTIVATED, EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED, SystemTray
from ._window import TIMEOUT_KEY, WIN_CLOSED, WINDOW_CLOSED, Window

__all__ = [
    "Button", "Column", "Frame", "HorizontalSeparator", "HSeparator", "Image", "Input", "Listbox", "Menu",
    "Multiline", "ProgressBar", "Slider", "StatusBar", "Text", "VerticalSeparator", "VSeparator", "Window",
    "popup", "Popup", "popup_error", "popup_auto_close", "popup_annoying",
    "theme", "theme_list", "theme_background_color", "SystemTray", "EVENT_SYSTEM_TRAY_ICON_ACTIVATED",
    "EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED",
    "WIN_CLOSED", "WINDOW_CLOSED", "TIMEOUT_KEY", "LISTBOX_SELECT_MODE_MULTIPLE",
    "SYSTEM_TRAY_MESSAGE_ICON_INFORMATION", "SYSTEM_TRAY_MESSAGE_ICON_WARNING", "ICON_BUY_ME_A_COFFEE",
]
