// Module libquillconfig: what loading imports, then the members in their order.
#include "libquillconfig.hpp"

#include "loading.hpp"

namespace py = pybind11;

VOZ_MODULE(libquillconfig, m) {
    // PySimpleGUI and psutil are outside packages: a missing one fails the import.
    m.attr("configparser") = py::module_::import("configparser");
    m.attr("os") = py::module_::import("os");
    m.attr("sys") = py::module_::import("sys");
    m.attr("FTP") = py::module_::import("ftplib").attr("FTP");
    m.attr("sg") = py::module_::import("PySimpleGUI");
    m.attr("psutil") = py::module_::import("psutil");
    m.attr("time") = py::module_::import("time");
    m.attr("path") = py::module_::import("os").attr("path");
    m.attr("rmtree") = py::module_::import("shutil").attr("rmtree");
    m.doc() = "The base library: INI completion and value map, resource folder, start-up flags, splash window, self-update.";
    libquillconfig::define_tracker(m);
    libquillconfig::define_splash(m);
    libquillconfig::define_foldimg(m);
    libquillconfig::define_parametros(m);
    libquillconfig::define_defsilencio(m);
    libquillconfig::define_update(m);
    libquillconfig::define_ini(m);
}
