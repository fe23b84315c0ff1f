"""Runs one rewrite of an INI file by one of the system's writers, in a process of
its own (so that a file-size limit, another user or an injected write fault touch
nothing else), and prints what came of it as JSON.

    rewrite_child.py WRITER FAULT

WRITER: "settings" (libquillconfig.manejoini on config.ini), "credentials"
(crmlink.conf() on config.ini), "version record" (libquillconfig.update on
version.ver). FAULT: "", "write error" (the second write of the rewrite fails
part-way, once) or "file-size limit" (RLIMIT_FSIZE at the old file's size).
The working folder is the file's folder.
"""

import configparser
import errno
import io
import json
import os
import resource
import sys
import types

import guidouble

sys.modules["PySimpleGUI"] = guidouble.as_module()
import crmlink  # noqa: E402
import libquillconfig  # noqa: E402

MODEL = [{"api": {"api_key": "", "private_key": "", "camposlibres": ""}},
         {"windows": {"idioma": "es", "autocierre_tiempo": "60", "tema": "DarkBlue16", "appandroid": "1"}}]
APP = "vzprograma"


def text_of(parser):
    out = io.StringIO()
    parser.write(out)
    return out.getvalue()


def writer(name):
    """(the file, the call, the text a good rewrite leaves)."""
    if name == "settings":
        parser = configparser.ConfigParser()
        parser.read("config.ini", encoding="utf-8")
        self = types.SimpleNamespace(configparser=parser, modelo=MODEL, ficheroini="config.ini")

        def call():
            return libquillconfig.manejoini(self)
        expected = configparser.ConfigParser()
        expected.read("config.ini", encoding="utf-8")
        for section in MODEL:
            for name_, options in section.items():
                if not expected.has_section(name_):
                    expected.add_section(name_)
                for option, default in options.items():
                    if expected.get(name_, option, fallback=None) is None:
                        expected.set(name_, option, default)
        return "config.ini", call, text_of(expected)
    if name == "credentials":
        expected = configparser.ConfigParser()
        expected.read("config.ini", encoding="utf-8")
        return "config.ini", lambda: crmlink.conf().cvariables, text_of(expected)
    expected = configparser.ConfigParser()
    expected.read("version.ver", encoding="utf-8")
    if not expected.has_section(APP):
        expected.add_section(APP)
    expected.set(APP, "ver", "1.0")
    os.environ.pop("VOZTRAMA_UPDATE_HOST", None)
    sys.argv = ["voztrama", "s"]
    return "version.ver", lambda: libquillconfig.update(APP, "1.0"), text_of(expected)


def inject(fault, size):
    if fault == "file-size limit":
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))
    elif fault == "write error":
        real, calls = os.write, []

        def write(fd, data):
            calls.append(len(data))
            if len(calls) == 1:
                return real(fd, bytes(data)[: max(1, len(data) // 2)])
            if len(calls) == 2:
                raise OSError(errno.EIO, "Error de entrada/salida")
            return real(fd, data)
        os.write = write


def main():
    name, fault = sys.argv[1], sys.argv[2]
    umask_calls = []
    real_umask = os.umask
    os.umask = lambda mask: umask_calls.append(mask) or real_umask(mask)
    os.umask(0o027)
    umask_calls.clear()
    path, call, expected = writer(name)
    size = os.stat(path).st_size if os.path.exists(path) else 0
    inject(fault, size)
    outcome = {"expected": expected.replace("\n", os.linesep)}
    try:
        outcome["result"] = repr(call())
    except OSError as error:
        outcome["error"] = "%s: %s" % (type(error).__name__, error)
    resource.setrlimit(resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    with open("/proc/self/status") as status:
        outcome["umask"] = [line.split()[1] for line in status if line.startswith("Umask:")][0]
    outcome["umask_calls"] = umask_calls
    sys.stdout = sys.__stdout__
    print("\n" + json.dumps(outcome))


main()
