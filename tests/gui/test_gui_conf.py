"""The settings window, the free-field link window and the theme chooser in real
windows, clicked as a person would, against the local CRM service and the local
company directory; screenshots under build/screenshots/."""

import builtins
import pathlib
import tkinter as tk

import pytest

from conf_helpers import FREE_FIELDS, SAMPLE, config, stored


class Recording:
    """The toolkit, keeping every window that the module builds."""

    def __init__(self, sg):
        self.sg = sg
        self.windows = []

    def __getattr__(self, name):
        return getattr(self.sg, name)

    def Window(self, *args, **kwargs):
        window = self.sg.Window(*args, **kwargs)
        self.windows.append(window)
        return window


@pytest.fixture
def toolkit(sg, monkeypatch):
    import conf
    import firmscout
    recording = Recording(sg)
    monkeypatch.setattr(conf, "sg", recording)
    monkeypatch.setattr(firmscout, "sg", sg)
    theme = sg.theme()
    yield recording
    sg.theme(theme)


@pytest.fixture
def settings(toolkit, crm_factory, directory_factory, browser):
    """A settings object over a complete file, holding a logged-in CRM client."""
    import conf
    import crmlink
    crm = crm_factory(FREE_FIELDS)
    directory_factory(SAMPLE)
    pathlib.Path("config.ini").write_text(config(api_key=crm.api_key, private_key=crm.private_key, idioma="es",
                                                 appandroid="Si", camposlibres='"NIF|string|Cif",'),
                                          encoding="utf-8")
    obj = conf.conf()
    obj.crmlink = crmlink.apicrmforce()
    obj.secret = crm.private_key
    return obj


def steps(ui, *timed):
    """Runs (delay in ms, action) pairs one after another on tk's timer."""
    def run(index):
        timed[index][1]()
        if index + 1 < len(timed):
            ui.after(timed[index + 1][0], run, index + 1)
    ui.after(timed[0][0], run, 0)


def test_settings_window_saved_through_real_events(ui, toolkit, settings):
    seen = {}

    def window():
        return toolkit.windows[-1]

    def top():
        return window().TKroot

    def picture():
        switch = window()["-ANDROID-"].widget
        seen.setdefault("switch", []).append(switch.tk.call(switch.cget("image"), "data"))

    def slider_right():
        scale = window()["-tiempo-"].widget
        ui.click(scale, scale.winfo_width() - 4, scale.winfo_height() // 3)

    steps(ui,
          (1200, lambda: seen.__setitem__("es", (top().title(), ui.shot("conf_settings_es", top())))),
          (300, lambda: ui.click(window()["fr-I-"].widget)),
          (1200, picture),
          (100, lambda: ui.click(window()["-ANDROID-"].widget)),
          (400, picture),
          (100, slider_right),
          (400, lambda: seen.__setitem__("slider", window()["-tiempo-"].widget.get())),
          (100, lambda: seen.__setitem__("fr", (top().title(), ui.shot("conf_settings_fr", top())))),
          (300, lambda: ui.click(ui.button(top(), "Ok"))))
    assert settings.inicioconfig() is None

    assert seen["es"][0] == "Configuración Voztrama Forcemanager"
    assert seen["fr"][0] == "Paramètres Voztrama Forcemanager"
    on, off = seen["switch"]
    assert on != off
    assert seen["slider"] == 7
    windows = stored()["windows"]
    assert (windows["idioma"], windows["appandroid"], windows["autocierre_tiempo"]) == ("fr", "No", "7")
    assert stored()["api"]["private_key"] != settings.secret
    assert settings.cvariables["autocierre_tiempo"] == 70 and settings.cvariables["appandroid"] is False
    import crmlink
    assert crmlink.apicrmforce().logged_in  # the protected secret reads back
    assert builtins._("Unir") == "Lier"
    assert ui.toplevels() == []


def test_link_window_with_real_clicks(ui, toolkit, settings):
    seen = {}
    settings_title = builtins._("Configuración Voztrama Forcemanager")
    links_title = builtins._("Asignar Campos disponibles")

    def links():
        return ui.toplevel(links_title)

    def choose():
        free, keys = ui.widgets(links(), tk.Listbox)
        seen["offered"] = list(free.get(0, "end"))
        ui.select(free, seen["offered"].index("Fax"))
        ui.select(keys, list(keys.get(0, "end")).index("Email"))

    steps(ui,
          (1200, lambda: ui.click(ui.button(ui.toplevel(settings_title), builtins._("Vincular nuevos campos")))),
          (1200, choose),
          (400, lambda: ui.click(ui.button(links(), builtins._("Unir")))),
          (500, lambda: ui.shot("conf_link_window", links())),
          (300, lambda: ui.click(ui.button(links(), builtins._("Aplicar")))),
          (800, lambda: seen.__setitem__("box", toolkit.windows[0]["-RES-"].widget.get("1.0", "end"))),
          (100, lambda: ui.click(ui.button(ui.toplevel(settings_title), "Ok"))))
    settings.inicioconfig()

    assert seen["offered"] == ["CodigoPostal", "Fax", "Alta"]  # NIF is linked already
    assert seen["box"].rstrip("\n") == "NIF <---> Cif\nFax <-- NEW --> Email"
    assert stored()["api"]["camposlibres"] == '"Fax|string|Email", "NIF|string|Cif",'
    assert ui.toplevels() == []


def test_theme_chooser_previews_and_saves(ui, toolkit, settings, sg):
    seen = {}
    title = builtins._("Configura Aspecto")
    names = sg.theme_list()
    pick = next(n for n in names if n != "DarkBlue16")

    def choose():
        (listbox,) = ui.widgets(ui.toplevel(title), tk.Listbox)
        ui.select(listbox, names.index(pick))

    def look():
        seen["popup"] = [t.title() for t in ui.toplevels()]
        # The picture shows the sample popup over the chooser: drawn first, taken as seen.
        ui.toplevel("Este tema es  %s" % pick).update()
        ui.after(300, lambda: ui.shot("conf_theme_chooser", ui.toplevel(title), as_seen=True))

    steps(ui,
          (1000, choose),
          (800, look),
          (3500, lambda: ui.click(ui.button(ui.toplevel(title), "OK"))))
    assert settings.tema() == pick

    assert "Este tema es  %s" % pick in seen["popup"]
    assert sg.theme() == pick
    assert stored()["windows"]["tema"] == pick and settings.cvariables["tema"] == "DarkBlue16"
    assert ui.toplevels() == []


def test_theme_chooser_salir_saves_nothing(ui, toolkit, settings):
    title = builtins._("Configura Aspecto")
    steps(ui, (1000, lambda: ui.click(ui.button(ui.toplevel(title), "Salir"))))
    assert settings.tema() is None
    assert stored()["windows"]["tema"] == "DarkBlue16"
