"""Layout elements, each drawn with one tk widget (or a small frame of them).

An element is described when it is made and drawn when its window is built;
its state (text, items, picture, bar value) lives on the element, so an
update before the window is built, or after it has closed, only changes that
state and never touches a dead widget. Every option is a named parameter:
an option the toolkit does not know fails with the interpreter's TypeError.
"""

import tkinter as tk
from tkinter import ttk

from . import _tk
from ._themes import colours

LISTBOX_SELECT_MODE_MULTIPLE = "multiple"
_SELECT_MODES = ("single", "browse", "multiple", "extended")

_DEFAULT_PAD = (5, 3)
_DEFAULT_TEXT_WIDTH = 45
_DEFAULT_BUTTON_WIDTH = 10


def _pad(pad, p):
    """Padding as ((left, right), (top, bottom)) from an int, a pair or a pair of pairs."""
    value = p if p is not None else pad
    if value is None:
        value = _DEFAULT_PAD
    if isinstance(value, int):
        value = (value, value)
    x, y = value
    x = (x, x) if isinstance(x, int) else tuple(x)
    y = (y, y) if isinstance(y, int) else tuple(y)
    return x, y


def _justify(justification):
    """The tk anchor and justify for 'left'/'l', 'center'/'c' or 'right'/'r'."""
    if justification is None:
        return "w", "left"
    side = str(justification)[:1].lower()
    if side == "l":
        return "w", "left"
    if side == "c":
        return "center", "center"
    if side == "r":
        return "e", "right"
    raise ValueError("justification must be left, center or right, not %r" % (justification,))


def _scrolled(frame, widget):
    """Put a list or text widget in its frame with a vertical scroll bar beside it."""
    bar = tk.Scrollbar(frame, command=widget.yview)
    widget.configure(yscrollcommand=bar.set)
    widget.pack(side="left", fill="both", expand=True)
    bar.pack(side="left", fill="y")


def _horizontal(orientation, default):
    return str(orientation or default).lower().startswith("h")


class Element:
    _gives_value = False  # whether the element has an entry in the values map
    _fill = "none"  # how the widget fills its row when it does not expand

    def __init__(self, key, pad, p, expand_x=False, font=None, size=(None, None)):
        self.key = key
        self._explicit_key = key is not None
        self._pad = _pad(pad, p)
        self._expand_x = bool(expand_x)
        self._font = font
        self._size = tuple(size) if size is not None else (None, None)
        self._colours = colours()
        self._window = None
        self.widget = None

    def _alive(self):
        return self.widget is not None and self._window is not None and not self._window._closed

    def _post(self, event):
        self._window._post(event)

    def _read_done(self):
        """Called after each read of the window that returned an event."""

    def _build(self, parent):  # pragma: no cover - every element defines it
        raise NotImplementedError


class Text(Element):
    def __init__(self, text="", size=(None, None), *, auto_size_text=None, font=None, text_color=None,
                 background_color=None, justification=None, pad=None, p=None, key=None, expand_x=False):
        super().__init__(key, pad, p, expand_x, font, size)
        self._text = text
        self._auto_size = auto_size_text
        self._fg = text_color or self._colours["TEXT"]
        self._bg = background_color or self._colours["BACKGROUND"]
        self._anchor, self._justify = _justify(justification)

    def _build(self, parent):
        width, height = self._size
        auto = self._auto_size if self._auto_size is not None else self._window._auto_size_text
        if width is None and not auto:
            width = _DEFAULT_TEXT_WIDTH
        self.widget = tk.Label(parent, text=str(self._text), font=self._font, fg=self._fg, bg=self._bg,
                               anchor=self._anchor, justify=self._justify, width=width or 0, height=height or 0)
        return self.widget

    def update(self, value=None):
        if value is not None:
            self._text = value
            if self._alive():
                self.widget.configure(text=str(value))


class StatusBar(Text):
    _gives_value = True  # in the values map, always as None

    def _value(self):
        return None

    def __init__(self, text, size=(None, None), *, pad=None, p=None, key=None):
        super().__init__(text, size, pad=pad, p=p, key=key)

    def _build(self, parent):
        width, height = self._size
        self.widget = tk.Label(parent, text=str(self._text), relief="sunken", bd=2, anchor="w",
                               fg=self._colours["TEXT"], bg=self._colours["BACKGROUND"],
                               width=width or max(1, len(str(self._text))), height=height or 1)
        return self.widget


