// Module conf: imports at load in the order the host expects, then the module's
// own contents. Nothing else happens on import.
#include "conf.hpp"

#include "loading.hpp"

namespace py = pybind11;

VOZ_MODULE(conf, m) {
    for (const char *name : {"configparser", "gettext", "os", "locale", "webbrowser"})
        m.attr(name) = py::module_::import(name);
    m.attr("sg") = py::module_::import("PySimpleGUI");
    for (const char *name : {"sys", "ast", "firmscout", "libquillconfig"})
        m.attr(name) = py::module_::import(name);
    m.doc() = "Settings: config.ini and its value map, the interface language, the settings, link and theme windows.";
    conf::define_foldimg(m);
    conf::define_idioma(m);
    conf::define_class(m);
    conf::define_acercade(m);
}
