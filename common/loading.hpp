// The entry of a module, as PYBIND11_MODULE writes it, but an error raised while
// the module loads reaches the importer as itself: a missing package gives the
// interpreter's own ModuleNotFoundError naming it, as an import in Python would,
// not pybind11's ImportError("initialization failed") wrapped around it.
//
//     VOZ_MODULE(crmlink, m) {
//         m.attr("requests") = py::module_::import("requests");
//         ...
//     }
#pragma once

#include <pybind11/pybind11.h>

namespace voz {

// Creates the extension module `name` and runs `define` on it. On an error the
// module is dropped and nullptr returned with that error set: a Python error
// unchanged, a C++ one as the interpreter's form that pybind11 gives it in calls.
PyObject *load_module(const char *name, pybind11::module_::module_def *def,
                      void (*define)(pybind11::module_ &));

}  // namespace voz

#define VOZ_MODULE(name, variable)                                                           \
    static ::pybind11::module_::module_def voz_module_def_##name;                            \
    static void voz_define_##name(::pybind11::module_ &);                                    \
    PYBIND11_PLUGIN_IMPL(name) {                                                             \
        PYBIND11_CHECK_PYTHON_VERSION                                                        \
        PYBIND11_ENSURE_INTERNALS_READY                                                      \
        return ::voz::load_module(PYBIND11_TOSTRING(name), &voz_module_def_##name,           \
                                  &voz_define_##name);                                       \
    }                                                                                        \
    void voz_define_##name(::pybind11::module_ &(variable))
