// Credentials reader: the API key and client secret from section `api` of
// config.ini, the file rewritten whole at every construction.
#include "crmlink.hpp"

#include "inifile.hpp"
#include "iniread.hpp"
#include "pycall.hpp"
#include "secret.hpp"

namespace crmlink {

using namespace pybind11::literals;

namespace {

void construct(py::object self) {
    py::object parser = mod("configparser").attr("ConfigParser")();
    // A missing file reads as empty.
    voz::read_ini(parser, py::str("config.ini"));
    if (!parser.attr("has_section")("api").cast<bool>()) {
        parser.attr("add_section")("api");
        parser.attr("set")("api", "api_key", "");
        parser.attr("set")("api", "private_key", "");
    }
    voz::write_ini(parser, py::str("config.ini"));

    py::object section = parser[py::str("api")];
    py::dict cvariables;
    cvariables["api_key"] = section[py::str("api_key")];
    py::object stored = voz::ini_get(parser, py::str("api"), py::str("private_key"), py::none());
    if (stored.is_none()) throw py::key_error("private_key");
    cvariables["private_key"] = py::str(voz::reveal_secret(stored.cast<std::string>()));
    self.attr("cvariables") = cvariables;
}

}  // namespace

void define_conf(py::module_ &m) {
    py::object cls = voz::make_class(m, "conf");
    voz::def_method(cls, "__init__", &construct);
}

}  // namespace crmlink
