"""The company choice window in a real window: several matches, the user opens
two pages, is refused two rows, then takes one, as a person would with the mouse."""

import tkinter as tk

TITLE = "Empresa eInforma"
REFUSAL = "Solo se permite elegir un Registro por telefono"
NAMES = ["ALFA UNO SL", "ALFA DOS SOCIEDAD ANONIMA", "ALFA PEÑA ÁVILA SL", "ALFA TRES"]


def data():
    rows = [{"name": name, "page": "p%d" % i} for i, name in enumerate(NAMES)]
    rows.insert(2, {"name": "BETA SL", "page": "beta"})  # no match: not offered
    companies = {"p%d" % i: {"labels": [["Razón Social", name], ["Localidad", "Ávila"]]}
                 for i, name in enumerate(NAMES)}
    return {"activities": {"ALFA": rows}, "companies": companies}


def test_choice_window_with_several_companies(sg, ui, directory_factory, browser, monkeypatch):
    import firmscout
    monkeypatch.setattr(firmscout, "sg", sg)
    server = directory_factory(data())
    seen = {}

    def parts():
        top = ui.toplevel(TITLE)
        (box,) = ui.widgets(top, tk.Listbox)
        return top, box

    def open_two():
        top, box = parts()
        seen["rows"] = list(box.get(0, "end"))
        seen["size"] = (int(box.cget("width")), int(box.cget("height")))
        seen["on top"] = bool(top.attributes("-topmost"))
        seen["texts"] = ui.texts(top)
        ui.shot("firmscout_choice", top)
        ui.select(box, 0, 2)
        ui.click(ui.button(top, "Abrir web informacion"))
        ui.after(600, press_export)

    def press_export():
        top, _ = parts()
        ui.click(ui.button(top, "USAR DATOS EINFORMA"))
        ui.after(800, dismiss_refusal)

    def dismiss_refusal():
        popup = ui.toplevel(REFUSAL)
        seen["refusal on top"] = bool(popup.attributes("-topmost"))
        ui.shot("firmscout_refusal", popup)
        ui.click(ui.button(popup, "Error"))
        ui.after(600, take_one)

    def take_one():
        top, box = parts()
        seen["after refusal"] = [box.get(i) for i in box.curselection()]
        ui.select(box, 0)  # unselects the first row: one is left
        ui.click(ui.button(top, "USAR DATOS EINFORMA"))

    ui.after(800, open_two)
    datos = firmscout.firmscout("alfa")

    assert seen["rows"] == NAMES
    assert seen["size"] == (len("ALFA DOS SOCIEDAD ANONIMA") + 10, len(NAMES) + 3)
    assert seen["on top"] and seen["refusal on top"]
    assert seen["after refusal"] == ["ALFA UNO SL", "ALFA PEÑA ÁVILA SL"]
    assert browser.opened == [{"url": server.company_url(p), "new": 2, "autoraise": True, "via": "open"}
                              for p in ("p0", "p2")]
    assert datos["Razón Social"] == "ALFA PEÑA ÁVILA SL" and datos["Poblacion"] == "ÁVILA"
    assert datos["webeinform"] == server.company_url("p2")
    assert ui.toplevels() == []


def test_choice_window_closed_by_the_window_manager_gives_no_data(sg, ui, directory_factory, browser, monkeypatch):
    import firmscout
    monkeypatch.setattr(firmscout, "sg", sg)
    server = directory_factory(data())
    ui.after(800, lambda: ui.close_by_wm(ui.toplevel(TITLE)))
    assert firmscout.firmscout("alfa") == {}
    assert not any(r.path.endswith(".html") for r in server.requests)
    assert browser.opened == [] and ui.toplevels() == []
