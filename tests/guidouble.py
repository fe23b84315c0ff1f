"""A recording double of the GUI toolkit, for the modules' unit tests.

It stands in sys.modules["PySimpleGUI"] before the modules are first imported.
It records every window (title, options and the layout as a tree of elements with
their arguments), every popup and every tray notice, and plays back scripted
events per window title. A window whose script has run out reads as closed by
the user, so a loop can never hang a test.

    gui.script("Empresa eInforma", ("verwer", {"-LISTBOX-": ["ACME SL"]}), "-exportar-")
    gui.windows[-1].find("-LISTBOX-").kwargs["size"]

A scripted step is an event, an (event, values) pair whose values override the
window's current values, or a callable taking the window and returning either.

Every call is first bound to the call form of the real toolkit stand-in
(stand-ins/PySimpleGUI): an option, a method or a name it does not offer fails
here as it fails there, and the values map holds what its reads hold (the
inputs, multilines, list boxes, sliders and menus; the unnamed ones numbered).
A scripted value for a key the map lacks is refused, and a closed window reads
as closed whatever is left of its script.

As in the toolkit: a window made with auto_close whose script runs out while
its auto-close is still set reads (TIMEOUT_KEY, values) once, then as closed; a
read without a time-out that returns an event cancels the auto-close, and a
read with a time-out leaves it set for good. A Menu's value is None but in the
read of its own event, a StatusBar's always None, and a Multiline's has its
trailing white space stripped. popup_auto_close returns TIMEOUT_KEY (it closes
by itself), and an unknown theme name falls back to a theme at random.

The tray's reads play back the steps scripted under the title "SystemTray"
(events only: a menu entry's label, "__ACTIVATED__" for a left click, None for
a tray closed); when they have run out, a read with a time-out returns
TIMEOUT_KEY and one without reads as closed.

    gui.script("SystemTray", "Tema", "Salir")

A tray notice blocks in the toolkit for its fade in, display and fade out
(about 5 s by default) and returns TIMEOUT_KEY. The double returns the same at
once and records that time as the notice's `duration` (milliseconds), so a
test can see what the user waits without waiting itself. A picture it names
by file must be one tk can open (PNG, GIF or PPM), or the call fails with
tkinter.TclError as in the toolkit; the double's picture constants stand for
the toolkit's picture data.
"""

import collections
import importlib.util
import inspect
import math
import os
import random
import sys
import tkinter
import types


def _load_forms():
    """The real stand-in, loaded under a name of its own (importing it needs no display)."""
    folder = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "stand-ins", "PySimpleGUI")
    spec = importlib.util.spec_from_file_location("_toolkit_forms", os.path.join(folder, "__init__.py"),
                                                  submodule_search_locations=[folder])
    module = importlib.util.module_from_spec(spec)
    sys.modules[spec.name] = module  # its parts import one another relatively
    spec.loader.exec_module(module)
    return module


_FORMS = _load_forms()
# The toolkit's own theme names, so a test cannot preview a theme it does not know.
THEMES = _FORMS.theme_list()


def _form(name, *args, **kwargs):
    """Binds a call to the stand-in's form of `name` ("Text", "Window.read", ...): TypeError
    (or AttributeError for a method it lacks) as the real toolkit would give."""
    target = _FORMS
    for part in name.split("."):
        target = getattr(target, part)
    return inspect.signature(target).bind(*args, **kwargs).arguments


WIN_CLOSED = WINDOW_CLOSED = None
TIMEOUT_KEY = "__TIMEOUT__"
SYSTEM_TRAY_MESSAGE_ICON_INFORMATION = "icon-information"
SYSTEM_TRAY_MESSAGE_ICON_WARNING = "icon-warning"
ICON_BUY_ME_A_COFFEE = b"icon-coffee"
LISTBOX_SELECT_MODE_MULTIPLE = "multiple"
EVENT_SYSTEM_TRAY_ICON_ACTIVATED = "__ACTIVATED__"
EVENT_SYSTEM_TRAY_ICON_DOUBLE_CLICKED = "__DOUBLE_CLICKED__"
_PICTURES = (SYSTEM_TRAY_MESSAGE_ICON_INFORMATION, SYSTEM_TRAY_MESSAGE_ICON_WARNING, ICON_BUY_ME_A_COFFEE)
_PICTURE_FILES = (b"\x89PNG", b"GIF87a", b"GIF89a", b"P3", b"P6")  # what tk's photo images read
_NOTICE_TIME = _FORMS.SystemTray.show_message.__defaults__[-1]  # (fade, display) in milliseconds


