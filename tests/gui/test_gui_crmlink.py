"""crmlink's error popup on the real toolkit: the popup waits for the user, then
the process ends.

Because the popup ends the process, the module runs in a process of its own, as
the host runs it, with the stand-in as its PySimpleGUI; a driver queued on tk's
timer in that process acts on the popup while the module blocks in it.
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
import json, sys
sys.path[:0] = [{gui!r}, {stand_ins!r}, {bundle!r}]
import PySimpleGUI as sg
import tkinter as tk
from tkdriver import UI
ui = UI(sg)
seen = {{}}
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
