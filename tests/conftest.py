"""Shared fixtures: the bundle on sys.path, the recording GUI double, a recorded
browser, the local CRM service and company directory, and a clean working folder
for every test (config.ini and the secret's key file never leak between tests)."""

import builtins
import os
import pathlib
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUNDLE = pathlib.Path(os.environ.get("VOZTRAMA_BUNDLE", ROOT / "build" / "bundle")).resolve()
BUILD = BUNDLE.parent
STAND_INS = ROOT / "stand-ins"
GUI_RUN = os.environ.get("VOZTRAMA_GUI_TESTS") == "1"

for folder in (ROOT, STAND_INS, BUNDLE):
    if str(folder) not in sys.path:
        sys.path.insert(0, str(folder))

if GUI_RUN:
    # Real windows: the tkinter stand-in is the toolkit.
    collect_ignore_glob = [p.name for p in pathlib.Path(__file__).parent.glob("test_*.py")]
else:
    collect_ignore = ["gui"]
    import guidouble

    sys.modules["PySimpleGUI"] = guidouble.as_module()

CRM_KEY = "clave-api-123"
CRM_SECRET = "secreto-456"


@pytest.fixture(autouse=True)
def workdir(tmp_path, monkeypatch):
    """Each test runs in a folder of its own, with its own per-user key file."""
    folder = tmp_path / "work"
    folder.mkdir()
    monkeypatch.chdir(folder)
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "xdg"))
    translate = builtins.__dict__.get("_", None)
    had = "_" in builtins.__dict__
    yield folder
    # The translation function is process-wide state: put back what was there.
    if had:
        builtins._ = translate
    else:
        builtins.__dict__.pop("_", None)


@pytest.fixture
def gui():
    """The recording GUI double, emptied for this test."""
    if GUI_RUN:
        pytest.skip("the recording double is for unit runs")
    recorder = sys.modules["PySimpleGUI"].recorder
    recorder.reset()
    yield recorder
    recorder.reset()


class Browser:
    def __init__(self):
        self.opened = []

    @property
    def urls(self):
        return [o["url"] for o in self.opened]

    def open(self, url, new=0, autoraise=True):
        self.opened.append({"url": url, "new": new, "autoraise": autoraise, "via": "open"})
        return True

    def open_new(self, url):
        self.opened.append({"url": url, "new": 1, "autoraise": True, "via": "open_new"})
        return True


@pytest.fixture
def browser(monkeypatch):
    """Records every page the modules ask the browser to open."""
    import webbrowser

    recorded = Browser()
    monkeypatch.setattr(webbrowser, "open", recorded.open)
    monkeypatch.setattr(webbrowser, "open_new", recorded.open_new)
    return recorded


def protect(secret):
    """The protected form of `secret`, as the settings window stores it."""
    tool = BUILD / "tools" / "voztrama-protect"
    done = subprocess.run([str(tool)], input=secret + "\n", capture_output=True, text=True,
                          check=True, env=os.environ.copy())
    return done.stdout.strip()


def write_config(text):
    pathlib.Path("config.ini").write_text(text, encoding="utf-8")


@pytest.fixture
def servers():
    """Starts loopback servers for one test and stops them all afterwards."""
    started = []

    def start(server):
        started.append(server.start())
        return server

    yield start
    for server in started:
        server.stop()


@pytest.fixture
def crm_factory(servers, monkeypatch):
    """Starts local CRM services; the client's addresses point at the last one."""
    from simulators.crm import CrmServer

    def start(seed=None, api_key=CRM_KEY, private_key=CRM_SECRET):
        server = servers(CrmServer(api_key=api_key, private_key=private_key, seed=seed))
        monkeypatch.setenv("VOZTRAMA_CRM_API_URL", server.api_url)
        monkeypatch.setenv("VOZTRAMA_CRM_WEB_URL", server.web_url)
        return server

    return start


@pytest.fixture
def crm(crm_factory):
    """A local CRM service with no records."""
    return crm_factory()


@pytest.fixture
def directory_factory(servers, monkeypatch):
    """Starts local company directories; the lookup's base points at the last one."""
    from simulators.directory import DirectoryServer

    def start(data=None):
        server = servers(DirectoryServer(data=data))
        monkeypatch.setenv("VOZTRAMA_DIRECTORY_URL", server.url)
        return server

    return start


@pytest.fixture
def directory(directory_factory):
    """The local company directory with its sample data set."""
    return directory_factory()
