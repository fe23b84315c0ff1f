// Small helpers for acting on the interpreter from the modules, one for each act
// that several modules repeat: the translation function, printing, attributes
// looked up at call time, the browser, membership, arithmetic, comparison with
// a name, window rows, and plain Python classes whose state lives in their
// instances' __dict__.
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

// The new reference that one of the interpreter's C functions returned, or the
// error it set, raised.
py::object checked(PyObject *result);

// The interpreter's built-in `name` (int, open, round, dict, ...), looked up now.
py::object builtin(const char *name);

// Calls the interpreter's print, so the output reaches sys.stdout as the host set it.
template <typename... Args>
void print(Args &&...args) {
    builtin("print")(std::forward<Args>(args)...);
}

// `module.name`, looked up now: the host and the tests may replace it after load.
py::object module_attr(const char *module, const char *name);

// Opens pages through `webbrowser`, the calling module's own binding as looked
// up by the caller. `webbrowser.open` is looked up once, when the opener is
// made, and its keywords are made once: a loop over many pages makes one opener
// and calls it for each page.
class PageOpener {
public:
    PageOpener(py::handle webbrowser, int new_, bool autoraise);
    // webbrowser.open(url, new=new_, autoraise=autoraise).
    py::object operator()(py::handle url) const;

private:
    py::object open_;
    py::object new_;
    py::object autoraise_;
    py::tuple keywords_;
};

// Opens one page: webbrowser.open(url, new=new_, autoraise=autoraise), where
// `webbrowser` is the calling module's binding (e.g. mod("webbrowser")).
py::object browser_open(py::handle webbrowser, py::handle url, int new_, bool autoraise);

// Python's `item in container`.
bool contains(py::handle container, py::handle item);

// Python's `value == text`: how a window's event, a stored option or a field of
// a reply is compared with a name.
bool equals(py::handle value, const char *text);

// True when `value` is a text that ends with `suffix` (an event that is no text
// has no ending).
bool text_ends_with(py::handle value, const char *suffix);

// Python's `a + b + ...` (text joining, number adding), from the left, with the
// interpreter's own rules.
py::object add(py::handle a, py::handle b);
template <typename... More>
py::object add(py::handle a, py::handle b, py::handle c, const More &...more) {
    return add(add(a, b), c, more...);
}

// Python's `a * b` and `a / b`.
py::object multiply(py::handle a, py::handle b);
py::object divide(py::handle a, py::handle b);

// Python's truth value of `value`.
bool truthy(py::handle value);

// The text form of `value` as str() gives it.
std::string text_of(py::handle value);

// One layout row of toolkit elements, as the list the toolkit takes.
template <typename... Elements>
py::list row(Elements &&...elements) {
    py::list made;
    (made.append(std::forward<Elements>(elements)), ...);
    return made;
}

// A new plain Python class (no base class but object) named `name` in module `m`,
// with `doc` as its documentation when given.
py::object make_class(py::module_ &m, const char *name, const char *doc = nullptr);

// pybind11 takes a function named "__init__" for a constructor of its own
// classes (it then wants a pybind11 instance as `self`), so a constructor is
// bound under another name and given the name "__init__" once bound: its
// __name__, the first line of its documentation and its error messages then
// read "__init__", as help() and a traceback should show it.
void name_constructor(py::cpp_function &method);

// Binds `f` as the method `name` of a class made by make_class; `f` receives the
// instance as its first parameter.
template <typename Func, typename... Extra>
void def_method(py::object &cls, const char *name, Func &&f, const Extra &...extra) {
    const bool init = std::string(name) == "__init__";
    py::cpp_function method(std::forward<Func>(f), py::name(init ? "initialize" : name),
                            py::is_method(cls),
                            py::sibling(init ? py::none() : py::getattr(cls, name, py::none())),
                            extra...);
    if (init) name_constructor(method);
    cls.attr(name) = method;
}

}  // namespace voz
