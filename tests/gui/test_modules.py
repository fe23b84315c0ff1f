"""The modules' own windows on the real toolkit: crmlink's error popup, firmscout's choice window.

Each module runs in a process of its own, as the host runs it, with the
stand-in as its PySimpleGUI; a driver queued on tk's timer in that process
acts on the windows while the module blocks in them. The browser is the one
part replaced: it would leave this machine.
"""

import json
import os
import pathlib
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parent.parent
BUNDLE = pathlib.Path(os.environ.get("VOZTRAMA_BUNDLE", REPO / "build" / "bundle")).resolve()

PRELUDE = """
import json, sys, webbrowser
sys.path[:0] = [{gui!r}, {stand_ins!r}, {bundle!r}]
import PySimpleGUI as sg
import tkinter as tk
from tkdriver import UI
ui = UI(sg)
seen = {{"opened": []}}
webbrowser.open = lambda url, new=0, autoraise=True: seen["opened"].append([url, new, autoraise]) or True
def report():
    seen["errors"] = [repr(e) for e in ui.errors]
    print("SEEN " + json.dumps(seen, ensure_ascii=False), flush=True)
"""


def needs(module):
    if not list(BUNDLE.glob(module + ".*.so")):
        pytest.skip("the bundle has no %s module yet" % module)


def run_driven(scenario, cwd):
    """Run a scenario in a fresh interpreter; return its exit status and what its driver saw."""
    script = PRELUDE.format(gui=str(HERE), stand_ins=str(REPO / "stand-ins"), bundle=str(BUNDLE)) + scenario
    done = subprocess.run([sys.executable, "-c", script], cwd=cwd, capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, PYTHONPATH=""))
    lines = [line for line in done.stdout.splitlines() if line.startswith("SEEN ")]
    assert lines, "the driver reported nothing:\n" + done.stdout + done.stderr
    seen = json.loads(lines[-1][5:])
    assert seen["errors"] == [], done.stderr
    return done.returncode, seen


CRMLINK_POPUP = """
def press():
    top = ui.toplevel("ERROR")
    seen["texts"] = ui.texts(top)
    seen["buttons"] = [b.cget("text") for b in ui.widgets(top, tk.Button)]
    ui.shot("crmlink_error", top)
    report()
    ui.click(ui.button(top, "Error"))
ui.after(800, press)
import crmlink
crmlink.apicrmforce()
seen["returned"] = True
report()
"""


def test_crmlink_error_popup_waits_for_the_user_then_the_process_ends(tmp_path):
    needs("crmlink")
    status, seen = run_driven(CRMLINK_POPUP, tmp_path)
    assert status == 0
    assert "returned" not in seen
    assert seen["texts"] == ["ERROR\nNecesito los datos API para seguir "]
    assert seen["buttons"] == ["Error"]
    assert "[api]" in (tmp_path / "config.ini").read_text(encoding="utf-8")


COMPANIES = ["TALV TECNOLOGIA SL", "TALV TECNOLOGIA Y SERVICIOS SA", "GRUPO TALV TECNOLOGIA SA",
             "TALV TECNOLOGIA LEVANTE SL"]


def choice_data():
    pages = {name: name.replace(" ", "-") for name in COMPANIES}
    return {
        "activities": {"TALV-TECNOLOGIA": [{"name": name, "page": page} for name, page in pages.items()]},
        "companies": {page: {"name": name, "labels": [["Razón Social", name],
                                                      ["Domicilio Social", "España, CALLE MAYOR 1, 46001, Valencia"],
                                                      ["Localidad", "Valencia"], ["Provincia", "Valencia"],
                                                      ["Código postal", "46001"], ["CIF", "B46000111"],
                                                      ["Email", "hola@talv.example"]]}
                      for name, page in pages.items()},
    }


