// The CRM client module: the credentials reader (class `conf`) and the client of
// the Forcemanager REST interface v4 (class `apicrmforce`).
#pragma once

#include <pybind11/pybind11.h>

namespace crmlink {
namespace py = pybind11;

// Defines class `conf`, the credentials reader, in `m`.
void define_conf(py::module_ &m);

// Defines class `apicrmforce`, the client, in `m`.
void define_client(py::module_ &m);

// `crmlink.<name>` looked up now: what the module bound at load, which the host
// and the tests may replace (bound.cpp).
py::object mod(const char *name);

}  // namespace crmlink
