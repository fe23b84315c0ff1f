// Writing an INI parser (configparser) to its file without ever leaving the file
// emptied, cut short or mixed by a failed write. Where the folder allows it the
// content goes to a temporary file beside the old one, which it then replaces in
// a single rename. Where it does not (the folder refuses a new file or the
// rename, or the file has further hard links that a rename would cut off), the
// file is rewritten in place and its old text is put back when a write fails.
#pragma once

#include <pybind11/pybind11.h>

namespace voz {
namespace py = pybind11;

// Writes the whole content of `parser` (its own `write`) to `path` in `encoding`.
// The errors of the interpreter propagate (an unwritable file, a folder of that
// name, a symbolic-link loop, an unknown encoding, a character the encoding
// cannot hold); the old file is then left as it was. The file keeps its mode; a
// target that is not a regular file (a device) is written into, never replaced.
// Temporary files that a killed rewrite left beside the file are removed.
void write_ini(py::handle parser, py::handle path, py::handle encoding);
void write_ini(py::handle parser, py::handle path);

// `parser.get(section, option, fallback=fallback)`. An interpolation error about
// the client secret's option (a clear secret holding "%") says what is wrong
// without quoting the value, as configparser's own message would.
py::object ini_get(py::handle parser, py::handle section, py::handle option, py::handle fallback);

}  // namespace voz
