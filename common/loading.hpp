// The entry of a module, as PYBIND11_MODULE writes it, but an error raised while
// the module loads reaches the importer as itself: a missing package gives the
// interpreter's own ModuleNotFoundError naming it, as an import in Python would,
// not pybind11's ImportError("initialization failed") wrapped around it.
//
//     VOZ_MODULE(crmlink, m) {
//         voz::bind_imports(m, {"requests", "json", voz::import_as("PySimpleGUI", "sg")});
//         ...
//     }
#pragma once

#include <pybind11/pybind11.h>

#include <initializer_list>

namespace voz {

// One of the imports a module binds at load, under the attribute `name`:
// `import module`, or, through the functions below, `import module as name`
// and `from module import member`.
struct Import {
    Import(const char *module) : name(module), module(module) {}
    Import(const char *name, const char *module, const char *member) : name(name), module(module), member(member) {}

    const char *name;
    const char *module;
    const char *member = nullptr;
};

// `import module as name`.
inline Import import_as(const char *module, const char *name) { return Import(name, module, nullptr); }

// `from module import member`.
inline Import from_import(const char *module, const char *member) { return Import(member, module, member); }

// Imports each of `imports` and binds it as an attribute of `m`, in the order
// given, which is the order of the module's contents; a missing package fails
// the load with the interpreter's own error.
void bind_imports(pybind11::module_ &m, std::initializer_list<Import> imports);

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
