// See loading.hpp.
#include "loading.hpp"

namespace voz {

namespace py = pybind11;

PyObject *load_module(const char *name, py::module_::module_def *def, void (*define)(py::module_ &)) {
    try {
        // The null argument leaves the module without a documentation string.
        auto m = py::module_::create_extension_module(name, nullptr, def);
        define(m);
        // Ownership passes to the importer; without the release, `m` would drop its reference on
        // return.
        return m.release().ptr();
    } catch (py::error_already_set &e) {
        // Puts the caught exception back as the interpreter's current error, which must accompany
        // the null result.
        e.restore();
    } catch (...) {
        // The same translation as for an error leaving a bound function.
        auto &local = py::detail::get_local_internals().registered_exception_translators;
        auto &global = py::detail::get_internals().registered_exception_translators;
        // The module's own translators go first; the shared ones run only if those decline the
        // exception.
        if (!py::detail::apply_exception_translators(local) &&
            !py::detail::apply_exception_translators(global))
            PyErr_SetString(PyExc_SystemError, "unknown error while the module loads");
    }
    return nullptr;
}

void bind_imports(py::module_ &m, std::initializer_list<Import> imports) {
    for (const Import &one : imports) {
        py::object bound = py::module_::import(one.module);
        // A null member leaves the module itself bound, as with plain imports and import_as.
        if (one.member) bound = bound.attr(one.member);
        m.attr(one.name) = bound;
    }
}

}  // namespace voz