CHOOSE_ONE = """
def first_look():
    top = ui.toplevel("Empresa eInforma")
    names = ui.widgets(top, tk.Listbox)[0]
    seen["rows"] = list(names.get(0, "end"))
    seen["on top"] = bool(top.attributes("-topmost"))
    ui.select(names, 0, 2)
    ui.after(300, lambda: ui.shot("firmscout_choice", top))
    ui.after(600, lambda: ui.click(ui.button(top, "Abrir web informacion")))
    ui.after(900, lambda: ui.click(ui.button(top, "USAR DATOS EINFORMA")))
    ui.after(1600, two_chosen)

def two_chosen():
    popup = ui.toplevel("Solo se permite elegir un Registro por telefono")
    seen["popup"] = ui.texts(popup)
    ui.shot("firmscout_only_one", popup)
    ui.click(ui.button(popup, "Error"))
    ui.after(500, one_chosen)

def one_chosen():
    top = ui.toplevel("Empresa eInforma")
    ui.select(ui.widgets(top, tk.Listbox)[0], 0)  # a second click on a row unselects it
    ui.after(300, lambda: ui.click(ui.button(top, "USAR DATOS EINFORMA")))

ui.after(1000, first_look)
import firmscout
seen["result"] = firmscout.firmscout("TALV TECNOLOGIA")
seen["left open"] = [t.title() for t in ui.toplevels()]
report()
"""

CLOSE_IT = """
ui.after(1000, lambda: ui.close_by_wm(ui.toplevel("Empresa eInforma")))
import firmscout
seen["result"] = firmscout.firmscout("TALV TECNOLOGIA")
report()
"""


def test_firmscout_choice_window_takes_one_company(tmp_path, directory_factory):
    needs("firmscout")
    directory = directory_factory(choice_data())
    status, seen = run_driven(CHOOSE_ONE, tmp_path)
    assert status == 0
    assert seen["rows"] == COMPANIES and seen["on top"]
    assert [url for url, *_ in seen["opened"]] == [directory.company_url(COMPANIES[0].replace(" ", "-")),
                                                   directory.company_url(COMPANIES[2].replace(" ", "-"))]
    assert seen["popup"] == ["Solo se permite elegir un Registro por telefono"]
    assert seen["result"]["Razón Social"] == COMPANIES[2]
    assert seen["left open"] == []


def test_firmscout_choice_window_closed_gives_no_data(tmp_path, directory_factory):
    needs("firmscout")
    directory = directory_factory(choice_data())
    status, seen = run_driven(CLOSE_IT, tmp_path)
    assert status == 0
    assert seen["result"] == {}
    assert not any(".html" in path for path in map(str, directory.requests))


SPLASH = """
import libquillconfig
splash = libquillconfig.splash("voztrama")
top = splash.window.TKroot
bar = splash.window["-PROGRESS_BAR-"].widget
probe = (bar.winfo_rootx() + int(bar.winfo_width() * 0.4), bar.winfo_rooty() + bar.winfo_height() // 2)
seen["texts"] = ui.texts(top)
seen["on top"], seen["bare"] = bool(top.attributes("-topmost")), bool(top.overrideredirect())
seen["at 0"] = ui.pixel(*probe)
splash.suma(45)
seen["at 45"] = ui.pixel(*probe)
ui.shot("libquillconfig_splash", top)
splash.suma(30)
seen["at 30"] = ui.pixel(*probe)
seen["colours"] = sg._themes.colours()["PROGRESS"]
splash.close()
seen["left open"] = [t.title() for t in ui.toplevels()]
report()
"""


def test_libquillconfig_splash_shows_at_once_and_moves_its_bar_without_reads(tmp_path):
    needs("libquillconfig")
    status, seen = run_driven(SPLASH, tmp_path)
    assert status == 0
    assert {"VOZTRAMA", "Cargando...", "Orvan Telisk"} <= set(seen["texts"])
    assert seen["on top"] and seen["bare"]
    bar, trough = seen["colours"]
    assert (seen["at 0"], seen["at 45"], seen["at 30"]) == (trough, bar, trough)
    assert seen["left open"] == []
