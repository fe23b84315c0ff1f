// Module firmscout, the company-directory lookup: the page fetch, the search of
// the activity page with its choice window, and the reading of a company page.
#pragma once

#include <pybind11/pybind11.h>

namespace firmscout {
namespace py = pybind11;

// Function `get_request` (fetch.cpp).
void define_fetch(py::module_ &m);

// Function `firmscout` (search.cpp).
void define_search(py::module_ &m);

// The company data of the company page at `address` (chosen by the search);
// `slug` stands in for a missing "Razón Social". An empty dict when the page
// cannot be fetched or has no data block (company.cpp).
py::dict read_company(py::object address, py::object slug);

// `firmscout.<name>` looked up now: what the module bound at load, which the host
// and the tests may replace (bound.cpp).
py::object mod(const char *name);

}  // namespace firmscout
