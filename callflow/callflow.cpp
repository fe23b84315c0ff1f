// Module callflow: what the host calls for every incoming telephone call.
// Its imports are bound at load, in this order; Python-Markdown is imported
// only when a new account is enriched.
#include "callflow.hpp"

#include "loading.hpp"

VOZ_MODULE(callflow, m) {
    namespace py = pybind11;
    using py::arg;
    voz::bind_imports(m, {"firmscout", voz::import_as("PySimpleGUI", "sg"), "conf", "webbrowser", "re", "ast"});
    m.doc() = "Call handling: caller lookup, new contact window, account and contact creation, web searches.";

    m.def("validatemail", &callflow::validatemail, arg("text"),
          "True when the whole text is an e-mail address.");
    m.def("altateam", &callflow::altateam, arg("valores"), arg("telefono"), arg("leinforma"), arg("self"),
          "Creates the caller's account and contact in the CRM, enriched from the directory.");
    m.def("blink", &callflow::blink, arg("valores"), arg("telefono"),
          "Opens the chat, web and network searches for the caller.");
    m.def("InfoIn", &callflow::infoin, arg("text"), arg("key"), arg("enable_events") = false,
          "One form row: a right-aligned label and its input field.");
    m.def("alta", &callflow::alta, arg("self"), arg("telefono"),
          "Runs the new contact window for an unknown caller.");
    m.def("buscateam", &callflow::buscateam, arg("self"), arg("ntelf"), arg("tray") = py::none(),
          "Looks the caller's number up among the CRM's accounts and contacts and opens what it finds.");
}
