// Module conf: imports at load in the order the host expects, then the module's
// own contents. Nothing else happens on import.
#include "conf.hpp"

#include "loading.hpp"

VOZ_MODULE(conf, m) {
    voz::bind_imports(m, {"configparser", "gettext", "os", "locale", "webbrowser", voz::import_as("PySimpleGUI", "sg"),
                          "sys", "ast", "firmscout", "libquillconfig"});
    m.doc() = "Settings: config.ini and its value map, the interface language, the settings, link and theme windows.";
    conf::define_foldimg(m);
    conf::define_idioma(m);
    conf::define_class(m);
    conf::define_acercade(m);
}