def _open_picture_file(filename):
    """As tk opening a photo image file: TclError when it cannot."""
    try:
        with open(filename, "rb") as file:
            start = file.read(8)
    except OSError as error:
        raise tkinter.TclError('couldn\'t open "%s": %s' % (filename, (error.strerror or "").lower())) from None
    if not start.startswith(_PICTURE_FILES):
        raise tkinter.TclError('couldn\'t recognize data in image file "%s"' % filename)



def _background(name):
    return "#%06x" % (sum(ord(c) * 7919 ** i for i, c in enumerate(name)) % 0xFFFFFF)


class Element:
    """One element of a layout: its kind, its arguments and what was done to it."""

    container = False

    def __init__(self, *args, **kwargs):
        self.kind = type(self).__name__
        _form(self.kind, *args, **kwargs)
        self.args = args
        self.kwargs = kwargs
        self.updates = []
        self.window = None

    @property
    def key(self):
        return self.kwargs.get("key", self.kwargs.get("k"))

    @property
    def text(self):
        return self.args[0] if self.args else self.kwargs.get("text", self.kwargs.get("button_text"))

    @property
    def rows(self):
        return []

    def update(self, *args, **kwargs):
        _form(self.kind + ".update", self, *args, **kwargs)
        if self.window is not None and self.window.closed:
            return
        self.updates.append((args, kwargs))

    def initial_value(self):
        return None

    def walk(self):
        yield self
        for row in self.rows:
            for element in row:
                yield from element.walk()

    def __repr__(self):
        return "%s(%s)" % (self.kind, ", ".join([repr(a) for a in self.args if not isinstance(a, list)]
                                                 + ["%s=%r" % kv for kv in self.kwargs.items()]))


class _Container(Element):
    container = True

    @property
    def rows(self):
        return self.kwargs.get("layout", self.args[0] if self.args else [])


class Column(_Container):
    pass


class Frame(_Container):
    @property
    def rows(self):
        return self.kwargs.get("layout", self.args[1] if len(self.args) > 1 else [])


class Text(Element):
    pass


class StatusBar(Element):
    pass  # in the values map, always None


class Input(Element):
    def initial_value(self):
        return self.kwargs.get("default_text", self.args[0] if self.args else "")


class Multiline(Element):
    def initial_value(self):
        return self.kwargs.get("default_text", self.args[0] if self.args else "").rstrip()


class Listbox(Element):
    @property
    def values(self):
        return self.kwargs.get("values", self.args[0] if self.args else [])

    def initial_value(self):
        return list(self.kwargs.get("default_values") or [])


class Slider(Element):
    def option(self, name, position, default=None):
        value = self.kwargs.get(name, self.args[position] if len(self.args) > position else None)
        return default if value is None else value

    def initial_value(self):
        """As the toolkit reads it: a number, rounded to the resolution, a start outside the range at its end."""
        low, high = self.option("range", 0, (None, None))
        low, high = (0 if low is None else low), (100 if high is None else high)
        value = float(self.option("default_value", 1, low))
        resolution = float(self.option("resolution", 2, 1))
        if resolution > 0:
            value = math.floor(value / resolution + 0.5) * resolution
        return float(min(max(value, min(low, high)), max(low, high)))


class Button(Element):
    pass


class Image(Element):
    pass


class Menu(Element):
    pass


