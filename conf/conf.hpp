// Module conf: the settings object, the interface language, the settings window
// with its first-run guide, the free-field link window and the theme chooser.
// Each file defines its part of the module; conf.cpp binds them in load order.
#pragma once

#include <pybind11/pybind11.h>

#include "pycall.hpp"

namespace conf {
namespace py = pybind11;

// `conf.<name>` looked up now: what the module bound at load, which the host and
// the tests may replace (bound.cpp). The toolkit is mod("sg").
py::object mod(const char *name);

// conf.foldimg: the bundle folder's path for `cdir`, falling back to this module's folder.
py::object foldimg(py::object cdir);

// The window icon "hola.ico" of the picture folder.
py::object window_icon();

// conf.idioma: installs the catalogue of `cidioma` as the built-in `_`.
void idioma(py::object cidioma);

// Turns the value map's stored texts into the derived entries (auto-close
// seconds, phone-link flag, auto-close flag), in place.
void derive_values(py::object cvariables);

// The support line of the about popup and the empty-credential error.
py::object support_line();

// Opens a deployment setting's address in the browser.
void open_setting(const char *setting, int new_);

// Prints one line: `what`, then the error's kind and text, its line breaks
// turned into blanks.
void print_failure(const char *what, py::error_already_set &error);

void define_foldimg(py::module_ &m);
void define_idioma(py::module_ &m);
void define_class(py::module_ &m);
void define_acercade(py::module_ &m);

// The methods of class conf, each in its own file.
void inicioconfig(py::object self);
py::object unircamposlibre(py::object self);
py::object tema(py::object self);

}  // namespace conf
