"""What each module library shows of itself: its module entry as its only export,
its documentation, and the constructors of its classes under their own name."""

import importlib
import pydoc
import subprocess

import pytest

from conftest import BUNDLE

LINKER_NAMES = {"_init", "_fini", "_edata", "_end", "__bss_start"}


@pytest.mark.parametrize("library", sorted(BUNDLE.glob("*.so")), ids=lambda p: p.name)
def test_only_the_module_entry_is_exported(library):
    listing = subprocess.run(["nm", "-D", "--defined-only", str(library)], capture_output=True,
                             text=True, check=True).stdout
    names = {line.split()[-1] for line in listing.splitlines() if line.strip()} - LINKER_NAMES
    assert names == {"PyInit_" + library.name.split(".")[0]}


MODULES = ["crmlink", "libquillconfig", "firmscout", "conf", "callflow"]


@pytest.mark.parametrize("name", MODULES)
def test_every_module_says_what_it_is(name):
    doc = importlib.import_module(name).__doc__
    assert doc and doc.strip() == doc and doc.endswith(".")


@pytest.mark.parametrize("module, cls, signature", [
    ("crmlink", "conf", "(self: object)"),
    ("crmlink", "apicrmforce", "(self: object)"),
    ("libquillconfig", "FtpUploadTracker", "(self: object, totalSize: object, file: object, objsplash: object)"),
    ("libquillconfig", "splash", "(self: object, cual: object)"),
    ("libquillconfig", "parametros", "(self: object)"),
    ("conf", "conf", "(self: object)"),
])
def test_constructors_show_the_name_init(module, cls, signature):
    made = getattr(importlib.import_module(module), cls)
    init = vars(made)["__init__"]
    assert init.__name__ == "__init__"
    assert init.__doc__.startswith("__init__" + signature + " -> None")
    assert "__init__" + signature in pydoc.render_doc(made, renderer=pydoc.plaintext)
    # A wrong call is refused before the body runs, and the error names __init__.
    with pytest.raises(TypeError, match=r"^__init__\(\): incompatible function arguments"):
        made(*[object()] * 5)
