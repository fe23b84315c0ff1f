// The caller lookup: both CRM queries first, then every contact's page and
// every account's page, the tray notice, and the new contact window when the
// number is unknown.
#include "callflow.hpp"

#include "pycall.hpp"

#include <initializer_list>

namespace callflow {

using namespace pybind11::literals;

namespace {

// The number as a quoted literal of the CRM's filter language: every quote
// inside it doubled, so the number can never end the literal early.
py::object quoted(py::handle ntelf) {
    py::object text = py::isinstance<py::str>(ntelf) ? py::reinterpret_borrow<py::object>(ntelf)
                                                     : py::object(py::str(ntelf));
    return voz::add(py::str("'"), text.attr("replace")("'", "''"), py::str("'"));
}

// One blank, the comparisons joined by " OR ", two blanks.
py::object phone_filter(py::handle ntelf, std::initializer_list<const char *> fields) {
    py::object literal = quoted(ntelf);
    py::list comparisons;
    for (const char *field : fields) comparisons.append(voz::add(py::str(std::string(field) + "="), literal));
    return voz::add(py::str(" "), py::str(" OR ").attr("join")(comparisons), py::str("  "));
}

// Opens every record's page; true when there was at least one.
bool open_records(const voz::PageOpener &open, py::handle records) {
    const py::str web_url("web_url");
    for (py::handle record : records) open(record[web_url]);
    return voz::truthy(records);
}

// No number to look up: none, or a text with nothing but blanks (a withheld
// caller), which would match every record whose phone field is empty.
bool no_number(py::handle ntelf) {
    if (ntelf.is_none()) return true;
    return py::isinstance<py::str>(ntelf) && !voz::truthy(ntelf.attr("strip")());
}

}  // namespace

py::object buscateam(py::object self, py::object ntelf, py::object tray) {
    if (no_number(ntelf)) return py::none();
    bool crear = true;
    py::object accounts = crm(self).attr("Lista")("accounts", "where"_a = phone_filter(ntelf, {"phone", "phone2", "phone3"}));
    py::object contacts = crm(self).attr("Lista")("contacts", "where"_a = phone_filter(ntelf, {"phone1", "phone2"}));
    // webbrowser.open is looked up once for all the pages of this call.
    const voz::PageOpener open = tab_opener(true);
    if (open_records(open, contacts)) crear = false;
    if (open_records(open, accounts)) crear = false;
    if (!tray.is_none())
        tray.attr("show_message")(voz::tr("Verificando"), voz::add(voz::tr("Telefono "), ntelf),
                                  "messageicon"_a = mod("sg").attr("SYSTEM_TRAY_MESSAGE_ICON_INFORMATION"));
    if (crear) mod("alta")(self, ntelf);
    return py::none();
}

}  // namespace callflow
