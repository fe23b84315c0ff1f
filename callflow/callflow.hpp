// Call handling: the lookup of an incoming number in the CRM, the new contact
// window, the creation of the account and contact, and the caller's web searches.
#pragma once

#include <pybind11/pybind11.h>

#include "pycall.hpp"

namespace callflow {
namespace py = pybind11;

// `callflow.<name>` looked up now: the module's imports and its own functions
// are called through the module, so the host and the tests may replace them
// (bound.cpp).
py::object mod(const char *name);

// The helpers below live in shared.cpp.

// The CRM client of the host object `self`: self.variable.crmlink, read at each use.
py::object crm(py::handle self);

// The caller's number with every blank removed (other characters stay).
py::object without_blanks(py::handle telefono);

// Opens pages in new browser tabs (new=2), raised or not, through the module's
// own `webbrowser`; one opener serves a loop of pages.
voz::PageOpener tab_opener(bool autoraise);

// Opens `url` in a new browser tab (new=2), raised or not.
void open_tab(py::handle url, bool autoraise);

py::object validatemail(py::object text);
py::object infoin(py::object text, py::object key, py::object enable_events);
py::object alta(py::object self, py::object telefono);
py::object altateam(py::object valores, py::object telefono, py::object leinforma, py::object self);
py::object blink(py::object valores, py::object telefono);
py::object buscateam(py::object self, py::object ntelf, py::object tray);

}  // namespace callflow
