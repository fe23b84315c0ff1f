/*
 * These helpers run Python operations from C++ and keep Python's error rules: a failing call
 * leaves as error_already_set. Nothing is cached between calls, and the caller must hold the
 * interpreter lock.
 */
#include "pycall.hpp"

namespace voz {

py::object tr(py::handle text) {
    py::module_ builtins = py::module_::import("builtins");
    // A missing "_" and one set to None take the same path. The callable test matters because an
    // interactive interpreter stores its last result under this name.
    py::object translate = py::getattr(builtins, "_", py::none());
    if (translate.is_none() || !PyCallable_Check(translate.ptr()))
        return py::reinterpret_borrow<py::object>(text);
    return translate(text);
}

py::object tr(const std::string &text) { return tr(py::str(text)); }

py::object module_attr(const char *module, const char *name) {
    return py::module_::import(module).attr(name);
}

py::object browser_open(py::handle url, int new_, bool autoraise) {
    using namespace pybind11::literals;
    return module_attr("webbrowser", "open")(url, "new"_a = new_, "autoraise"_a = autoraise);
}

py::object add(py::handle a, py::handle b) {
    PyObject *sum = PyNumber_Add(a.ptr(), b.ptr());
    if (!sum) throw py::error_already_set();
    // PyNumber_Add returns a new reference, so it is taken over here; borrowing it would leak the
    // sum.
    return py::reinterpret_steal<py::object>(sum);
}

bool truthy(py::handle value) {
    int result = PyObject_IsTrue(value.ptr());
    if (result < 0) throw py::error_already_set();
    return result == 1;
}

std::string text_of(py::handle value) { return py::str(value).cast<std::string>(); }

py::object make_class(py::module_ &m, const char *name, const char *doc) {
    py::dict body;
    // Without this entry type() would take the module name from whichever Python frame is running.
    body["__module__"] = m.attr("__name__");
    if (doc) body["__doc__"] = py::str(doc);
    py::object cls = py::module_::import("builtins").attr("type")(
        py::str(name), py::make_tuple(py::module_::import("builtins").attr("object")), body);
    m.attr(name) = cls;
    return cls;
}

}  // namespace voz
