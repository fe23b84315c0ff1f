"""The caller lookup's own cost: `callflow.buscateam` against the same lookup
written in plain Python, side by side in one run.

For 1, 10, 100 and 1000 records that carry one number (about half accounts,
half contacts), a local CRM service (simulators/crm.py, in a process of its own)
answers both. It answers every match in one page (the real service's pages hold
50; the client asks for one page), so that each size measures as many records. The module runs with the recording GUI double as its toolkit and a
recorder as its browser; the plain lookup sends the same two requests.get with
the same session's headers, decodes them with json, adds the same page address
to every record and calls the same recorder for every page. The ratio is the
module's best time over the plain lookup's best time; 1.00 means the module
adds nothing of its own.

    /usr/bin/python3 bench/buscateam.py [--rounds N]
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import types

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUNDLE = pathlib.Path(os.environ.get("VOZTRAMA_BUNDLE", ROOT / "build" / "bundle")).resolve()
for folder in (ROOT / "tests", ROOT / "stand-ins", ROOT, BUNDLE):
    sys.path.insert(0, str(folder))

import guidouble  # noqa: E402

sys.modules["PySimpleGUI"] = guidouble.as_module()

import requests  # noqa: E402

import callflow  # noqa: E402
import crmlink  # noqa: E402

KEY, SECRET = "clave-bench", "secreto-bench"
NUMBER = "+34 900 123 456"
SIZES = (1, 10, 100, 1000)


class Recorder:
    """The browser of both sides: it keeps the pages asked for."""

    def __init__(self):
        self.pages = []

    def open(self, url, new=0, autoraise=True):
        self.pages.append(url)
        return True


def seed(size):
    def record(i, field):
        return {"id": i + 1, "name": "Registro %d" % i, field: NUMBER, "email": "r%d@example.es" % i}
    contacts = size // 2
    return {"accounts": [record(i, "phone") for i in range(contacts, size)],
            "contacts": [record(i, "phone1") for i in range(contacts)]}


def start_crm(folder, size):
    """The local CRM service for one size, in a process of its own; its two base addresses."""
    seed_file = folder / ("seed-%d.json" % size)
    seed_file.write_text(json.dumps(seed(size)), encoding="utf-8")
    server = subprocess.Popen([sys.executable, "-m", "simulators.crm", "--api-key", KEY, "--private-key", SECRET,
                               "--seed", str(seed_file), "--page-size", str(size)],
                              cwd=ROOT, stdout=subprocess.PIPE, text=True)
    urls = dict(server.stdout.readline().rstrip("\n").split(": ", 1) for _ in range(2))
    return server, urls["api"], urls["web"]


def plain_lookup(client, number, browser):
    """The lookup as Python writes it: the same requests, the same pages."""
    literal = "'" + number.replace("'", "''") + "'"

    def lista(cual, fields):
        where = " " + " OR ".join(field + "=" + literal for field in fields) + "  "
        reply = requests.get("%s/%s" % (client.base_url, cual), headers=client.headers,
                             params={"where": where}).json()
        if type(reply) is not list:
            sys.exit()
        found = []
        for record in reply:
            ident = record.get("id")
            if ident:
                record["web_url"] = client.web + cual + "/" + str(ident)
                found.append(record)
        return found

    accounts = lista("accounts", ("phone", "phone2", "phone3"))
    contacts = lista("contacts", ("phone1", "phone2"))
    for record in contacts:
        browser.open(record["web_url"], new=2, autoraise=True)
    for record in accounts:
        browser.open(record["web_url"], new=2, autoraise=True)


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def measure(size, rounds, folder):
    server, api_url, web_url = start_crm(folder, size)
    try:
        os.environ["VOZTRAMA_CRM_API_URL"], os.environ["VOZTRAMA_CRM_WEB_URL"] = api_url, web_url
        client = crmlink.apicrmforce()
        host = types.SimpleNamespace(variable=types.SimpleNamespace(crmlink=client, cvariables={}))
        module_browser, plain_browser = Recorder(), Recorder()
        callflow.webbrowser = module_browser
        module = lambda: callflow.buscateam(host, NUMBER)  # noqa: E731
        plain = lambda: plain_lookup(client, NUMBER, plain_browser)  # noqa: E731
        module(), plain()
        assert module_browser.pages == plain_browser.pages and len(plain_browser.pages) == size
        # Side by side: the two take turns, so that the machine's moods fall on both.
        module_times, plain_times = [], []
        for _ in range(rounds):
            plain_times.append(timed(plain))
            module_times.append(timed(module))
        return min(module_times), min(plain_times)
    finally:
        server.terminate()
        server.wait(10)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--rounds", type=int, default=0, help="calls per side and size (default: by size)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        folder = pathlib.Path(work)
        os.chdir(folder)
        (folder / "config.ini").write_text("[api]\napi_key = %s\nprivate_key = %s\n" % (KEY, SECRET),
                                           encoding="utf-8")
        os.environ["XDG_CONFIG_HOME"] = str(folder / "xdg")
        print("%8s %14s %14s %7s" % ("records", "buscateam ms", "python ms", "ratio"))
        for size in SIZES:
            rounds = args.rounds or max(200, 40000 // (size + 20))
            module, plain = measure(size, rounds, folder)
            print("%8d %14.3f %14.3f %7.3f" % (size, module * 1e3, plain * 1e3, module / plain), flush=True)


if __name__ == "__main__":
    main()
