"""The host program: starts the system, keeps its tray icon, and hands every
incoming call to the call handling.

    /usr/bin/python3 host/voztrama.py [s] [NUMBER ...] < numbers

Run in the folder whose config.ini holds the settings. The numbers given on the
command line are handled first, then those read from standard input, one a
line. A right click on the tray icon opens its menu: the settings window, the
theme chooser, "About..." and "Salir"; a left click opens the settings window. The program ends when its input ends or when
"Salir" is chosen. The words "s" (silent self-update), "t" and "test" are
start-up flags, not numbers. When VOZTRAMA_UPDATE_HOST names an
update server, the program first updates itself from it.
"""

import base64
import os
import pathlib
import queue
import shutil
import subprocess
import sys
import threading
import traceback
import webbrowser

ROOT = pathlib.Path(__file__).resolve().parent.parent
for _folder in (ROOT / "stand-ins", pathlib.Path(os.environ.get("VOZTRAMA_BUNDLE", ROOT / "build" / "bundle"))):
    if str(_folder) not in sys.path:
        sys.path.insert(0, str(_folder))

import PySimpleGUI as sg  # noqa: E402
import libquillconfig  # noqa: E402
import conf  # noqa: E402
import crmlink  # noqa: E402
import callflow  # noqa: E402

APP_NAME = "voztrama"
APP_VERSION = "1.0"

FLAGS = ("s", "t", "test")
MENU_SETTINGS, MENU_THEME, MENU_ABOUT, MENU_QUIT = "Configuración", "Tema", "About...", "Salir"
MENU = ["", [MENU_SETTINGS, MENU_THEME, MENU_ABOUT, "---", MENU_QUIT]]
END = object()  # standard input has ended
POLL_MS = 200


class Voztrama:
    """The host object that call handling receives: `variable` is the settings object."""

    def __init__(self):
        self.lpara = libquillconfig.parametros()
        if os.environ.get("VOZTRAMA_UPDATE_HOST"):
            libquillconfig.update(APP_NAME, APP_VERSION)  # may end the process
        self.variable = conf.conf()
        self.variable.crmlink = crmlink.apicrmforce()
        self.tray = sg.SystemTray(menu=MENU, data_base64=tray_picture(), tooltip="Voztrama")

    def call(self, number):
        """Handles one incoming call; a failure is reported and the host goes on."""
        self.guarded(callflow.buscateam, "la llamada de " + number, self, number, self.tray)

    def menu(self, entry):
        actions = {MENU_SETTINGS: self.variable.inicioconfig, MENU_THEME: self.variable.tema,
                   MENU_ABOUT: conf.Acercade}
        if entry in actions:
            self.guarded(actions[entry], entry)

    @staticmethod
    def guarded(action, what, *args):
        # Exception, not BaseException: the exit requests of the modules still end the program.
        try:
            action(*args)
        except Exception:
            print("Error en %s:" % what, file=sys.stderr)
            traceback.print_exc()

    def run(self, numbers, stream):
        """Handles `numbers`, then the lines of `stream`, until the input ends or "Salir"."""
        calls = queue.Queue()
        for number in numbers:
            calls.put(number)
        threading.Thread(target=read_lines, args=(stream, calls), daemon=True).start()
        try:
            while True:
                event = self.tray.read(timeout=POLL_MS)
                if event is None or event == MENU_QUIT:
                    return
                if event == sg.EVENT_SYSTEM_TRAY_ICON_ACTIVATED:
                    event = MENU_SETTINGS  # a left click: the toolkit's tray opens its menu on a right one only
                self.menu(event)
                while not calls.empty():
                    number = calls.get()
                    if number is END:
                        return
                    self.call(number)
        finally:
            self.tray.close()


def tray_picture():
    """The program's own picture, as base64 text: without one the toolkit's tray icon is empty."""
    with open(os.path.join(libquillconfig.foldimg("img"), "hola.png"), "rb") as picture:
        return base64.b64encode(picture.read())


def read_lines(stream, calls):
    """Puts every number of `stream` (one a line, blank lines skipped) on `calls`, then END."""
    for line in stream:
        if line.strip():
            calls.put(line.strip())
    calls.put(END)


def numbers_of(argv):
    return [a for a in argv[1:] if a.lower() not in FLAGS]


def opens_web_pages(browser):
    """Whether `browser` really shows web pages: a desktop's generic opener does
    only when the desktop names an application for them."""
    if getattr(browser, "name", None) not in ("xdg-open", "gio") or shutil.which("gio") is None:
        return True
    answer = subprocess.run(["gio", "mime", "x-scheme-handler/https"], capture_output=True, text=True,
                            env=dict(os.environ, LC_ALL="C"))
    return answer.returncode == 0 and answer.stdout.startswith("Default application")


def print_page(url, new=0, autoraise=True):
    print("Abriendo " + url, flush=True)
    return True


def browser_or_printer():
    """Without a browser, the pages that would open are printed instead."""
    try:
        browser = webbrowser.get()
    except webbrowser.Error:
        browser = None
    if browser is None or not opens_web_pages(browser):
        webbrowser.open = print_page
        webbrowser.open_new = lambda url: print_page(url, 1)


def main():
    browser_or_printer()
    host = Voztrama()
    host.run(numbers_of(sys.argv), sys.stdin)


if __name__ == "__main__":
    main()
