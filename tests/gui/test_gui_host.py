"""The host program as a real process on the test display: a known caller and an
unknown one, whose new contact window is filled and sent with the keyboard
through the X server, against the local CRM service and company directory; and
its tray menu, clicked with the mouse."""

import contextlib
import os
import pathlib
import subprocess
import sys
import time
import tkinter as tk

import pytest

from tkdriver import REPO, SCREENSHOTS

HOST = os.path.join(REPO, "host", "voztrama.py")
SEED = os.path.join(REPO, "simulators", "data", "crm_seed.json")
WINDOW = "Alta nuevo contacto / empresa"
TRAY_MENU = ["Configuración", "Tema", "About...", "---", "Salir"]
KNOWN, UNKNOWN = "+34 600 111 222", "+34 699 000 999"
LINKS = '"CodigoPostal|integer|Codpost", "NIF|string|Cif",'


BUILD = pathlib.Path(os.environ.get("VOZTRAMA_BUNDLE", os.path.join(REPO, "build", "bundle"))).parent


def protect(secret):
    """The client secret as config.ini keeps it."""
    return subprocess.run([str(BUILD / "tools" / "voztrama-protect")], input=secret + "\n", capture_output=True,
                          text=True, check=True).stdout.strip()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=60).stdout


def find_window(*how, seconds=60):
    """The first visible window that xdotool's search finds `how` ("--name", pattern...): searched
    again until found, since a search fails outright when another window goes away meanwhile."""
    end = time.monotonic() + seconds
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", *how], capture_output=True, text=True).stdout
        if found.split():
            return found.split()[0]
        if time.monotonic() > end:
            raise AssertionError("no window found by %r" % (how,))
        time.sleep(0.2)


def fill_new_contact(shot):
    """Types the caller's data as a user would, Tab by Tab, and presses "OK" with the space bar."""
    wid = find_window("--name", "^%s$" % WINDOW)
    time.sleep(1)
    xdotool("windowactivate", "--sync", wid)
    xdotool("key", "--delay", "50", "Tab", "Tab", "Tab", "Tab")
    for text in ("Marta", "Garcia Ruiz", "marta.garcia@acme-solar.example", "ACME SOLAR"):
        xdotool("type", "--delay", "30", text)
        xdotool("key", "Tab")
    time.sleep(0.5)
    subprocess.run(["import", "-frame", "-window", wid, shot], check=True)
    xdotool("key", "--delay", "50", "Tab", "space")


@pytest.fixture
def program(crm_factory, directory, tmp_path):
    """The working folder of the host, its settings, and a browser that writes down every page."""
    crm = crm_factory(seed=SEED)
    pages = tmp_path / "pages.txt"
    recorder = tmp_path / "browser"
    recorder.write_text('#!/bin/sh\necho "$1" >> %s\n' % pages)
    recorder.chmod(0o755)
    pathlib.Path("config.ini").write_text(
        "[api]\napi_key = %s\nprivate_key = %s\ncamposlibres = %s\n\n[windows]\nidioma = es\n"
        "autocierre_tiempo = 6\ntema = DarkBlue16\nappandroid = No\n"
        % (crm.api_key, protect(crm.private_key), LINKS), encoding="utf-8")
    crm.pages = pages
    crm.env = dict(os.environ, BROWSER="%s %%s" % recorder)
    crm.env.pop("VOZTRAMA_UPDATE_HOST", None)
    return crm


@contextlib.contextmanager
def running_host(env, *numbers):
    """The host as a process, its input open for the test; it must then end by itself with status 0."""
    with open("host.out", "w") as out, open("host.err", "w") as err:
        host = subprocess.Popen([sys.executable, HOST, *numbers], stdin=subprocess.PIPE, stdout=out, stderr=err,
                                text=True, env=env)
        try:
            yield host
            assert host.wait(60) == 0, pathlib.Path("host.err").read_text()
        finally:
            if host.poll() is None:
                host.kill()
            host.stdin.close()


