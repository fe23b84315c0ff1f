// Reading a settings file that may have been edited by hand: Windows editors
// such as older Notepad put a UTF-8 byte-order mark at its start, which the INI
// parser would take for text before the first section header.
#pragma once

#include <pybind11/pybind11.h>

namespace voz {
namespace py = pybind11;

// Reads the INI file `path` into `parser` (its own `read`) as UTF-8, skipping a
// byte-order mark at the file's start. A missing file reads as empty; the
// parser's errors propagate. Writing the file back (write_ini) leaves the mark out.
void read_ini(py::handle parser, py::handle path);

}  // namespace voz
