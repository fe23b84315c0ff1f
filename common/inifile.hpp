// Writing an INI parser (configparser) to its file without ever leaving the file
// emptied or cut short: the content goes to a temporary file in the same folder,
// which then replaces the old one in a single rename.
#pragma once

#include <pybind11/pybind11.h>

namespace voz {
namespace py = pybind11;

// Writes the whole content of `parser` (its own `write`) to `path` in `encoding`.
// The errors of the interpreter propagate (an unwritable file, a folder of that
// name, an unknown encoding, a character the encoding cannot hold); the old file
// is then left as it was.
void write_ini(py::handle parser, py::handle path, py::handle encoding);
void write_ini(py::handle parser, py::handle path);

}  // namespace voz
