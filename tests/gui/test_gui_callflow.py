"""The new contact window in a real window: typed into and clicked as a person
would, against the local CRM service and the local company directory."""

import time
import tkinter as tk

import pytest

from callflow_helpers import WINDOW, logged_in_client, make_host

NUMBER = "+34 699 000 999"
DIRECTORY = {
    "activities": {"ALFA-SOLAR": [{"name": "ALFA SOLAR SL", "page": "ALFA-SOLAR-SL"}]},
    "companies": {"ALFA-SOLAR-SL": {"name": "ALFA SOLAR SL", "labels": [
        ["Razón Social", "ALFA SOLAR SL"],
        ["Domicilio Social", "España, CALLE MAYOR 1, 28013, Madrid"],
        ["Localidad", "Madrid"],
        ["Código postal", "28013"],
        ["CIF", "B11111111"],
        ["Email", "info@alfa-solar.example"]]}},
}


@pytest.fixture
def callflow(sg, monkeypatch):
    """The module, showing its windows with the real toolkit."""
    import callflow
    import firmscout
    monkeypatch.setattr(callflow, "sg", sg)
    monkeypatch.setattr(firmscout, "sg", sg)
    return callflow


@pytest.fixture
def services(crm_factory, directory_factory, browser):
    crm = crm_factory()
    crm.directory = directory_factory(DIRECTORY)
    crm.client = logged_in_client(crm)
    crm.browser = browser
    return crm


def chain(ui, *actions, gap=500):
    """Runs the actions one after another on tk's timer, the window's loop running between them."""
    def run(index):
        actions[index]()
        if index + 1 < len(actions):
            ui.after(gap, run, index + 1)
    ui.after(1000, run, 0)


def test_filled_and_sent_with_real_events(callflow, ui, services):
    seen = {}
    host = make_host(services.client, camposlibres=' "CodigoPostal|integer|Codpost",  "NIF|string|Cif", ')

    def top():
        return ui.toplevel(WINDOW)

    def entries():
        return ui.widgets(top(), tk.Entry)  # first name, last names, e-mail, company

    def email_colour(name):
        return lambda: seen.__setitem__(name, entries()[2].cget("bg").lower())

    def switch():
        return ui.widgets(top(), tk.Button)[-1]

    def picture():  # the switch's picture, as its pixels
        seen.setdefault("switch", []).append(switch().tk.call(switch().cget("image"), "data"))

    chain(ui,
          email_colour("plain"),
          lambda: (ui.type_into(entries()[0], "Ana"), ui.type_into(entries()[1], "Lopez Gil"),
                   ui.type_into(entries()[2], "ana@e")),
          email_colour("5 characters"),
          lambda: ui.type_into(entries()[2], "x"),
          email_colour("6 characters"),
          lambda: (ui.type_into(entries()[2], ".es"), ui.type_into(entries()[3], "ALFA SOLAR")),
          email_colour("address"),
          picture, lambda: ui.click(switch()),
          picture, lambda: ui.click(switch()),
          picture, lambda: ui.shot("callflow_new_contact", top()),
          lambda: ui.click(ui.widgets(top(), tk.Button)[0]),  # a search button: every search opens
          lambda: ui.click(ui.button(top(), "OK")))
    assert callflow.alta(host, NUMBER) is None

    assert seen["5 characters"] == seen["plain"] and seen["6 characters"] == "orange"
    assert seen["address"] == "blue"
    on, off, on_again = seen["switch"]
    assert on != off and on_again == on
    web = services.web_url
    assert services.browser.urls == [
        "https://wa.me/+34699000999", "https://www.google.com/search?q=699000999",
        "https://www.linkedin.com/search/results/all/?keywords=Ana%20Lopez Gil&origin=GLOBAL_SEARCH_HEADER",
        "https://www.linkedin.com/search/results/all/?keywords=ALFA SOLAR&origin=GLOBAL_SEARCH_HEADER",
        web + "companies/100", web + "contacts/100"]
    account, = services.records["accounts"]
    contact, = services.records["contacts"]
    assert (account["name"], account["city"], account["postcode"], account["vatNumber"]) == (
        "ALFA SOLAR SL", "MADRID", "28013", "B11111111")
    assert (account["Z_CodigoPostal"], account["Z_NIF"], account["phone"]) == (28013, "B11111111", NUMBER)
    assert "<strong>Razón Social:</strong> ALFA SOLAR SL" in account["comment"]
    assert (contact["firstName"], contact["lastName"], contact["email"], contact["accountId"]) == (
        "Ana", "Lopez Gil", "ana@ex.es", 100)
    assert ui.toplevels() == []


def test_switch_off_registers_without_the_directory(callflow, ui, services):
    def fill_and_send():
        top = ui.toplevel(WINDOW)
        nombre, _, _, empresa = ui.widgets(top, tk.Entry)
        ui.type_into(nombre, "Ana")
        ui.type_into(empresa, "ALFA SOLAR")
        ui.click(ui.widgets(top, tk.Button)[-1])
        ui.after(400, lambda: ui.click(ui.button(top, "OK")))

    ui.after(1000, fill_and_send)
    callflow.alta(make_host(services.client), NUMBER)
    account, = services.records["accounts"]
    assert account["name"] == "ALFA SOLAR" and "city" not in account
    assert not services.directory.requests


def test_auto_close_creates_nothing(callflow, ui, services):
    started = time.monotonic()
    callflow.alta(make_host(services.client, autocierre=True, autocierre_tiempo=1), NUMBER)
    assert 0.9 < time.monotonic() - started < 5
    assert not services.requests and not services.browser.opened
    assert ui.toplevels() == []


@pytest.mark.parametrize("how", ["window manager", "Cancelar"])
def test_closing_or_cancel_creates_nothing(callflow, ui, services, how):
    def leave():
        top = ui.toplevel(WINDOW)
        if how == "Cancelar":
            ui.click(ui.button(top, "Cancelar"))
        else:
            ui.close_by_wm(top)

    ui.after(1000, leave)
    callflow.alta(make_host(services.client), NUMBER)
    assert not services.requests and ui.toplevels() == []
