"""Every page a module opens goes through that module's own `webbrowser`, as it
stands at the time of the call: a recorder put in place of `<module>.webbrowser`
catches them all, and the interpreter's webbrowser module is never used past it."""

import importlib
import webbrowser

import pytest

import conftest
import callflow
import conf
import firmscout
from callflow_helpers import logged_in_client, make_host
from conf_helpers import SAMPLE, TITLE as SETTINGS

NUMBER = "+34 930 000 003"
SEED = {"accounts": [{"id": 3, "name": "TRES SL", "phone": NUMBER}],
        "contacts": [{"id": 23, "firstName": "Ana", "phone1": NUMBER}]}
CHOICE = "Empresa eInforma"
PAGES = ("WEBAPI", "WEBGITHUB", "WEBREMOTE", "WEBPLAY", "YOUTUBE", "YOUTUBE2", "WEBMARKET")


@pytest.fixture
def own_browser(monkeypatch):
    """A recorder as each module's `webbrowser`; the interpreter's own refuses every page."""
    def refused(url, *args, **kwargs):
        raise AssertionError("opened past the module's binding: " + url)

    monkeypatch.setattr(webbrowser, "open", refused)
    monkeypatch.setattr(webbrowser, "open_new", refused)
    recorders = {}
    for name in ("callflow", "conf", "firmscout"):
        recorders[name] = conftest.Browser()
        monkeypatch.setattr(importlib.import_module(name), "webbrowser", recorders[name])
    return recorders


def calls_open_pages(crm_factory, gui):
    server = crm_factory(seed=SEED)
    host = make_host(logged_in_client(server))
    callflow.buscateam(host, NUMBER)
    callflow.blink({"-Nombre-": "Ana", "-Apellidos-": "Sol", "-Empresa-": "TRES"}, NUMBER)
    callflow.altateam({"-Nombre-": "Ana", "-Apellidos-": "Sol", "-Empresa-": "TRES", "-Email-": ""},
                      NUMBER, False, host)
    web, network = server.web_url, "http://network.example/search/results/all/?keywords=%s&origin=GLOBAL_SEARCH_HEADER"
    return [(web + "contacts/23", 2, True), (web + "accounts/3", 2, True),
            ("http://chat.example/+34930000003", 2, False), ("http://search.example/search?q=930000003", 2, True),
            (network % "Ana%20Sol", 2, True), (network % "TRES", 2, True),
            (web + "companies/100", 2, True), (web + "contacts/100", 2, True)]


def settings_open_pages(crm_factory, gui):
    # A file without its window options: the first-run guide comes first.
    conftest.write_config(f"[api]\napi_key = {conftest.CRM_KEY}\nprivate_key = {conftest.CRM_SECRET}\n")
    obj = conf.conf()
    gui.script(SETTINGS, "-proceso-", "-win-", "-remote-", "About...", "Quit")
    obj.inicioconfig()
    conf.Acercade()
    page = "https://{}.example/".format
    guide = [page("webplay"), page("youtube2"), page("webremote"), page("webapi"), page("webgithub")]
    events = [page("webmarket"), page("youtube"), page("webremote"), page("youtube2"), page("webplay"),
              page("maker")]
    return [(url, 1 if url in (page("webapi"), page("webmarket"), page("youtube")) else 2, True)
            for url in guide + events + [page("maker")]]


def choice_opens_pages(directory, gui):
    names = ["DOS UNO SL", "DOS DOS SL"]
    gui.script(CHOICE, ("verwer", {"-LISTBOX-": names}), None)
    assert firmscout.firmscout("dos") == {}
    return [(directory.company_url(page), 2, True) for page in ("uno", "dos")]


@pytest.mark.parametrize("module", ["callflow", "conf", "firmscout"])
def test_every_page_goes_through_the_module_binding(module, own_browser, gui, crm_factory, directory_factory,
                                                    monkeypatch):
    for name in PAGES:
        monkeypatch.setenv("VOZTRAMA_URL_" + name, "https://%s.example/" % name.lower())
    for name, base in [("MAKER", "https://maker.example/"), ("CHAT", "http://chat.example"),
                       ("SEARCH", "http://search.example"), ("NETWORK", "http://network.example")]:
        monkeypatch.setenv("VOZTRAMA_%s_URL" % name, base)
    monkeypatch.setenv("LC_ALL", "xx_XX.UTF-8")
    if module == "firmscout":
        directory = directory_factory({
            "activities": {"DOS": [{"name": "DOS UNO SL", "page": "uno"}, {"name": "DOS DOS SL", "page": "dos"}]},
            "companies": {}})
        expected = choice_opens_pages(directory, gui)
    elif module == "conf":
        directory_factory(SAMPLE)
        expected = settings_open_pages(crm_factory, gui)
    else:
        expected = calls_open_pages(crm_factory, gui)
    assert [(o["url"], o["new"], o["autoraise"]) for o in own_browser[module].opened] == expected
    others = [name for name, recorder in own_browser.items() if name != module and recorder.opened]
    assert others == []
