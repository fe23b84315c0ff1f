#include "inifile.hpp"

namespace voz {

using namespace pybind11::literals;

namespace {

// The parser's whole text, encoded: a parser or encoding failure surfaces here,
// before the file on disk is touched.
py::bytes render(py::handle parser, py::handle encoding) {
    py::object buffer = py::module_::import("io").attr("StringIO")();
    parser.attr("write")(buffer);
    py::object text = buffer.attr("getvalue")();
    // Text files end their lines with the platform's line end.
    text = text.attr("replace")("\n", py::module_::import("os").attr("linesep"));
    return text.attr("encode")(encoding);
}

}  // namespace

void write_ini(py::handle parser, py::handle path, py::handle encoding) {
    py::module_ os = py::module_::import("os");
    py::module_ builtins = py::module_::import("builtins");
    // Through a symbolic link to the file it names: the link stays a link.
    py::object target = os.attr("path").attr("realpath")(os.attr("fspath")(path));
    py::bytes data = render(parser, encoding);
    bool exists = os.attr("path").attr("exists")(target).cast<bool>();

    // A file that could not be overwritten in place must not be replaced behind
    // the user's back: opening it for update fails just as writing it would.
    if (exists) builtins.attr("open")(target, "r+b").attr("close")();

    py::object folder = os.attr("path").attr("dirname")(os.attr("path").attr("abspath")(target));
    py::object base = os.attr("path").attr("basename")(target);
    py::tuple made;
    try {
        made = py::module_::import("tempfile").attr("mkstemp")(
            "dir"_a = folder, "prefix"_a = py::str(".") + py::str(base) + py::str("."),
            "suffix"_a = ".tmp");
    } catch (py::error_already_set &e) {
        if (!e.matches(PyExc_PermissionError)) throw;
        // A folder we may not create files in: the file itself is writable,
        // so write it in place, in one piece.
        py::object stream = builtins.attr("open")(target, "wb");
        try {
            stream.attr("write")(data);
        } catch (py::error_already_set &) {
            stream.attr("close")();
            throw;
        }
        stream.attr("close")();
        return;
    }
    py::object temp = made[1];
    try {
        py::object stream = builtins.attr("open")(made[0], "wb");
        try {
            stream.attr("write")(data);
            stream.attr("flush")();
            os.attr("fsync")(stream.attr("fileno")());
        } catch (py::error_already_set &) {
            stream.attr("close")();
            throw;
        }
        stream.attr("close")();
        if (exists) {
            py::module_::import("shutil").attr("copymode")(target, temp);
        } else {
            // mkstemp makes 0600; a new settings file gets the usual mode.
            py::object umask = os.attr("umask")(0);
            os.attr("umask")(umask);
            os.attr("chmod")(temp, py::int_(0666 & ~umask.cast<int>()));
        }
        os.attr("replace")(temp, target);
    } catch (py::error_already_set &) {
        if (os.attr("path").attr("exists")(temp).cast<bool>()) os.attr("unlink")(temp);
        throw;
    }
}

void write_ini(py::handle parser, py::handle path) { write_ini(parser, path, py::str("utf-8")); }

}  // namespace voz
