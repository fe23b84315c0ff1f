"""The start-up splash window of libquillconfig in a real window: drawn at once,
its bar moved by suma without any read of the window."""

import time


def test_splash_window_shows_at_once_and_its_bar_takes_values(sg, ui, monkeypatch):
    import libquillconfig
    monkeypatch.setattr(libquillconfig, "sg", sg)

    start = time.monotonic()
    shown = libquillconfig.splash("voztrama comercial")
    assert time.monotonic() - start < 5        # returned without waiting for anyone
    top = shown.window.TKroot
    top.update()

    texts = ui.texts(top)
    assert texts[0] == "VOZTRAMA COMERCIAL"
    assert "Cargando..." in texts and "Orvan Telisk" in texts
    assert bool(top.overrideredirect()) and bool(top.attributes("-topmost"))

    bar = shown.window["-PROGRESS_BAR-"].widget
    bar_colour, trough = sg._themes.colours()["PROGRESS"]

    def colour_at(share):
        return ui.pixel(bar.winfo_rootx() + int(bar.winfo_width() * share),
                        bar.winfo_rooty() + bar.winfo_height() // 2)

    assert colour_at(0.1) == trough             # at 0 after construction

    shown.suma(45)
    assert colour_at(0.4) == bar_colour
    shown.suma(30)                              # a value, not a step: the bar goes back to 30
    assert colour_at(0.2) == bar_colour and colour_at(0.4) == trough
    ui.shot("libquillconfig_splash", top)

    shown.close()
    assert not top.winfo_exists() and ui.toplevels() == []
