// The resource folder and the start-up flags. All three read the interpreter's
// sys module at the time of the call, never at load.
#include "libquillconfig.hpp"

#include "pycall.hpp"
#include "resources.hpp"

namespace libquillconfig {

namespace {

const char *kParametrosDoc =
    "control de paremtros\n"
    "ejemplo de uso\n"
    "\n"
    "    self.lpara = parametros()\n"
    "    if self.lpara.activo:\n"
    "        if \"t\" in self.lpara.listaparametro or \"test\" in self.lpara.listaparametro:\n"
    "            # arranque en modo prueba\n"
    "            ...\n"
    "\n"
    "activo: hay argumentos tras la ruta del programa\n"
    "listaparametro: la linea de ordenes en minusculas, la ruta del programa primero;\n"
    "    solo existe cuando activo es cierto\n";

py::object argv() { return voz::module_attr("sys", "argv"); }

py::object foldimg(py::object cdir) { return voz::bundle_path(cdir, "libquillconfig"); }

// An instance is a snapshot: later changes to sys.argv don't reach it. Errors from reading or
// lowering the arguments go to the caller, unlike in `defsilencio`.
void parametros_init(py::object self) {
    // Set before argv is read, so `activo` exists even when no argument follows and
    // `listaparametro` is never created.
    self.attr("activo") = false;
    py::object line = argv();
    // Entry 0 is the program's path, so a length of 1, or an empty list, means no arguments.
    if (py::len(line) > 1) {
        py::list lowered;
        // Fills a new list and leaves sys.argv as it was: ["App.exe", "T"] gives ["app.exe", "t"].
        for (py::handle item : line) lowered.append(item.attr("lower")());
        self.attr("activo") = true;
        self.attr("listaparametro") = lowered;
    }
}

bool defsilencio() {
    try {
        py::object line = argv();
        if (py::len(line) <= 1) return false;
        py::object rest = line[py::slice(1, py::len(line), 1)];
        for (py::handle item : rest) {
            // Only the whole argument counts: "-s" or "s " is no silent flag.
            if (voz::equals(item, "s") || voz::equals(item, "S")) return true;
        }
        return false;
    } catch (py::error_already_set &) {
        return false;
    }
}

}  // namespace

void define_foldimg(py::module_ &m) {
    m.def("foldimg", &foldimg, py::arg("cdir"),
          "Ruta absoluta de cdir dentro de la carpeta de recursos del programa.");
}

void define_parametros(py::module_ &m) {
    py::object cls = voz::make_class(m, "parametros", kParametrosDoc);
    voz::def_method(cls, "__init__", &parametros_init);
}

void define_defsilencio(py::module_ &m) {
    m.def("defsilencio", &defsilencio,
          "Cierto cuando la linea de ordenes lleva el argumento s o S (actualizacion silenciosa).");
}

}  // namespace libquillconfig
