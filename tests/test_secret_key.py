"""The per-user key file that protects the client secret: damaged, replaced by a
folder, planted as a symbolic link, hard-linked, someone else's, in a folder open
to others, made by many first uses at once, with HOME unset. Each case ends with
the secret turned back, the empty secret, or a clear error naming the file, and
never a crash."""

import configparser
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import conftest
import crmlink
from conf_helpers import TITLE, config, sample  # noqa: F401  (fixture)

PROTECT = conftest.BUILD / "tools" / "voztrama-protect"
SECRET = "s3creto-ñ"


@pytest.fixture
def key_folder(tmp_path):
    return tmp_path / "xdg" / "voztrama"


def protect(secret, env=None, **options):
    """(exit status, the protected text, the error) of the protecting tool."""
    done = subprocess.run([str(PROTECT)], input=(secret + "\n").encode() if isinstance(secret, str) else secret,
                          capture_output=True, env=env or os.environ.copy(), **options)
    return done.returncode, done.stdout.decode().strip(), done.stderr.decode().strip()


def read_back(protected):
    """The secret that the CRM client's credentials reader turns `protected` into."""
    conftest.write_config("[api]\napi_key = k\nprivate_key = %s\n" % protected)
    return crmlink.conf().cvariables["private_key"]


def stored_key(key_folder):
    status, protected, error = protect(SECRET)
    assert status == 0, error
    assert read_back(protected) == SECRET
    return key_folder / "secret.key", protected


def damage(case, key, folder, tmp_path, read=None):
    """Puts the key file (or its folder) into the state `case` names; `read`
    turns the stored secret back."""
    if case == "empty":
        key.write_bytes(b"")
    elif case == "cut":
        key.write_bytes(key.read_bytes()[:16])
    elif case == "the wrong size":
        key.write_bytes(key.read_bytes() + b"\0" * 8)
    elif case == "a folder in its place":
        key.unlink()
        key.mkdir()
    elif case == "a planted symbolic link":
        # The link names a copy of the very key: following it would open the secret.
        planted = tmp_path / "plantada.key"
        shutil.copy(key, planted)
        planted.chmod(0o600)
        key.unlink()
        key.symlink_to(planted)
    elif case == "a hard link":
        os.link(key, tmp_path / "otro-nombre.key")
    elif case == "someone else's":
        os.chown(key, 65534, 65534)
    elif case == "open to group":
        key.chmod(0o640)
    elif case == "an open folder":
        folder.chmod(0o777)
    elif case == "an open folder, since closed":
        folder.chmod(0o777)
        assert read() == ""                   # found open once ...
        folder.chmod(0o700)                   # ... is never trusted again
    elif case == "a symbolic link to an open folder":
        elsewhere = tmp_path / "abierta"
        folder.rename(elsewhere)
        elsewhere.chmod(0o777)
        folder.symlink_to(elsewhere)


# case, what storing afterwards does: "fresh key" (replaced where safe) or the error's end.
CASES = [
    ("empty", "fresh key"),
    ("cut", "fresh key"),
    ("the wrong size", "fresh key"),
    ("a folder in its place", "secret.key: a folder"),
    ("a planted symbolic link", "fresh key"),
    ("a hard link", "fresh key"),
    ("someone else's", "fresh key"),
    ("open to group", "fresh key"),
    ("an open folder", "fresh key"),
    ("an open folder, since closed", "fresh key"),
    ("a symbolic link to an open folder", "voztrama: a symbolic link"),
]


@pytest.mark.parametrize("case, storing", CASES, ids=[c for c, _ in CASES])
def test_an_untrusted_or_damaged_key_reads_as_empty_and_storing_mends_it_or_says_why(
        key_folder, tmp_path, case, storing):
    if case == "someone else's" and os.geteuid() != 0:
        pytest.skip("needs root to give the file away")
    key, protected = stored_key(key_folder)
    damage(case, key, key_folder, tmp_path, lambda: read_back(protected))

    assert read_back(protected) == ""

    status, again, error = protect(SECRET)
    if storing == "fresh key":
        assert status == 0, error
        assert read_back(again) == SECRET and read_back(protected) == ""
        real = key_folder / "secret.key"
        assert not real.is_symlink() and real.stat().st_nlink == 1 and real.stat().st_uid == os.geteuid()
        assert oct(real.stat().st_mode & 0o777) == "0o600" and oct(key_folder.stat().st_mode & 0o777) == "0o700"
        assert len(real.read_bytes()) == 32
        if case == "a planted symbolic link":
            assert (tmp_path / "plantada.key").read_bytes() != real.read_bytes()
    else:
        assert status == 1 and again == ""
        assert error.startswith("voztrama-protect: unsafe key ") and error.endswith(storing), error
        assert str(key_folder) in error


def test_a_folder_in_place_of_the_key_file_stops_neither_reader(gui, sample, key_folder, tmp_path):
    key, protected = stored_key(key_folder)
    damage("a folder in its place", key, key_folder, tmp_path)
    conftest.write_config(config(api_key="k", private_key=protected))
    assert crmlink.conf().cvariables["private_key"] == ""
    import conf

    conf.conf()
    # The secret is asked for again in the settings window, which starts empty.
    (window,) = gui.titled(TITLE)
    assert window.find("private_key").kwargs["default_text"] == ""


def test_concurrent_first_uses_agree_on_one_key(key_folder):
    for _ in range(4):
        shutil.rmtree(key_folder, ignore_errors=True)
        started = [subprocess.Popen([str(PROTECT)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE) for _ in range(16)]
        outputs = [p.communicate(("secreto %d\n" % i).encode()) for i, p in enumerate(started)]
        assert [p.returncode for p in started] == [0] * 16, [err for _, err in outputs]
        for i, (out, _) in enumerate(outputs):
            assert read_back(out.decode().strip()) == "secreto %d" % i
        assert sorted(os.listdir(key_folder)) == ["secret.key"]


@pytest.mark.skipif(os.geteuid() != 0, reason="needs another user")
def test_without_home_the_key_goes_under_the_password_databases_home(tmp_path):
    # nobody's home in the password database is /nonexistent, which nobody cannot make.
    place = tmp_path / "trabajo"
    place.mkdir()
    os.chmod(tmp_path, 0o755)
    place.chmod(0o777)
    env = {"PATH": os.environ["PATH"]}
    status, protected, error = protect(SECRET, env=env, cwd=place,
                                       preexec_fn=lambda: (os.setgid(65534), os.setuid(65534)))
    assert status == 1 and protected == ""
    assert error == "voztrama-protect: cannot create key folder /nonexistent: Permission denied"
    assert os.listdir(place) == []


def test_a_protected_text_that_is_not_utf8_reads_as_empty(key_folder):
    status, protected, error = protect(b"\xff\xfe no es texto\n")
    assert status == 0, error
    assert read_back(protected) == ""


def test_an_interpolation_error_does_not_quote_the_secret():
    conftest.write_config("[api]\napi_key = k\nprivate_key = abc%muy-secreto\n")
    with pytest.raises(configparser.InterpolationSyntaxError) as raised:
        crmlink.conf()
    assert "muy-secreto" not in str(raised.value) and "private_key" in str(raised.value)
    assert "muy-secreto" not in repr(raised.value.args)
