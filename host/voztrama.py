"""The host program: starts the system, keeps its tray icon, and hands every
incoming call to the call handling.

    /usr/bin/python3 host/voztrama.py [s] [NUMBER ...] < numbers

Run in the folder whose config.ini holds the settings. The numbers given on the
command line are handled first, then those read from standard input, one a
line (blank ones skipped; a line that is not text is reported and skipped). A
right click on the tray icon opens its menu, in the interface language: the
settings window, the theme chooser, "About..." and "Salir"; a left click opens
the settings window. The program ends when its input ends or when "Salir" is
chosen. A call that fails is shown in a tray notice and the next one is handled.
The words "s" (silent self-update), "t" and "test" are start-up flags, not
numbers. When VOZTRAMA_UPDATE_HOST names an update server, the program first
updates itself from it. A CRM that refuses the credentials at start-up sends the
user to the settings window; one that cannot be used ends the program with
status 1.
"""

import base64
import builtins
import os
import pathlib
import queue
import shutil
import subprocess
import sys
import threading
import traceback
import webbrowser

import requests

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
MENU_ENTRIES = [MENU_SETTINGS, MENU_THEME, MENU_ABOUT, "---", MENU_QUIT]
END = object()  # standard input has ended
POLL_MS = 200


class Voztrama:
    """The host object that call handling receives: `variable` is the settings object."""

    def __init__(self):
        self.lpara = libquillconfig.parametros()
        if os.environ.get("VOZTRAMA_UPDATE_HOST"):
            libquillconfig.update(APP_NAME, APP_VERSION)  # may end the process
        self.variable = conf.conf()
        self.tray = None
        self.variable.crmlink = self.client()
        # The settings installed the interface language: the menu's entries are shown in it.
        self.entries = {translated(entry): entry for entry in MENU_ENTRIES}
        self.tray = sg.SystemTray(menu=["", list(self.entries)], data_base64=tray_picture(),
                                 tooltip="Voztrama")

    def client(self):
        """The CRM client. A refused log-in sends the user to the settings window, then the
        client is built again with what was saved; a CRM out of reach ends the program."""
        while True:
            try:
                return crmlink.apicrmforce()
            except KeyError as error:
                if error.args != ("token",):  # a log-in answer without a session: the CRM refused it
                    raise
            except requests.RequestException as error:
                crm_out_of_reach(error)
            self.correct_credentials()

    def correct_credentials(self):
        """Tells the user the credentials were refused and opens the settings window; ends the
        program when they come back unchanged."""
        before = credentials_of(self.variable)
        sg.popup_error(translated("Error"), translated("El CRM no acepta la clave API o el secreto: "
                                                       "corrija los datos API"))
        self.variable.inicioconfig()
        if credentials_of(self.variable) == before:
            fail("El CRM no acepta la clave API o el secreto, y no se han cambiado")

    def call(self, number):
        """Handles one incoming call; a failure is shown and the host goes on."""
        try:
            self.guarded(callflow.buscateam, "la llamada de " + number, translated("Telefono ") + number,
                         self, number, self.tray)
        except SystemExit:
            # The CRM client ends the program on an answer it cannot use: say so first.
            sg.popup_error(translated("Error"), translated("Respuesta inesperada del CRM: el programa termina") +
                           "\n" + translated("Telefono ") + number)
            raise

    def menu(self, entry):
        actions = {MENU_SETTINGS: self.variable.inicioconfig, MENU_THEME: self.variable.tema,
                   MENU_ABOUT: conf.Acercade}
        if entry in actions:
            self.guarded(actions[entry], entry, translated(entry))

    def guarded(self, action, what, shown, *args):
        """Runs `action`; a failure is printed in full and shown to the user as `shown` and a one-line reason."""
        # Exception, not BaseException: the exit requests of the modules still end the program.
        try:
            action(*args)
        except Exception as error:
            print("Error en %s:" % what, file=sys.stderr)
            traceback.print_exc()
            self.notify(translated("Error"), shown + "\n" + reason_of(error))

    def notify(self, title, message):
        """A tray notice, or an error popup while there is no tray."""
        if self.tray is None:
            sg.popup_error(title, message)
        else:
            self.tray.show_message(title, message)

    def run(self, numbers, stream):
        """Handles `numbers`, then the lines of `stream`, until the input ends or "Salir"."""
        calls = queue.Queue()
        for number in numbers:
            calls.put(number)
        threading.Thread(target=read_lines, args=(stream, calls), daemon=True).start()
        try:
            while True:
                event = self.tray.read(timeout=POLL_MS)
                if event is None:
                    return
                # A left click: the toolkit's tray opens its menu on a right one only.
                entry = MENU_SETTINGS if event == sg.EVENT_SYSTEM_TRAY_ICON_ACTIVATED else self.entries.get(event)
                if entry == MENU_QUIT:
                    return
                self.menu(entry)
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
    """Puts every number of `stream` (one a line, blank lines skipped) on `calls`, then END,
    whatever the input holds."""
    try:
        for line in text_lines(stream):
            if line.strip():
                calls.put(line.strip())
    except Exception as error:
        print("Error leyendo la entrada: %s" % reason_of(error), file=sys.stderr)
    finally:
        calls.put(END)


def text_lines(stream):
    """The lines of `stream` as text. Each line is decoded on its own, so one that is not
    text in the stream's encoding is reported and skipped, and the others still count."""
    raw = getattr(stream, "buffer", None)
    if raw is None:
        yield from stream
        return
    for data in raw:
        try:
            yield data.decode(stream.encoding)
        except UnicodeDecodeError:
            print("Línea de la entrada descartada, no es texto %s: %r" % (stream.encoding, data),
                  file=sys.stderr)


def numbers_of(argv):
    """The numbers of the command line: the arguments that are neither flags nor blank."""
    return [a.strip() for a in argv[1:] if a.strip() and a.lower() not in FLAGS]


def translated(text):
    """`text` in the interface language, through the `_` that the settings installed."""
    translate = getattr(builtins, "_", None)
    return translate(text) if callable(translate) else text


def reason_of(error):
    """A one-line reason for `error`: the system's own words when the network failed
    (connection refused, unknown host), else the error's kind and first line."""
    seen, cause = set(), error
    while cause is not None and id(cause) not in seen:
        if isinstance(cause, OSError) and cause.strerror:
            return cause.strerror
        seen.add(id(cause))
        cause = cause.__cause__ or cause.__context__
    lines = str(error).strip().splitlines()
    return type(error).__name__ + (": " + lines[0][:200] if lines else "")


def crm_out_of_reach(error):
    """Ends the program on a CRM that cannot be used at start-up, naming its address and why."""
    address = error.request.url if error.request is not None else os.environ.get("VOZTRAMA_CRM_API_URL", "?")
    reason = reason_of(error)
    sg.popup_error(translated("Error"), translated("El CRM no está disponible") + "\n" + address + "\n" + reason)
    fail("El CRM no está disponible en %s: %s" % (address, reason))


def credentials_of(settings):
    return settings.cvariables["api_key"], settings.cvariables["private_key"]


def fail(line):
    """Ends the program with status 1 after one line on standard error."""
    print(line, file=sys.stderr)
    raise SystemExit(1)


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
