"""Rewrites of config.ini and version.ver under injected faults: whatever fails,
the file ends with its old text or its new text whole, keeps its mode, and the
process umask is never touched. Each rewrite runs in a process of its own
(tests/rewrite_child.py), some as an unprivileged user or under a file-size
limit; read-only folders are made with the immutable attribute, which binds root too."""

import json
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile
import time

import pytest

import conftest

CHILD = pathlib.Path(__file__).with_name("rewrite_child.py")
NOBODY = 65534
OLD = {
    "settings": ("config.ini", "[api]\napi_key = k\nprivate_key = p\n"),
    "credentials": ("config.ini", "[api]\napi_key = k\nprivate_key = p\ncamposlibres = \n"),
    "version record": ("version.ver", "[otra]\nver = 3.1\n\n[vzprograma]\nver = 0.5\n"),
}
WRITERS = list(OLD)


def run_child(folder, writer, fault="", user=None):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(
        [str(conftest.BUNDLE), str(conftest.STAND_INS), str(CHILD.parent)]))
    command = [sys.executable, str(CHILD), writer, fault]
    if user is not None:
        command = ["setpriv", "--reuid=%d" % user, "--regid=%d" % user, "--clear-groups"] + command
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True, env=env, timeout=60)
    assert done.returncode == 0, done.stderr
    printed, _, last = done.stdout.rstrip("\n").rpartition("\n")
    outcome = json.loads(last)
    outcome["printed"] = printed
    return outcome


def attribute(path, flag):
    """chattr +flag on `path`; gives the undo."""
    if shutil.which("chattr") is None or subprocess.run(["chattr", "+" + flag, str(path)]).returncode:
        pytest.skip("no chattr here")
    return lambda: subprocess.run(["chattr", "-" + flag, str(path)], check=True)


@pytest.fixture
def open_folder():
    """A folder that another user can reach (pytest's own are private to root)."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="reescritura-"))
    folder.chmod(0o755)
    yield folder
    subprocess.run(["chattr", "-R", "-i", "-a", str(folder)], capture_output=True)
    shutil.rmtree(folder)


def failed(outcome, writer):
    """The writer reported an error: printed by manejoini, raised by the others."""
    if writer == "settings":
        return outcome["printed"].startswith("No se grabo fichero config  ")
    return "error" in outcome


# fault, the folder and file set up for it, whether the rewrite succeeds.
CASES = ["write error", "file-size limit", "read-only folder", "write error, read-only folder",
         "file-size limit, read-only folder", "sticky folder", "hard link", "device node", "symbolic-link loop"]


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root for chattr, another user and mknod")
@pytest.mark.parametrize("case", CASES)
@pytest.mark.parametrize("writer", WRITERS)
def test_a_rewrite_under_a_fault_leaves_the_old_or_the_new_text_whole(open_folder, writer, case):
    name, old = OLD[writer]
    folder = open_folder / "programa"
    folder.mkdir()
    (folder / "bak").mkdir()          # the self-update's work folder of an earlier run
    target = folder / name
    target.write_text(old, encoding="utf-8")
    target.chmod(0o640)
    fault = next((f for f in ("write error", "file-size limit") if case.startswith(f)), "")
    user, undo, other = None, None, None
    if case == "device node":
        target.unlink()
        try:
            os.mknod(target, stat.S_IFCHR | 0o640, os.makedev(1, 3))   # the null device
        except OSError:
            pytest.skip("no device nodes here")
    elif case == "symbolic-link loop":
        target.unlink()
        os.symlink("bucle.ini", target)
        os.symlink(name, folder / "bucle.ini")
    elif case == "hard link":
        other = open_folder / "otro-nombre.ini"
        os.link(target, other)
    elif case == "sticky folder":
        # Another user may make files here, but not rename over root's writable file.
        folder.chmod(0o1777)
        target.chmod(0o666)
        user = NOBODY
    try:
        if "read-only folder" in case:
            undo = attribute(folder, "i")
        outcome = run_child(folder, writer, fault, user)
    finally:
        if undo:
            undo()

    assert outcome["umask"] == "0027" and outcome["umask_calls"] == []
    if case == "symbolic-link loop":
        assert failed(outcome, writer)
        assert "Too many levels of symbolic links" in outcome["printed"] + outcome.get("error", "")
        assert os.readlink(target) == "bucle.ini" and os.readlink(folder / "bucle.ini") == name
        return
    if case == "device node":
        assert not failed(outcome, writer), outcome
        assert stat.S_ISCHR(os.lstat(target).st_mode) and stat.S_IMODE(os.lstat(target).st_mode) == 0o640
        return
    text = target.read_text(encoding="utf-8")
    if fault:
        assert failed(outcome, writer), outcome
        assert text == old
    else:
        assert not failed(outcome, writer), outcome
        assert text == outcome["expected"]
    assert stat.S_IMODE(target.stat().st_mode) == (0o666 if case == "sticky folder" else 0o640)
    if other is not None:
        assert other.read_text(encoding="utf-8") == text and os.path.samefile(other, target)
    assert sorted(p.name for p in folder.iterdir()) == sorted(["bak", name])


@pytest.mark.parametrize("writer", WRITERS)
def test_a_new_file_takes_the_mode_the_umask_gives(open_folder, writer):
    name, old = OLD[writer]
    if writer == "version record":
        pytest.skip("the version record is written before it is read")
    folder = open_folder / "nuevo"
    folder.mkdir()
    outcome = run_child(folder, "credentials" if writer == "credentials" else writer)
    assert stat.S_IMODE((folder / name).stat().st_mode) == 0o640   # 0666 less the umask 027
    assert outcome["umask"] == "0027" and outcome["umask_calls"] == []


def test_temporary_files_left_by_a_killed_rewrite_are_removed_once_old(workdir):
    conftest.write_config(OLD["settings"][1])
    stale, fresh, unrelated = ".config.ini.0a1b2c3d.tmp", ".config.ini.99999999.tmp", ".otro.ini.0a1b2c3d.tmp"
    for leftover in (stale, fresh, unrelated):
        pathlib.Path(leftover).write_text("[api]\napi_k")
    an_hour_ago = time.time() - 3600
    for leftover in (stale, unrelated):
        os.utime(leftover, (an_hour_ago, an_hour_ago))
    import crmlink

    crmlink.conf()
    assert sorted(os.listdir(workdir)) == sorted(["config.ini", fresh, unrelated])
