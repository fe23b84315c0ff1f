// Module libquillconfig, the base library: the INI completion and the value map,
// the resource folder, the start-up flags, the splash window, and the self-update
// with its download tracker. Each define_* adds its members to the module, in the
// order in which the module entry calls them.
#pragma once

#include <pybind11/pybind11.h>

namespace libquillconfig {
namespace py = pybind11;

// Class `FtpUploadTracker`, the download progress tracker (tracker.cpp).
void define_tracker(py::module_ &m);

// Class `splash`, the start-up splash window (splash.cpp).
void define_splash(py::module_ &m);

// Function `update`, the self-update from the FTP update server (update.cpp).
void define_update(py::module_ &m);

// Function `foldimg`, class `parametros` and function `defsilencio` (startup.cpp),
// each defined apart so that `update` can stand between `defsilencio` and the INI functions.
void define_foldimg(py::module_ &m);
void define_parametros(py::module_ &m);
void define_defsilencio(py::module_ &m);

// Functions `actualizar_variables` and `manejoini` (ini.cpp).
void define_ini(py::module_ &m);

// `libquillconfig.<name>` looked up now: what the module bound at load, which the
// host and the tests may replace (bound.cpp).
py::object mod(const char *name);

}  // namespace libquillconfig
