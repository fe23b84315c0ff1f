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

The tray's reads play back the steps scripted under the title "SystemTray"
(events only: a menu entry's label, None for a tray closed); when they have run
out, a read with a time-out returns TIMEOUT_KEY and one without reads as closed.

    gui.script("SystemTray", "Tema", "Salir")
"""

import collections
import types

WIN_CLOSED = WINDOW_CLOSED = None
TIMEOUT_KEY = "__TIMEOUT__"
SYSTEM_TRAY_MESSAGE_ICON_INFORMATION = "icon-information"
SYSTEM_TRAY_MESSAGE_ICON_WARNING = "icon-warning"
SYSTEM_TRAY_MESSAGE_ICON_NOICON = "icon-none"
ICON_BUY_ME_A_COFFEE = b"icon-coffee"
LISTBOX_SELECT_MODE_MULTIPLE = "multiple"
LISTBOX_SELECT_MODE_SINGLE = "single"
LISTBOX_SELECT_MODE_BROWSE = "browse"
LISTBOX_SELECT_MODE_EXTENDED = "extended"

THEMES = ["Default1", "DarkBlue16", "DarkGrey9", "LightGreen", "SandyBeach", "Reddit",
          "DarkTeal10", "LightBlue2", "DarkAmber", "BlueMono", "GreenTan", "TealMono"]


def _background(name):
    return "#%06x" % (sum(ord(c) * 7919 ** i for i, c in enumerate(name)) % 0xFFFFFF)


class Element:
    """One element of a layout: its kind, its arguments and what was done to it."""

    container = False

    def __init__(self, *args, **kwargs):
        self.kind = type(self).__name__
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
    pass


class Input(Element):
    def initial_value(self):
        return self.kwargs.get("default_text", self.args[0] if self.args else "")


class Multiline(Element):
    def initial_value(self):
        return self.kwargs.get("default_text", self.args[0] if self.args else "")


class Listbox(Element):
    @property
    def values(self):
        return self.kwargs.get("values", self.args[0] if self.args else [])

    def initial_value(self):
        return list(self.kwargs.get("default_values") or [])


class Slider(Element):
    def initial_value(self):
        return self.kwargs.get("default_value")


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


T = Txt = Text
I = InputText = In = Input
B = Btn = Button
Col = Column
LBox = LB = Listbox
ML = MLine = Multiline
HSeparator = HSep = HorizontalSeparator
VSeparator = VSep = VerticalSeparator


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
    def __init__(self, title, layout=None, **options):
        self.title = title
        self.layout = layout if layout is not None else options.pop("layout")
        self.options = options
        self.closed = False
        self.auto_closed = False
        self.reads = 0
        self.events = []
        self.values = {}
        for element in self.elements():
            element.window = self
            if element.key is not None and not isinstance(element, (Button, Text, Image)):
                self.values[element.key] = element.initial_value()
        recorder.windows.append(self)

    def elements(self):
        for row in self.layout:
            for element in row:
                yield from element.walk()

    def find(self, key):
        for element in self.elements():
            if element.key == key:
                return element
        raise KeyError(key)

    __getitem__ = find

    def finalize(self):
        return self

    Finalize = finalize

    def read(self, timeout=None, timeout_key=TIMEOUT_KEY, close=False):
        step = _next_step(self, self.title)
        if step is _RAN_OUT:
            if timeout is not None:
                return timeout_key, dict(self.values)
            self.closed = True
            return WIN_CLOSED, None
        event, values = step if isinstance(step, tuple) else (step, {})
        self.events.append(event)
        if event is WIN_CLOSED:
            self.closed = True
            return WIN_CLOSED, None
        self.values.update(values)
        return event, dict(self.values)

    def close(self):
        self.closed = True

    Close = close


class PopupRecord:
    def __init__(self, kind, args, kwargs):
        self.kind, self.args, self.kwargs = kind, args, kwargs

    def __repr__(self):
        return "%s%r %r" % (self.kind, self.args, self.kwargs)


def _popup(kind):
    def show(*args, **kwargs):
        recorder.popups.append(PopupRecord(kind, args, kwargs))
        return "OK"
    show.__name__ = kind
    return show


popup = _popup("popup")
Popup = _popup("Popup")
popup_error = _popup("popup_error")
popup_auto_close = _popup("popup_auto_close")
popup_annoying = _popup("popup_annoying")
popup_ok = _popup("popup_ok")


class TrayMessage:
    def __init__(self, tray, title, message, args, kwargs):
        self.tray, self.title, self.message, self.args, self.kwargs = tray, title, message, args, kwargs

    def __repr__(self):
        return "TrayMessage(%r, %r, %r, %r)" % (self.title, self.message, self.args, self.kwargs)


class SystemTray:
    def __init__(self, *args, **kwargs):
        self.args, self.kwargs = args, kwargs
        self.closed = False
        self.reads = 0
        self.events = []
        recorder.trays.append(self)

    def show_message(self, title, message, *args, **kwargs):
        recorder.tray_messages.append(TrayMessage(self, title, message, args, kwargs))

    def read(self, timeout=None):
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


def theme(new_theme=None):
    if new_theme is not None:
        recorder.theme_calls.append(new_theme)
        recorder.current_theme = new_theme
    return recorder.current_theme


def theme_list():
    return list(THEMES)


def theme_background_color(color=None):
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
        if not name.startswith("__") and name not in ("as_module", "collections", "types"):
            setattr(module, name, value)
    return module
