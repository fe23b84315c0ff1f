"""Each module library exports its module entry and nothing of ours beside it."""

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