class ProgressBar(Element):
    @property
    def value(self):
        """The bar's value: the last count given to update, 0 before."""
        for args, kwargs in reversed(self.updates):
            if args:
                return args[0]
            if "current_count" in kwargs:
                return kwargs["current_count"]
        return 0


class HorizontalSeparator(Element):
    pass


class VerticalSeparator(Element):
    pass


HSeparator = HorizontalSeparator
VSeparator = VerticalSeparator
_VALUED = (Input, Multiline, Listbox, Slider, Menu, StatusBar)  # the elements a read gives a value for


_RAN_OUT = object()  # no scripted step left


def _next_step(reader, title):
    """The next step scripted under `title` for `reader` (a window or the tray), or _RAN_OUT."""
    reader.reads += 1
    if reader.reads > 500:
        raise RuntimeError("%r read 500 times: a loop that never ends" % title)
    queue = recorder.scripts.get(title)
    if not queue:
        return _RAN_OUT
    step = queue.popleft()
    return step(reader) if callable(step) else step


class Window:
    def __init__(self, *args, **kwargs):
        options = _form("Window", *args, **kwargs)
        self.title = options.pop("title")
        self.layout = options.pop("layout")
        self.options = options
        self.closed = False
        self.auto_close = bool(options.get("auto_close"))  # set until a read cancels it
        self._auto_close_kept = False
        self.auto_closed = False
        self.reads = 0
        self.events = []
        self.values = {}
        self._kinds = {}
        unnamed = 0
        for element in self.elements():
            element.window = self
            if isinstance(element, _VALUED):
                key = element.key
                if key is None:
                    key, unnamed = unnamed, unnamed + 1
                self.values[key] = element.initial_value()
                self._kinds[key] = type(element)
        recorder.windows.append(self)

    def elements(self):
        for row in self.layout:
            for element in row:
                yield from element.walk()

    def find(self, key):
        for element in self.elements():
            if element.key == key:
                return element
        for element in self.elements():  # a button without a key goes by its text, as in the toolkit
            if isinstance(element, Button) and element.key is None and element.text == key:
                return element
        raise KeyError(key)

    __getitem__ = find

    def read(self, *args, **kwargs):
        timeout = _form("Window.read", self, *args, **kwargs).get("timeout")
        if self.closed:
            return WIN_CLOSED, None  # as the toolkit: a closed window stays closed
        if timeout:
            self._auto_close_kept = True  # the toolkit's read keeps its own timer in its place
        step = _next_step(self, self.title)
        if step is _RAN_OUT:
            if self.auto_close:
                self.closed = self.auto_closed = True
                return TIMEOUT_KEY, dict(self.values)
            if timeout is not None:
                return TIMEOUT_KEY, dict(self.values)
            self.closed = True
            return WIN_CLOSED, None
        event, values = step if isinstance(step, tuple) else (step, {})
        self.events.append(event)
        if event is WIN_CLOSED:
            self.closed = True
            return WIN_CLOSED, None
        unknown = set(values) - set(self.values)
        if unknown:
            raise KeyError("window %r has no element that gives the values %r"
                           % (self.title, sorted(map(str, unknown))))
        for key, value in values.items():
            if self._kinds[key] is StatusBar:
                raise KeyError("the toolkit gives None for the status bar %r" % (key,))
            self.values[key] = value.rstrip() if self._kinds[key] is Multiline else value
        if timeout is None and not self._auto_close_kept:
            self.auto_close = False
        read = event, dict(self.values)
        for key, kind in self._kinds.items():
            if kind is Menu:
                self.values[key] = None  # the entry chosen shows in this read only
        return read

    def close(self):
        self.closed = True


class PopupRecord:
    def __init__(self, kind, args, kwargs):
        self.kind, self.args, self.kwargs = kind, args, kwargs

    def __repr__(self):
        return "%s%r %r" % (self.kind, self.args, self.kwargs)


def _popup(kind, pressed="OK"):
    """A popup that returns what the toolkit's returns when its button is pressed (None: it closes by itself)."""
    def show(*args, **kwargs):
        _form(kind, *args, **kwargs)
        recorder.popups.append(PopupRecord(kind, args, kwargs))
        return pressed
    show.__name__ = kind
    return show


