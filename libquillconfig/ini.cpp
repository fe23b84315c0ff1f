// INI completion and the value map, on the settings object's own parser
// (`configparser`), model (`modelo`) and settings file (`ficheroini`). Values are
// read through the parser's `get`, so interpolation and its errors are the parser's.
#include "libquillconfig.hpp"

#include "inifile.hpp"
#include "pycall.hpp"

namespace libquillconfig {

using namespace pybind11::literals;

namespace {

// parser.get(section, option, fallback=None): None for a missing section or option.
py::object stored_value(py::handle parser, py::handle section, py::handle option) {
    return voz::ini_get(parser, section, option, py::none());
}

// Adds to the parser every section and option of the model that it lacks, then
// rewrites the settings file whole; true when an option had to be added.
bool manejoini(py::object self, py::object enc) {
    bool lnuevo = false;
    py::object parser = self.attr("configparser");
    py::object modelo = self.attr("modelo");
    for (py::handle mapa : modelo) {
        for (py::handle seccion : mapa) {
            if (!voz::truthy(parser.attr("has_section")(seccion))) parser.attr("add_section")(seccion);
            py::object opciones = mapa[seccion];
            for (py::handle opcion : opciones) {
                // An option present with the empty text keeps it.
                if (!stored_value(parser, seccion, opcion).is_none()) continue;
                parser.attr("set")(seccion, opcion, opciones[opcion]);
                lnuevo = true;
            }
        }
    }
    // Taken outside the rewrite's guard: a settings object without it is the
    // caller's error, not a failed write, and the completion above still stands.
    py::object fichero = self.attr("ficheroini");
    try {
        voz::write_ini(parser, fichero, enc);
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
        // The old file is still whole; the completed parser stands for this run.
        voz::print("No se grabo fichero config ", error.value());
    }
    return lnuevo;
}

// Option name to the parser's value (None when it lacks it), sections dropped.
py::dict actualizar_variables(py::object self) {
    py::dict valores;
    py::object parser = self.attr("configparser");
    for (py::handle mapa : self.attr("modelo")) {
        for (py::handle seccion : mapa) {
            for (py::handle opcion : mapa[seccion]) valores[opcion] = stored_value(parser, seccion, opcion);
        }
    }
    return valores;
}

}  // namespace

void define_ini(py::module_ &m) {
    m.def("actualizar_variables", &actualizar_variables, py::arg("self"),
          "Mapa de valores: cada opcion del modelo con su valor en el fichero, o None si falta.");
    m.def("manejoini", &manejoini, py::arg("self"), py::arg("enc") = "utf-8",
          "Completa config.ini con el modelo y lo graba entero; cierto si faltaba alguna opcion.");
}

}  // namespace libquillconfig
