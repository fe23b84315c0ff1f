"""A config.ini saved by an editor that writes a UTF-8 byte-order mark (older
Windows Notepad): every reader of the file skips the mark, and the file is
written back without it."""

import codecs
import pathlib

import pytest

from conf_helpers import config
from conftest import CRM_KEY, CRM_SECRET

import conf
import crmlink

BOM = codecs.BOM_UTF8
LINKS = '"NIF|string|Razón Social",'


@pytest.fixture
def saved_with_bom():
    text = config(camposlibres=LINKS)
    pathlib.Path("config.ini").write_bytes(BOM + text.encode("utf-8"))
    return text


def written_back():
    data = pathlib.Path("config.ini").read_bytes()
    assert not data.startswith(BOM)
    return data.decode("utf-8")


def test_credentials_reader(saved_with_bom):
    assert crmlink.conf().cvariables == {"api_key": CRM_KEY, "private_key": CRM_SECRET}
    assert written_back().startswith("[api]\napi_key = %s\n" % CRM_KEY)
    assert LINKS in written_back()


def test_settings_object_and_the_client_built_after_it(saved_with_bom, crm, gui):
    settings = conf.conf()
    assert gui.windows == []  # both credentials were read: no settings window
    assert (settings.cvariables["api_key"], settings.cvariables["camposlibres"]) == (CRM_KEY, LINKS)
    assert settings.cvariables["autocierre_tiempo"] == 60 and settings.lnuevo is False
    assert written_back().startswith("[api]\n") and LINKS in written_back()
    # The host's next step on the same file.
    pathlib.Path("config.ini").write_bytes(BOM + saved_with_bom.encode("utf-8"))
    settings.crmlink = crmlink.apicrmforce()
    assert settings.crmlink.logged_in and [r.path for r in crm.requests] == ["/api/v4/login"]
    assert written_back().startswith("[api]\n")

