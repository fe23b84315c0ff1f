"""The self-update's download-and-verify step against a raw ftplib download of the
same 50 MB program from the same server, side by side in one run.

The update step runs from its SIZE request to notice 5 ("Update"), that is the
download through the tracker (each block written and hashed), the signature's
fetch and its check. The raw download is ftplib's retrbinary of the program
into a file. The server (pyftpdlib, tests/ftpserver.py) runs in a process of
its own on 127.0.0.1:212, so run this through the private network:

    /work/wt/isolated /usr/bin/python3 bench/update_download.py [rounds]
"""

import ftplib
import multiprocessing
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
for folder in (ROOT / "tests", ROOT / "stand-ins", BUILD / "bundle"):
    sys.path.insert(0, str(folder))

import guidouble  # noqa: E402

sys.modules["PySimpleGUI"] = guidouble.as_module()
import libquillconfig  # noqa: E402
from ftpserver import UpdateServer  # noqa: E402

APP, USER, PASSWORD = "vzbench", "actualizador", "clave-de-banco"
SIZE = 50 * (1 << 20)


def serve(root, ready, stop):
    server = UpdateServer(root, USER, PASSWORD).start()
    ready.set()
    stop.wait()
    server.stop()


def publish(root, keys):
    key = keys / "firma.key"
    public = subprocess.run([str(BUILD / "tools" / "voztrama-sign"), "keygen", str(key)], capture_output=True,
                            text=True, check=True).stdout.strip()
    folder = root / APP / "2.0"
    folder.mkdir(parents=True)
    program = folder / (APP + ".exe")
    program.write_bytes(os.urandom(1 << 20) * (SIZE >> 20))
    subprocess.run([str(BUILD / "tools" / "voztrama-sign"), "sign", str(key), str(program), APP, "2.0"],
                   check=True)
    return public


class TimedFTP(ftplib.FTP):
    """ftplib's client, noting when the update asks for the program's size."""
    started = None

    def size(self, filename):
        TimedFTP.started = time.perf_counter()
        return super().size(filename)


def update_step(work):
    """Seconds from the update's SIZE to its notice 5."""
    for name in os.listdir(work):
        path = work / name
        if path.is_dir():
            for inner in path.iterdir():
                inner.unlink()
        else:
            path.unlink()
    (work / (APP + ".exe")).write_bytes(b"programa instalado\n")
    (work / "bak").mkdir(exist_ok=True)
    recorder = sys.modules["PySimpleGUI"].recorder
    recorder.reset()
    finished = []
    tray_class = sys.modules["PySimpleGUI"].SystemTray
    real_show = tray_class.show_message

    def show_message(self, title, *args, **kwargs):
        if title == "Update":
            finished.append(time.perf_counter())
        return real_show(self, title, *args, **kwargs)
    tray_class.show_message = show_message
    try:
        libquillconfig.update(APP, "1.0")
    except SystemExit:
        pass
    finally:
        tray_class.show_message = real_show
    if not finished:
        raise RuntimeError("the update did not take the new program: %r" % recorder.tray_messages)
    return finished[0] - TimedFTP.started


def raw_download(target):
    ftp = ftplib.FTP()
    ftp.connect("127.0.0.1", 212, timeout=5)
    ftp.login(USER, PASSWORD)
    ftp.cwd("/%s/2.0" % APP)
    with open(target, "wb") as out:
        started = time.perf_counter()
        ftp.retrbinary("RETR %s.exe" % APP, out.write, 8192)
        elapsed = time.perf_counter() - started
    ftp.quit()
    return elapsed


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    with tempfile.TemporaryDirectory(prefix="banco-actualizacion-") as place:
        place = pathlib.Path(place)
        root, keys, work = place / "ftp", place / "claves", place / "programa"
        for folder in (root, keys, work):
            folder.mkdir()
        public = publish(root, keys)
        os.environ.update(VOZTRAMA_UPDATE_HOST="127.0.0.1", VOZTRAMA_UPDATE_USER=USER,
                          VOZTRAMA_UPDATE_PASSWORD=PASSWORD, VOZTRAMA_UPDATE_PUBLIC_KEY=public)
        sys.argv = ["voztrama", "s"]
        libquillconfig.FTP = TimedFTP
        libquillconfig.time = type("NoPause", (), {"sleep": staticmethod(lambda seconds: None)})
        os.chdir(work)

        ready, stop = multiprocessing.Event(), multiprocessing.Event()
        server = multiprocessing.Process(target=serve, args=(str(root), ready, stop), daemon=True)
        server.start()
        ready.wait(10)
        try:
            raw_download(place / "calentamiento.exe")
            update_times, raw_times = [], []
            for _ in range(rounds):
                update_times.append(update_step(work))
                raw_times.append(raw_download(place / "crudo.exe"))
        finally:
            stop.set()
            server.join(10)

    update_ms, raw_ms = statistics.median(update_times) * 1000, statistics.median(raw_times) * 1000
    print("50 MB program, %d rounds, medians" % rounds)
    print("  update download + verify : %8.1f ms" % update_ms)
    print("  raw ftplib retrbinary    : %8.1f ms" % raw_ms)
    print("  ratio                    : %8.3f  (aim: at most 1.10)" % (update_ms / raw_ms))


if __name__ == "__main__":
    main()
