// Web searches for a caller: a chat with the number, a web search for it, and
// network searches for the person's and the company's names as typed so far.
#include "callflow.hpp"

#include "pycall.hpp"
#include "settings.hpp"

namespace callflow {

namespace {

py::str base(const char *setting, const char *path) {
    return py::str(voz::deployment_setting(setting) + path);
}

// A text put into a query value: only what would end the value, end the query
// or change what it says is escaped ("%" first, so the escapes stay as written);
// blanks and every other character go as typed.
py::object query_value(py::handle text) {
    static const char *const kEscapes[][2] = {{"%", "%25"}, {"&", "%26"}, {"#", "%23"}, {"+", "%2B"}};
    py::object value = py::reinterpret_borrow<py::object>(text);
    for (const auto &escape : kEscapes) value = value.attr("replace")(escape[0], escape[1]);
    return value;
}

void open_network_search(py::handle keywords) {
    py::object address = voz::add(base("VOZTRAMA_NETWORK_URL", "/search/results/all/?keywords="), keywords,
                                  py::str("&origin=GLOBAL_SEARCH_HEADER"));
    open_tab(address, true);
}

}  // namespace

py::object blink(py::object valores, py::object telefono) {
    py::object number = without_blanks(telefono);
    open_tab(voz::add(base("VOZTRAMA_CHAT_URL", "/"), number), false);
    py::object query = query_value(number.attr("__getitem__")(py::slice(3, 20, 1)));
    open_tab(voz::add(base("VOZTRAMA_SEARCH_URL", "/search?q="), query), true);

    py::object nombre = valores[py::str("-Nombre-")];
    py::object apellidos = valores[py::str("-Apellidos-")];
    if (voz::truthy(voz::add(nombre, apellidos)))
        open_network_search(voz::add(query_value(nombre), py::str("%20"), query_value(apellidos)));
    py::object empresa = valores[py::str("-Empresa-")];
    if (voz::truthy(empresa)) open_network_search(query_value(empresa));
    return py::none();
}

}  // namespace callflow
