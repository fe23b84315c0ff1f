// Module crmlink: the client of the Forcemanager CRM REST interface v4, with its
// own reader of the credentials in config.ini.
#include "crmlink.hpp"

#include "loading.hpp"

namespace py = pybind11;

VOZ_MODULE(crmlink, m) {
    m.attr("requests") = py::module_::import("requests");
    m.attr("json") = py::module_::import("json");
    m.attr("configparser") = py::module_::import("configparser");
    m.attr("sg") = py::module_::import("PySimpleGUI");
    m.attr("sys") = py::module_::import("sys");
    m.doc() = "The Forcemanager CRM client: the credentials reader and the REST v4 client.";
    crmlink::define_conf(m);
    crmlink::define_client(m);
}
