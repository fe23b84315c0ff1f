"""A real FTP update server for the tests: pyftpdlib on 127.0.0.1, port 212.

Two adjustments make it behave like the update server the program meets:
- SIZE is answered in ASCII mode too (ftplib's size() does not switch to binary,
  and pyftpdlib refuses SIZE in ASCII mode);
- name listings come in the folder's own order, never sorted; a test fixes the
  order of a folder by naming it in `order` (FTP path -> names, listed first, in
  that order; the folder's other names follow).

For the failure cases a test may end a download early and cleanly (`short`:
FTP path -> bytes sent, the transfer then reported complete), break it off
(`cut`: FTP path -> bytes sent before the server's read fails, answered 426), or
drop the client altogether (`drop`: FTP path -> bytes sent before the server
closes the data and the control connection without a word), or stall it
(`stall`: FTP path -> bytes sent before the server goes silent for STALL_SECONDS,
longer than the client's time-out, and then ends the transfer). A test may also
make SIZE answer another number (`sizes`: FTP path -> the number). Every command
the server receives is kept in `commands` as (command, argument).

    server = UpdateServer(root, "usuario", "clave", order={"/app": ["1.0", "2.0"]}).start()
    ...
    server.stop()
"""

import logging
import os
import threading
import time
import warnings

with warnings.catch_warnings():
    # pyftpdlib 1.5 still imports asyncore, asynchat, crypt and spwd.
    warnings.simplefilter("ignore", DeprecationWarning)
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

PORT = 212
STALL_SECONDS = 6
# A handler of our own keeps pyftpdlib from setting up logging on stderr by itself.
logging.getLogger("pyftpdlib").addHandler(logging.NullHandler())
logging.getLogger("pyftpdlib").setLevel(logging.WARNING)


class _CutFile:
    """A file that ends early (`fail` false), fails to read (`fail` true), drops
    the connection of `channel` or stalls (`stall`) once `limit` bytes have been
    handed out."""

    def __init__(self, file, limit, fail, channel=None, stall=False):
        self._file, self._left, self._fail, self._channel, self._stall = file, limit, fail, channel, stall

    def read(self, size=-1):
        if self._left <= 0:
            if self._stall:
                # The whole server waits, as a hung one would.
                time.sleep(STALL_SECONDS)
                self._stall = False
                return b""
            if self._channel is not None:
                # Closing the control channel closes its data channel too.
                self._channel.close()
                return b""
            if self._fail:
                # Not an OSError: the server then answers 426 with its own plain text.
                raise RuntimeError("download cut off by the test")
            return b""
        data = self._file.read(self._left if size < 0 else min(size, self._left))
        self._left -= len(data)
        return data

    def __getattr__(self, name):
        return getattr(self._file, name)


class _OrderedFS(AbstractedFS):
    order = {}
    cut = {}
    short = {}
    drop = {}
    stall = {}

    def listdir(self, path):
        names = super().listdir(path)
        wanted = [name for name in self.order.get(self.fs2ftp(path), []) if name in names]
        return wanted + [name for name in names if name not in wanted]

    def open(self, filename, mode):
        file = super().open(filename, mode)
        name = self.fs2ftp(filename)
        if name in self.cut:
            return _CutFile(file, self.cut[name], True)
        if name in self.short:
            return _CutFile(file, self.short[name], False)
        if name in self.drop:
            return _CutFile(file, self.drop[name], False, self.cmd_channel)
        if name in self.stall:
            return _CutFile(file, self.stall[name], False, stall=True)
        return file


class _Handler(FTPHandler):
    commands = None
    sizes = {}
    # Reads go through the file object, so that a cut-off file really breaks the transfer.
    use_sendfile = False

    def pre_process_command(self, line, cmd, arg):
        self.commands.append((cmd, arg))
        return super().pre_process_command(line, cmd, arg)

    def ftp_SIZE(self, path):
        if self.fs.fs2ftp(path) in self.sizes:
            self.respond("213 %d" % self.sizes[self.fs.fs2ftp(path)])
            return None
        kept, self._current_type = self._current_type, "i"
        try:
            return super().ftp_SIZE(path)
        finally:
            self._current_type = kept

    def ftp_NLST(self, path):
        """pyftpdlib's NLST, in the folder's order instead of sorted."""
        try:
            if self.fs.isdir(path):
                listing = list(self.run_as_current_user(self.fs.listdir, path))
            else:
                self.fs.lstat(path)
                listing = [os.path.basename(path)]
        except OSError as err:
            self.respond("550 %s." % (err.strerror or err))
            return None
        data = "".join(name + "\r\n" for name in listing).encode("utf8", self.unicode_errors)
        self.push_dtp_data(data, cmd="NLST")
        return path


class UpdateServer:
    def __init__(self, root, user, password, order=None, cut=None, short=None, drop=None, stall=None, sizes=None,
                 host="127.0.0.1"):
        self.root, self.user, self.password, self.host = str(root), user, password, host
        self.order, self.cut, self.short = dict(order or {}), dict(cut or {}), dict(short or {})
        self.drop, self.stall, self.sizes = dict(drop or {}), dict(stall or {}), dict(sizes or {})
        self.commands = []
        self._server = None
        self._thread = None
        self._stop = threading.Event()

    def start(self):
        authorizer = DummyAuthorizer()
        authorizer.add_user(self.user, self.password, self.root, perm="elr")
        fs = type("TestFS", (_OrderedFS,), {"order": self.order, "cut": self.cut, "short": self.short,
                                            "drop": self.drop, "stall": self.stall})
        handler = type("TestHandler", (_Handler,), {"authorizer": authorizer, "abstracted_fs": fs,
                                                    "commands": self.commands, "sizes": self.sizes})
        try:
            self._server = FTPServer((self.host, PORT), handler)
        except OSError as error:
            raise RuntimeError("the test FTP server cannot listen on %s:%d (%s): is another server using "
                               "the port?" % (self.host, PORT, error.strerror or error)) from error
        self._thread = threading.Thread(target=self._serve, name="ftp-update-server", daemon=True)
        self._thread.start()
        return self

    def _serve(self):
        while not self._stop.is_set():
            self._server.ioloop.loop(0.05, blocking=False)
        self._server.close_all()

    def stop(self):
        if self._thread is not None:
            self._stop.set()
            self._thread.join(10)
            self._thread = None

    def commands_named(self, name):
        return [arg for cmd, arg in self.commands if cmd == name]