popup = _popup("popup")
Popup = _popup("Popup")
popup_error = _popup("popup_error", "Error")
popup_auto_close = _popup("popup_auto_close", TIMEOUT_KEY)
popup_annoying = _popup("popup_annoying")


class TrayMessage:
    def __init__(self, tray, title, message, args, kwargs, duration):
        self.tray, self.title, self.message, self.args, self.kwargs = tray, title, message, args, kwargs
        self.duration = duration  # milliseconds the toolkit's notice blocks its caller

    def __repr__(self):
        return "TrayMessage(%r, %r, %r, %r)" % (self.title, self.message, self.args, self.kwargs)


def _picture(icon):
    """Opens a picture as the toolkit does: picture data as given, anything else as a file name."""
    if type(icon) is not bytes and icon not in _PICTURES:
        _open_picture_file(icon)


class SystemTray:
    def __init__(self, *args, **kwargs):
        options = _form("SystemTray", *args, **kwargs)
        if options.get("filename") is not None:
            _picture(options["filename"])
        self.args, self.kwargs = args, kwargs
        self.closed = False
        self.reads = 0
        self.events = []
        recorder.trays.append(self)

    def show_message(self, title, message, *args, **kwargs):
        options = _form("SystemTray.show_message", self, title, message, *args, **kwargs)
        pictures = [options.get(name) for name in ("data_base64", "filename", "data", "messageicon")]
        _picture(next((p for p in pictures if p), SYSTEM_TRAY_MESSAGE_ICON_INFORMATION))
        time = options.get("time", _NOTICE_TIME)
        fade, display = time if isinstance(time, tuple) else (_NOTICE_TIME[0], time)
        recorder.tray_messages.append(TrayMessage(self, title, message, args, kwargs, 2 * fade + display))
        return TIMEOUT_KEY

    def read(self, *args, **kwargs):
        timeout = _form("SystemTray.read", self, *args, **kwargs).get("timeout")
        if self.closed:
            return None
        step = _next_step(self, "SystemTray")
        if step is _RAN_OUT:
            if timeout is not None:
                return TIMEOUT_KEY
            step = None
        else:
            self.events.append(step)
        if step is None:
            self.closed = True
        return step

    def close(self):
        self.closed = True


def theme(*args, **kwargs):
    new_theme = _form("theme", *args, **kwargs).get("new_theme")
    if new_theme is not None:
        recorder.theme_calls.append(new_theme)
        if new_theme not in THEMES:  # as the toolkit: a warning, and a theme at random
            fallback = random.choice(THEMES)
            print("Warning: %r is not a theme of the toolkit; using %s instead" % (new_theme, fallback))
            new_theme = fallback
        recorder.current_theme = new_theme
    return recorder.current_theme


def theme_list():
    return list(THEMES)


def theme_background_color():
    return _background(recorder.current_theme)


class Recorder:
    def __init__(self):
        self.reset()

    def reset(self):
        self.windows = []
        self.popups = []
        self.trays = []
        self.tray_messages = []
        self.theme_calls = []
        self.current_theme = "DarkBlue16"
        self.scripts = {}

    def script(self, title, *steps):
        """Queues the events that windows titled `title` will read, in order."""
        self.scripts.setdefault(title, collections.deque()).extend(steps)

    def titled(self, title):
        return [w for w in self.windows if w.title == title]

    def popups_of(self, kind):
        return [p for p in self.popups if p.kind == kind]


recorder = Recorder()


def as_module():
    """The double as a module object, ready for sys.modules["PySimpleGUI"]."""
    module = types.ModuleType("PySimpleGUI", __doc__)
    for name, value in globals().items():
        if not name.startswith("__") and name not in ("as_module", "collections", "importlib", "inspect", "math",
                                                      "os", "random", "sys", "tkinter", "types"):
            setattr(module, name, value)
    return module
