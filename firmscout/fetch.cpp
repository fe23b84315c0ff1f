// The page fetch: one HTML session per page, a response only for status 200.
#include "firmscout.hpp"

#include "pycall.hpp"

namespace firmscout {

using namespace pybind11::literals;

namespace {

py::object get_request(py::object url, py::object render) {
    // The rendering's pause and time-out, in seconds.
    const int tiempo = 1;
    const int timeout = 40;
    py::object session = mod("requests_html").attr("HTMLSession")();
    // No time-out or retry of our own: the session's defaults (redirects followed).
    py::object response = session.attr("get")(url);
    py::object status = response.attr("status_code");
    if (status.not_equal(py::int_(200))) {
        session.attr("close")();
        return py::none();
    }
    if (!voz::truthy(render)) {
        // The body is already read in full, so the response outlives its session.
        session.attr("close")();
        return response;
    }
    try {
        response.attr("html").attr("render")("sleep"_a = tiempo, "timeout"_a = timeout);
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
    }
    session.attr("close")();
    return py::none();
}

}  // namespace

void define_fetch(py::module_ &m) {
    m.def("get_request", &get_request, py::arg("url"), py::arg("render") = false,
          "Pagina del directorio: la respuesta si el servidor contesta 200, si no None.\n"
          ":param url: direccion de la pagina\n"
          ":param render: ejecutar los scripts de la pagina (entonces siempre None)\n"
          ":return: respuesta o None");
}

}  // namespace firmscout
