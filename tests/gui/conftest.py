"""The toolkit's tests run in real windows, on an X server of their own.

The session starts Xvfb on a free display and openbox on it (so windows get
a title bar and the window manager can close them), and puts the real
stand-in, not the unit tests' recording double, in sys.modules["PySimpleGUI"]
for these tests. The `ui` fixture acts on windows while a read blocks:
actions are queued on tk's timer before the read and run on tk's own thread,
as real events (tk's event_generate, or xdotool through the X server).
"""

import os
import shutil
import subprocess
import sys
import time

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from tkdriver import REPO, SCREENSHOTS, UI  # noqa: E402

STAND_INS = os.path.join(REPO, "stand-ins")
SCREEN = (1280, 1024)
NEEDED = ("Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "xprop", "import")


def _wait_for(check, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.05)
    raise RuntimeError("timed out waiting for " + what)


@pytest.fixture(scope="session", autouse=True)
def xserver():
    missing = [tool for tool in NEEDED if shutil.which(tool) is None]
    if missing:
        pytest.fail("the GUI tests need %s (tests/gui/run_xvfb.sh installs them)" % ", ".join(missing))
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", "%dx%dx24" % SCREEN], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = ":" + numbers.readline().strip()
    saved = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = display
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _wait_for(lambda: subprocess.run(["wmctrl", "-m"], capture_output=True).returncode == 0, 10,
              "the window manager")
    os.makedirs(SCREENSHOTS, exist_ok=True)
    yield display
    for process in (wm, server):
        process.terminate()
        process.wait(5)
    if saved is None:
        os.environ.pop("DISPLAY", None)
    else:
        os.environ["DISPLAY"] = saved


@pytest.fixture(scope="session")
def sg(xserver):
    """The real stand-in package, in place of whatever sys.modules held."""
    loaded = sys.modules.get("PySimpleGUI")
    if getattr(loaded, "__file__", "").startswith(STAND_INS):
        # A test file's helpers already imported the modules, and with them the
        # stand-in: a second copy would leave their windows on the first one.
        yield loaded
        return
    saved = {name: module for name, module in sys.modules.items()
             if name == "PySimpleGUI" or name.startswith("PySimpleGUI.")}
    for name in saved:
        del sys.modules[name]
    sys.path.insert(0, STAND_INS)
    import PySimpleGUI
    assert PySimpleGUI.__file__.startswith(STAND_INS)
    yield PySimpleGUI
    sys.path.remove(STAND_INS)
    sys.modules.update(saved)


@pytest.fixture
def ui(sg):
    helper = UI(sg)
    yield helper
    helper.finish()


@pytest.fixture
def double():
    """The unit tests' recording double, emptied, to read beside the toolkit."""
    import guidouble
    guidouble.recorder.reset()
    yield guidouble
    guidouble.recorder.reset()
