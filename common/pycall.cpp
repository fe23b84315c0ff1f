/*
 * Turns single interpreter operations into calls that hand back owned pybind11 objects and report
 * failure as C++ exceptions. Raw C results pass through `checked`, or through a local test where
 * the function returns a number or a borrowed reference. Names are resolved in sys.modules or the
 * built-ins at the time of the call, except in PageOpener, which keeps what it looked up. The last
 * two functions serve classes built at run time: one creates the type, the other renames an
 * already bound constructor. The interpreter lock must be held throughout.
 */
#include "pycall.hpp"

#include <cstdlib>
#include <cstring>

namespace voz {

py::object checked(PyObject *result) {
    if (!result) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(result);
}

namespace {

// The module `name`: the one sys.modules holds, imported only when it holds none
// (what an import statement gives, without the import machinery's cost).
py::object loaded_module(const char *name) {
    PyObject *found = PyImport_GetModule(py::str(name).ptr());
    if (found) return py::reinterpret_steal<py::object>(found);
    // Null means either that the module is absent or that the lookup failed; only a failure leaves
    // an error set.
    if (PyErr_Occurred()) throw py::error_already_set();
    return py::module_::import(name);
}

}  // namespace

py::object tr(py::handle text) {
    py::object translate = py::getattr(loaded_module("builtins"), "_", py::none());
    if (translate.is_none() || !PyCallable_Check(translate.ptr()))
        return py::reinterpret_borrow<py::object>(text);
    return translate(text);
}

py::object tr(const std::string &text) { return tr(py::str(text)); }

// From the interpreter's built-ins directly: cheaper than the module's attribute,
// and the self-update's tracker asks for one at every block of a download.
py::object builtin(const char *name) {
    PyObject *found = PyDict_GetItemString(PyEval_GetBuiltins(), name);
    if (!found) throw py::key_error(name);
    // The dictionary lends its reference, so the result takes one of its own.
    return py::reinterpret_borrow<py::object>(found);
}

py::object module_attr(const char *module, const char *name) {
    return loaded_module(module).attr(name);
}

PageOpener::PageOpener(py::handle webbrowser, int new_, bool autoraise)
    : open_(webbrowser.attr("open")),
      new_(py::int_(new_)),
      autoraise_(py::bool_(autoraise)),
      keywords_(py::make_tuple("new", "autoraise")) {}

// The call passes one positional argument, the url, followed by two values that the interpreter
// pairs with keywords_ by position. The order new, autoraise must therefore match the tuple built
// in the constructor. The empty slot before the url, announced by the offset flag, lets the callee
// prepend a `self` without copying the array.
py::object PageOpener::operator()(py::handle url) const {
    // The page first, then the values of the keywords named in keywords_.
    PyObject *args[] = {nullptr, url.ptr(), new_.ptr(), autoraise_.ptr()};
    return checked(PyObject_Vectorcall(open_.ptr(), args + 1, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                       keywords_.ptr()));
}

py::object browser_open(py::handle webbrowser, py::handle url, int new_, bool autoraise) {
    return PageOpener(webbrowser, new_, autoraise)(url);
}

bool contains(py::handle container, py::handle item) {
    int found = PySequence_Contains(container.ptr(), item.ptr());
    // A negative result means that the comparison or the container raised, which is different from
    // not found.
    if (found < 0) throw py::error_already_set();
    return found == 1;
}

bool equals(py::handle value, const char *text) { return value.equal(py::str(text)); }

bool text_ends_with(py::handle value, const char *suffix) {
    // The type test comes first, so `endswith` is not looked up on a value that is no text.
    return py::isinstance<py::str>(value) && truthy(value.attr("endswith")(suffix));
}

py::object add(py::handle a, py::handle b) { return checked(PyNumber_Add(a.ptr(), b.ptr())); }

py::object multiply(py::handle a, py::handle b) { return checked(PyNumber_Multiply(a.ptr(), b.ptr())); }

py::object divide(py::handle a, py::handle b) { return checked(PyNumber_TrueDivide(a.ptr(), b.ptr())); }

bool truthy(py::handle value) {
    int result = PyObject_IsTrue(value.ptr());
    if (result < 0) throw py::error_already_set();
    return result == 1;
}

std::string text_of(py::handle value) { return py::str(value).cast<std::string>(); }

py::object make_class(py::module_ &m, const char *name, const char *doc) {
    py::dict body;
    // Set explicitly, since `type` would otherwise take the module's name from whichever Python
    // frame is running.
    body["__module__"] = m.attr("__name__");
    if (doc) body["__doc__"] = py::str(doc);
    py::object cls = builtin("type")(py::str(name), py::make_tuple(builtin("object")), body);
    m.attr(name) = cls;
    return cls;
}

void name_constructor(py::cpp_function &method) {
    py::handle function = py::detail::get_function(method);
    auto record = py::reinterpret_borrow<py::capsule>(PyCFunction_GET_SELF(function.ptr()))
                      .get_pointer<py::detail::function_record>();
    // A copy, because the record's own string is freed below while the old name's length is still
    // needed for the documentation.
    const std::string old_name = record->name;
    // The record's strings are pybind11's own copies, released with free().
    char *name = strdup("__init__");
    std::free(record->name);
    record->name = name;
    // The method definition shares the record's string, so it must be pointed at the new one too.
    record->def->ml_name = name;
    auto *entry = reinterpret_cast<PyCFunctionObject *>(function.ptr())->m_ml;
    // Only a leading name is swapped: "initialize(self" becomes "__init__(self", and the rest of
    // the text is kept.
    if (entry->ml_doc && std::strncmp(entry->ml_doc, old_name.c_str(), old_name.size()) == 0) {
        std::string doc = std::string("__init__") + (entry->ml_doc + old_name.size());
        std::free(const_cast<char *>(entry->ml_doc));
        entry->ml_doc = strdup(doc.c_str());
    }
}

}  // namespace voz