def test_known_and_unknown_caller(program, directory):
    shot = os.path.join(SCREENSHOTS, "host_new_contact.png")
    with running_host(program.env, KNOWN) as host:
        host.stdin.write(UNKNOWN + "\n")
        host.stdin.flush()
        fill_new_contact(shot)
        host.stdin.close()
    web = program.web_url
    assert program.pages.read_text().split() == [web + p for p in (
        "contacts/11", "accounts/1", "companies/100", "contacts/100")]
    account = program.records["accounts"][-1]
    contact = program.records["contacts"][-1]
    assert (account["id"], account["name"], account["phone"], account["city"], account["vatNumber"]) == (
        100, "ACME SOLAR SL", UNKNOWN, "MADRID", "B12345678")
    assert (account["Z_CodigoPostal"], account["Z_NIF"]) == (28013, "B12345678")
    assert (contact["firstName"], contact["lastName"], contact["email"], contact["accountId"]) == (
        "Marta", "Garcia Ruiz", "marta.garcia@acme-solar.example", 100)
    assert directory.requests and os.path.getsize(shot) > 0


def geometry(window):
    """X, Y, WIDTH and HEIGHT of a window on the screen."""
    return {k: int(v) for k, v in (line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())}


def click(x, y, button="1"):
    xdotool("mousemove", "0", "0", "mousemove", "--sync", str(x), str(y))
    xdotool("click", button)


def click_tray(button="1"):
    """Clicks the middle of the host's tray icon, the program's own picture."""
    icon = geometry(find_window("--name", "^Voztrama$"))
    assert (icon["WIDTH"], icon["HEIGHT"]) == (32, 32)
    click(icon["X"] + 16, icon["Y"] + 16, button)


def choose_in_tray(sg, label):
    """Right-clicks the host's tray icon, then clicks the entry of the menu that pops up, where a
    menu of the same entries in this process has it."""
    from PySimpleGUI import _tk
    click_tray("3")
    twin = tk.Menu(_tk.root(), tearoff=False)
    for entry in TRAY_MENU:
        twin.add_separator() if entry == "---" else twin.add_command(label=entry)
    y = twin.yposition(twin.index(label)) + 8
    twin.destroy()
    menu = geometry(find_window("--class", "^Menu$"))
    click(menu["X"] + 20, menu["Y"] + y)


def test_tray_menu_about_then_quit(program, sg):
    with running_host(program.env):  # its input stays open: only the menu ends it
        choose_in_tray(sg, "About...")
        about = find_window("--name", "soporte")
        subprocess.run(["wmctrl", "-i", "-c", about], check=True)
        choose_in_tray(sg, "Salir")
    assert program.pages.read_text().split() == [program.env.get("VOZTRAMA_MAKER_URL", "https://voztrama.example")]


def test_readme_first_command_on_a_fresh_clone(tmp_path):
    """scripts/run.sh on a clone of what is committed, without a display: it sets up,
    builds, and runs both sample calls on Xvfb."""
    clone = tmp_path / "clone"
    subprocess.run(["git", "clone", "-q", REPO, str(clone)], check=True)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("VOZTRAMA_") and k not in ("DISPLAY", "XDG_CONFIG_HOME", "PYTHONPATH", "BROWSER")}
    done = subprocess.run(["bash", "scripts/run.sh"], cwd=clone, env=env, capture_output=True, text=True,
                          timeout=900)
    assert done.returncode == 0, done.stderr[-3000:]
    opened = [line.split()[1] for line in done.stdout.splitlines() if line.startswith("Abriendo ")]
    assert [url.split("/#/")[1] for url in opened] == ["contacts/11", "accounts/1", "companies/100",
                                                       "contacts/100"]
    stored = [line for line in done.stdout.splitlines() if line.startswith(("accounts {", "contacts {"))]
    assert len(stored) == 2
    assert stored[0].startswith('accounts {"id": 100, "name": "ACME SOLAR SL", "website": "http://wa.me/34699000999"')
    assert '"city": "MADRID"' in stored[0] and '"Z_CodigoPostal": 28013' in stored[0]
    assert stored[1].startswith('contacts {"id": 100, "firstName": "Marta", "lastName": "Garcia Ruiz"')
    shot = clone / "build" / "screenshots" / "demo-new-contact.png"
    os.replace(shot, os.path.join(SCREENSHOTS, "readme_demo_new_contact.png"))
