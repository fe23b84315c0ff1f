// Module firmscout: the packages bound at load, in their order, then the functions.
#include "firmscout.hpp"

#include "loading.hpp"
#include "pycall.hpp"

namespace firmscout {

py::object mod(const char *name) { return voz::module_attr("firmscout", name); }

}  // namespace firmscout

namespace py = pybind11;

VOZ_MODULE(firmscout, m) {
    m.attr("BeautifulSoup") = py::module_::import("bs4").attr("BeautifulSoup");
    m.attr("requests_html") = py::module_::import("requests_html");
    m.attr("sg") = py::module_::import("PySimpleGUI");
    m.attr("webbrowser") = py::module_::import("webbrowser");
    firmscout::define_fetch(m);
    firmscout::define_search(m);
}