class Input(Element):
    _gives_value = True

    def __init__(self, default_text="", size=(None, None), *, password_char="", enable_events=False,
                 background_color=None, pad=None, p=None, key=None, expand_x=False):
        super().__init__(key, pad, p, expand_x, None, size)
        self._text = str(default_text)
        self._password_char = password_char
        self._enable_events = enable_events
        self._bg = background_color or self._colours["INPUT"]
        self._quiet = False  # an update() is not the user typing

    def _build(self, parent):
        self._var = tk.StringVar(master=parent, value=self._text)
        fg = self._colours["TEXT_INPUT"]
        self.widget = tk.Entry(parent, textvariable=self._var, width=self._size[0] or _DEFAULT_TEXT_WIDTH,
                               show=self._password_char, fg=fg, bg=self._bg, insertbackground=fg)
        if self._enable_events:
            self._var.trace_add("write", self._changed)
        return self.widget

    def _changed(self, *_):
        if not self._quiet:
            self._post(self.key)

    def _value(self):
        return self._var.get() if self._alive() else self._text

    def update(self, value=None, *, background_color=None):
        if value is not None:
            self._text = str(value)
            if self._alive():
                self._quiet = True
                try:
                    self._var.set(self._text)
                finally:
                    self._quiet = False
        if background_color is not None:
            self._bg = background_color
            if self._alive():
                self.widget.configure(bg=background_color)


class Button(Element):
    def __init__(self, button_text="", *, image_filename=None, image_data=None, border_width=None,
                 size=(None, None), auto_size_button=None, button_color=None, font=None, pad=None, p=None,
                 key=None, expand_x=False):
        super().__init__(key, pad, p, expand_x, font, size)
        if key is None:
            self.key = button_text  # a button without a key sends its text
        self._text = button_text
        self._image_filename = image_filename
        self._image_data = image_data
        self._border_width = border_width
        self._auto_size = auto_size_button
        if button_color is None:
            button_color = self._colours["BUTTON"]
        if not (isinstance(button_color, (tuple, list)) and len(button_color) == 2):
            raise TypeError("button_color must be a (text colour, button colour) pair, not %r" % (button_color,))
        self._fg, self._bg = button_color

    def _build(self, parent):
        options = dict(text=str(self._text), command=self._click, font=self._font, fg=self._fg, bg=self._bg,
                       activeforeground=self._fg, activebackground=self._bg)
        if self._border_width is not None:
            options["bd"] = self._border_width
            if self._border_width == 0:
                options.update(relief="flat", highlightthickness=0)
        if self._image_filename is not None:
            self._picture = _tk.photo(filename=self._image_filename)
        elif self._image_data is not None:
            self._picture = _tk.photo(data=self._image_data)
        else:
            self._picture = None
        if self._picture is not None:
            options.update(image=self._picture, compound="center")  # the picture gives the size
        else:
            width, height = self._size
            auto = self._auto_size if self._auto_size is not None else self._window._auto_size_buttons
            if width is None and not auto:
                width = _DEFAULT_BUTTON_WIDTH
            if width:
                options["width"] = width
            if height:
                options["height"] = height
                if width and height > 1:  # a button of several rows wraps its text into them
                    options["wraplength"] = width * _tk.char_width(self._font)
        self.widget = tk.Button(parent, **options)
        return self.widget

    def _click(self):
        self._post(self.key)

    def update(self, *, image_data=None):
        if image_data is not None:
            self._image_data = image_data
            self._image_filename = None
            if self._alive():
                self._picture = _tk.photo(data=image_data)
                self.widget.configure(image=self._picture, compound="center")


class Image(Element):
    def __init__(self, source=None, filename=None, data=None, *, pad=None, p=None, key=None):
        super().__init__(key, pad, p)
        if isinstance(source, str):
            filename = source
        elif source is not None:
            data = source
        self._filename = filename
        self._data = data

    def _build(self, parent):
        self._picture = None
        if self._filename is not None:
            self._picture = _tk.photo(filename=self._filename)
        elif self._data is not None:
            self._picture = _tk.photo(data=self._data)
        self.widget = tk.Label(parent, image=self._picture or "", bd=0, bg=self._colours["BACKGROUND"])
        return self.widget


