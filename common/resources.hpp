// The bundle folder and the resource paths inside it. The one-file host unpacks
// itself into a folder and names it in sys._MEIPASS; without that host the
// resources lie beside the module's own file (build/bundle here).
#pragma once

#include <pybind11/pybind11.h>

namespace voz {
namespace py = pybind11;

// The absolute, normalised path of `cdir` inside the bundle folder: sys._MEIPASS
// when the interpreter has it, else the folder of module `module_name`'s file.
// Either slash separates folders in `cdir` (callers write "img\\api.png"); the
// result uses the platform's separator, has "." and ".." resolved and no trailing
// separator, and need not exist. An absolute `cdir` replaces the bundle folder.
// A `cdir` that is no path raises the path functions' TypeError.
py::object bundle_path(py::handle cdir, const char *module_name);

}  // namespace voz
