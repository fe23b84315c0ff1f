"""Loading each module in a fresh interpreter: an import that fails while a module
loads reaches the importer as the interpreter raised it."""

import subprocess
import sys
import textwrap

import pytest

from conftest import BUNDLE, STAND_INS

MODULES = ["crmlink", "libquillconfig", "firmscout", "conf", "callflow"]


def load(module, prelude):
    """What `import <module>` raises in a new interpreter after `prelude`: its type, name and text."""
    program = textwrap.dedent("""
        import sys
        sys.path[:0] = [%r, %r]
        %s
        try:
            import %s
        except BaseException as error:
            print(type(error).__name__, getattr(error, "name", None), error.__cause__ is None, error, sep="|")
        else:
            print("loaded")
    """) % (str(STAND_INS), str(BUNDLE), prelude, module)
    done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


@pytest.mark.parametrize("module", MODULES)
def test_a_missing_toolkit_gives_the_interpreters_own_error(module):
    assert load(module, 'sys.modules["PySimpleGUI"] = None') == (
        "ModuleNotFoundError|PySimpleGUI|True|import of PySimpleGUI halted; None in sys.modules")


@pytest.mark.parametrize("module", ["crmlink", "firmscout"])
def test_a_missing_http_library_names_itself(module):
    assert load(module, 'sys.modules["requests"] = None').startswith("ModuleNotFoundError|requests|True|")


@pytest.mark.parametrize("module", MODULES)
def test_any_error_while_loading_reaches_the_importer_as_itself(module, tmp_path):
    (tmp_path / "PySimpleGUI.py").write_text("raise LookupError('toolkit broken')\n")
    assert load(module, "sys.path.insert(0, %r)" % str(tmp_path)) == "LookupError|None|True|toolkit broken"


@pytest.mark.parametrize("module", MODULES)
def test_each_module_loads(module):
    assert load(module, "") == "loaded"