class Listbox(Element):
    _gives_value = True

    def __init__(self, values, *, select_mode=None, enable_events=False, size=(None, None), font=None,
                 pad=None, p=None, key=None, expand_x=False):
        super().__init__(key, pad, p, expand_x, font, size)
        if select_mode is not None and select_mode not in _SELECT_MODES:
            raise ValueError("select_mode must be one of %s, not %r" % (", ".join(_SELECT_MODES), select_mode))
        self._items = list(values)
        self._select_mode = select_mode or "single"
        self._enable_events = enable_events

    def _build(self, parent):
        frame = tk.Frame(parent, bg=self._colours["BACKGROUND"])
        width, height = self._size
        fg, bg = self._colours["TEXT_INPUT"], self._colours["INPUT"]
        # exportselection off: a selection in another list must not clear this one
        self.widget = tk.Listbox(frame, width=width or _DEFAULT_TEXT_WIDTH, height=height or max(1, len(self._items)),
                                 selectmode=self._select_mode, exportselection=False, font=self._font,
                                 fg=fg, bg=bg, selectforeground=bg, selectbackground=fg, activestyle="none")
        _scrolled(frame, self.widget)
        self._fill_items()
        if self._enable_events:
            self.widget.bind("<<ListboxSelect>>", lambda _event: self._post(self.key))
        return frame

    def _fill_items(self):
        self.widget.delete(0, "end")
        for item in self._items:
            self.widget.insert("end", str(item))

    def _value(self):
        if not self._alive():
            return []
        return [self._items[i] for i in self.widget.curselection()]

    def update(self, values=None):
        if values is not None:
            self._items = list(values)
            if self._alive():
                self._fill_items()


class Multiline(Element):
    _gives_value = True

    def __init__(self, default_text="", *, size=(None, None), justification=None, pad=None, p=None, key=None,
                 expand_x=False):
        super().__init__(key, pad, p, expand_x, None, size)
        self._text = str(default_text)
        self._justify = _justify(justification)[1]

    def _build(self, parent):
        frame = tk.Frame(parent, bg=self._colours["BACKGROUND"])
        width, height = self._size
        fg = self._colours["TEXT_INPUT"]
        self.widget = tk.Text(frame, width=width or _DEFAULT_TEXT_WIDTH, height=height or 5, wrap="word",
                              fg=fg, bg=self._colours["INPUT"], insertbackground=fg)
        self.widget.tag_configure("justify", justify=self._justify)
        _scrolled(frame, self.widget)
        self._show()
        return frame

    def _show(self):
        self.widget.delete("1.0", "end")
        self.widget.insert("1.0", self._text, ("justify",))

    def _value(self):
        # as the toolkit reads it: trailing white space stripped
        return (self.widget.get("1.0", "end") if self._alive() else self._text).rstrip()

    def update(self, value=None):
        if value is not None:
            self._text = str(value)
            if self._alive():
                self._show()


class Column(Element):
    def __init__(self, layout, *, pad=None, p=None, key=None, expand_x=False):
        super().__init__(key, pad, p, expand_x)
        self._layout = layout

    def _build(self, parent):
        bg = self._colours["BACKGROUND"]
        self.widget = tk.Frame(parent, bg=bg)
        self._window._build_rows(self.widget, self._layout, bg)
        return self.widget


class Frame(Element):
    def __init__(self, title, layout, *, font=None, pad=None, p=None, key=None, expand_x=False):
        super().__init__(key, pad, p, expand_x, font)
        self._title = title
        self._layout = layout

    def _build(self, parent):
        bg = self._colours["BACKGROUND"]
        self.widget = tk.LabelFrame(parent, text=str(self._title), font=self._font, fg=self._colours["TEXT"],
                                    bg=bg, bd=2, relief="groove")
        self._window._build_rows(self.widget, self._layout, bg)
        return self.widget


class Slider(Element):
    _gives_value = True

    def __init__(self, range=(None, None), default_value=None, resolution=None, tick_interval=None,
                 orientation=None, disable_number_display=False, *, size=(None, None), font=None, pad=None,
                 p=None, key=None):
        super().__init__(key, pad, p, False, font, size)
        self._range = range
        self._default_value = default_value
        self._resolution = resolution
        self._tick_interval = tick_interval
        self._horizontal = _horizontal(orientation, "vertical")
        self._show_value = not disable_number_display

    def _build(self, parent):
        length, thickness = self._size
        options = dict(orient="horizontal" if self._horizontal else "vertical",
                       length=(length or 20) * _tk.char_width(self._font), width=thickness or 20,
                       showvalue=self._show_value, font=self._font, fg=self._colours["TEXT"],
                       bg=self._colours["BACKGROUND"], troughcolor=self._colours["SCROLL"], highlightthickness=0)
        low, high = self._range
        if low is not None:
            options["from_"] = low
        if high is not None:
            options["to"] = high
        if self._resolution is not None:
            options["resolution"] = self._resolution
        if self._tick_interval is not None:
            options["tickinterval"] = self._tick_interval
        self.widget = tk.Scale(parent, **options)
        if self._default_value is not None:
            self.widget.set(self._default_value)  # tk keeps a value outside the range at the nearer end
        return self.widget

    def _value(self):
        return float(self.widget.get()) if self._alive() else None


