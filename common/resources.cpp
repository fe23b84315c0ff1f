/*
 * Turns a resource name into an absolute path by choosing the base folder first, then unifying
 * separators and joining.
 */
#include "resources.hpp"

namespace voz {

namespace {

py::object bundle_folder(const char *module_name) {
    py::module_ sys = py::module_::import("sys");
    if (py::hasattr(sys, "_MEIPASS")) return sys.attr("_MEIPASS");
    py::object ospath = py::module_::import("os").attr("path");
    // The module must have come from a file: one built into the interpreter has no __file__, and
    // this raises AttributeError.
    py::object file = py::module_::import(module_name).attr("__file__");
    return ospath.attr("dirname")(ospath.attr("abspath")(file));
}

}  // namespace

py::object bundle_path(py::handle cdir, const char *module_name) {
    py::module_ os = py::module_::import("os");
    py::object ospath = os.attr("path");
    py::object folder = bundle_folder(module_name);
    py::object name = os.attr("fspath")(cdir);
    // Windows spells folders with backslashes; elsewhere they are the separator too.
    if (py::isinstance<py::str>(name) && py::str(os.attr("sep")).cast<std::string>() != "\\")
        name = name.attr("replace")("\\", os.attr("sep"));
    // On a "/" platform, folder "/opt/app" and name "img\\api.png" give "/opt/app/img/api.png".
    return ospath.attr("abspath")(ospath.attr("join")(folder, name));
}

}  // namespace voz
