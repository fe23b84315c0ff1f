// Module libquillconfig: what loading imports, then the members in their order.
#include "libquillconfig.hpp"

#include "loading.hpp"

VOZ_MODULE(libquillconfig, m) {
    // PySimpleGUI and psutil are outside packages: a missing one fails the import.
    voz::bind_imports(m, {"configparser", "os", "sys", voz::from_import("ftplib", "FTP"),
                          voz::import_as("PySimpleGUI", "sg"), "psutil", "time", voz::from_import("os", "path"),
                          voz::from_import("shutil", "rmtree")});
    m.doc() = "The base library: INI completion and value map, resource folder, start-up flags, splash window, self-update.";
    libquillconfig::define_tracker(m);
    libquillconfig::define_splash(m);
    libquillconfig::define_foldimg(m);
    libquillconfig::define_parametros(m);
    libquillconfig::define_defsilencio(m);
    libquillconfig::define_update(m);
    libquillconfig::define_ini(m);
}