class ProgressBar(Element):
    def __init__(self, max_value, orientation=None, size=(None, None), *, border_width=None, pad=None, p=None,
                 key=None):
        super().__init__(key, pad, p, False, None, size)
        self._max = max_value
        self._count = 0
        self._horizontal = _horizontal(orientation, "horizontal")
        self._border_width = 1 if border_width is None else border_width

    def _build(self, parent):
        length, thickness = self._size
        length = (length or 20) * _tk.char_width()
        thickness = thickness or 20
        width, height = (length, thickness) if self._horizontal else (thickness, length)
        bar, trough = self._colours["PROGRESS"]
        self.widget = tk.Canvas(parent, width=width, height=height, bg=trough, highlightthickness=0,
                                bd=self._border_width, relief="sunken")
        self._bar = self.widget.create_rectangle(0, 0, 0, 0, fill=bar, width=0)
        self._extent = (width, height)
        self._draw()
        return self.widget

    def _draw(self):
        width, height = self._extent
        edge = self._border_width
        share = min(max(self._count / self._max, 0), 1) if self._max else 0
        if self._horizontal:
            self.widget.coords(self._bar, edge, edge, edge + share * width, edge + height)
        else:
            self.widget.coords(self._bar, edge, edge + (1 - share) * height, edge + width, edge + height)

    def update(self, current_count=None):
        if current_count is not None:
            self._count = current_count
            if self._alive():
                self._draw()
                # drawn now: owners move the bar between stretches of work that never read the window
                _tk.root().update()


class Menu(Element):
    _gives_value = True  # the entry chosen last

    def __init__(self, menu_definition, *, tearoff=False, font=None, key=None):
        super().__init__(key, None, None, False, font)
        self._definition = menu_definition
        self._tearoff = tearoff
        self._chosen = None

    def _build(self, parent):
        top = parent.winfo_toplevel()
        self.widget = tk.Menu(top, tearoff=False, font=self._font)
        for entry in self._definition:
            label, items = entry
            self._cascade(self.widget, label, items)
        top.configure(menu=self.widget)
        return None  # a menu bar sits above the rows, not in one

    def _cascade(self, menu, label, items):
        submenu = tk.Menu(menu, tearoff=self._tearoff, font=self._font)
        self._entries(submenu, items)
        text, underline = _ampersand(label)
        menu.add_cascade(label=text, underline=underline, menu=submenu)

    def _entries(self, menu, items):
        items = list(items)
        i = 0
        while i < len(items):
            item = items[i]
            if i + 1 < len(items) and isinstance(items[i + 1], (list, tuple)):
                self._cascade(menu, item, items[i + 1])  # a list after an entry is its submenu
                i += 2
                continue
            if item == "---":
                menu.add_separator()
            else:
                text, underline = _ampersand(item)
                menu.add_command(label=text, underline=underline, command=lambda text=text: self._choose(text))
            i += 1

    def _choose(self, text):
        self._chosen = text
        self._post(text)

    def _value(self):
        return self._chosen

    def _read_done(self):
        self._chosen = None  # the entry chosen shows in the values of one read only


def _ampersand(label):
    """A menu label without its '&' and the index of the letter it underlines."""
    label = str(label)
    at = label.find("&")
    if at < 0:
        return label, -1
    return label[:at] + label[at + 1:], at


class HorizontalSeparator(Element):
    _fill = "x"

    def __init__(self, *, pad=None, p=None, key=None):
        super().__init__(key, pad, p, True)

    def _build(self, parent):
        self.widget = ttk.Separator(parent, orient="horizontal")
        return self.widget


class VerticalSeparator(Element):
    _fill = "y"

    def __init__(self, *, pad=None, p=None, key=None):
        super().__init__(key, pad, p)

    def _build(self, parent):
        self.widget = ttk.Separator(parent, orient="vertical")
        return self.widget


HSeparator = HorizontalSeparator
VSeparator = VerticalSeparator
