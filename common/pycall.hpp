// Small helpers for acting on the interpreter from the modules: the translation
// function, printing, attributes looked up at call time, Python's own "+",
// and plain Python classes whose state lives in their instances' __dict__.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

namespace voz {
namespace py = pybind11;

// Translates `text` through the built-in `_` when one is installed and callable;
// otherwise the text is used as written. Looked up at every use, so a language
// installed later applies to every text produced after it.
py::object tr(py::handle text);
py::object tr(const std::string &text);

// Calls the interpreter's print, so the output reaches sys.stdout as the host set it.
template <typename... Args>
void print(Args &&...args) {
    py::module_::import("builtins").attr("print")(std::forward<Args>(args)...);
}

// `module.name`, looked up now: the host and the tests may replace it after load.
py::object module_attr(const char *module, const char *name);

// Opens `url` with the interpreter's webbrowser.open, looked up at call time.
py::object browser_open(py::handle url, int new_, bool autoraise);

// Python's `a + b` (text joining, number adding) with the interpreter's own rules.
py::object add(py::handle a, py::handle b);

// Python's truth value of `value`.
bool truthy(py::handle value);

// The text form of `value` as str() gives it.
std::string text_of(py::handle value);

// A new plain Python class (no base class but object) named `name` in module `m`,
// with `doc` as its documentation when given.
py::object make_class(py::module_ &m, const char *name, const char *doc = nullptr);

// Binds `f` as the method `name` of a class made by make_class; `f` receives the
// instance as its first parameter. pybind11 takes a function named "__init__" for
// a constructor of its own classes, so the constructor is bound under the name
// "initialize" and stored as __init__.
template <typename Func, typename... Extra>
void def_method(py::object &cls, const char *name, Func &&f, const Extra &...extra) {
    const bool init = std::string(name) == "__init__";
    py::cpp_function method(std::forward<Func>(f), py::name(init ? "initialize" : name),
                            py::is_method(cls),
                            py::sibling(init ? py::none() : py::getattr(cls, name, py::none())),
                            extra...);
    cls.attr(name) = method;
}

}  // namespace voz
