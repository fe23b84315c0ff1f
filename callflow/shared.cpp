// What the call handling's steps share: the host's CRM client, the caller's
// number without blanks, and the browser tab.
#include "callflow.hpp"

#include "pycall.hpp"

namespace callflow {

py::object crm(py::handle self) { return self.attr("variable").attr("crmlink"); }

py::object without_blanks(py::handle telefono) {
    return telefono.attr("replace")(" ", "");
}

voz::PageOpener tab_opener(bool autoraise) { return voz::PageOpener(mod("webbrowser"), 2, autoraise); }

void open_tab(py::handle url, bool autoraise) { tab_opener(autoraise)(url); }

}  // namespace callflow
