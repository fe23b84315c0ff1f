#include "inifile.hpp"

#include "closing.hpp"
#include "pycall.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace voz {

using namespace pybind11::literals;

namespace {

// A temporary file older than this belongs to no running rewrite.
constexpr double kStaleSeconds = 60;
constexpr int kNameLength = 8;

// The interpreter's `os.<name>`, looked up at each use (the tests inject faults there).
py::object os_(const char *name) { return py::module_::import("os").attr(name); }
py::object os_path(const char *name) { return os_("path").attr(name); }

// The parser's whole text, encoded: a parser or encoding failure surfaces here,
// before the file on disk is touched.
py::bytes render(py::handle parser, py::handle encoding) {
    py::object buffer = py::module_::import("io").attr("StringIO")();
    parser.attr("write")(buffer);
    py::object text = buffer.attr("getvalue")();
    // Text files end their lines with the platform's line end.
    text = text.attr("replace")("\n", os_("linesep"));
    return text.attr("encode")(encoding);
}

// Writes all of `data` at the descriptor's position; a short write goes on.
void write_all(py::handle fd, py::handle data) {
    py::object view = builtin("memoryview")(data);
    const Py_ssize_t size = py::len(view);
    Py_ssize_t done = 0;
    while (done < size) {
        py::object rest = view[py::slice(done, size, 1)];
        const Py_ssize_t written = os_("write")(fd, rest).cast<Py_ssize_t>();
        if (written <= 0) {
            PyErr_SetString(PyExc_OSError, "write made no progress");
            throw py::error_already_set();
        }
        done += written;
    }
}

// Puts `data` at the start of the open file and cuts the file to its length.
// Padding a shorter text with line ends first keeps the file a whole INI text
// after the single write, so only the final cut remains between two states.
void overwrite(py::handle fd, py::bytes data, Py_ssize_t old_size, py::handle encoding) {
    py::bytes padded = data;
    const Py_ssize_t size = py::len(data);
    py::bytes line_end = py::str("\n").attr("encode")(encoding);
    if (size < old_size && py::len(line_end) == 1)
        padded = add(data, py::bytes(std::string(old_size - size, '\n'))).cast<py::bytes>();
    os_("lseek")(fd, 0, SEEK_SET);
    write_all(fd, padded);
    os_("ftruncate")(fd, size);
    os_("fsync")(fd);
}

// The rewrite where no temporary file may replace the file: in place, with the
// old text put back when a write fails (the error then propagates).
void rewrite_in_place(py::handle fd, py::bytes data, py::handle encoding) {
    py::list parts;
    os_("lseek")(fd, 0, SEEK_SET);
    while (true) {
        py::bytes part = os_("read")(fd, 1 << 16);
        if (py::len(part) == 0) break;
        parts.append(part);
    }
    py::bytes old = py::bytes("").attr("join")(parts);
    try {
        overwrite(fd, data, py::len(old), encoding);
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_Exception)) throw;
        try {
            overwrite(fd, old, py::len(data), encoding);
        } catch (py::error_already_set &again) {
            if (!again.matches(PyExc_Exception)) throw;
        }
        throw;
    }
}

// A new file beside `target`, created exclusively with `mode` (the umask applies),
// or none when the folder refuses it. Returns (descriptor, path).
py::object make_temporary(py::handle target, int mode) {
    py::object folder = os_path("dirname")(target);
    py::str prefix = py::str(".") + py::str(os_path("basename")(target)) + py::str(".");
    for (int attempt = 0; attempt < 16; ++attempt) {
        py::object token = os_("urandom")(kNameLength / 2).attr("hex")();
        py::object temp = os_path("join")(folder, py::str(prefix) + py::str(token) + py::str(".tmp"));
        try {
            py::object fd = os_("open")(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return py::make_tuple(fd, temp);
        } catch (py::error_already_set &error) {
            if (error.matches(PyExc_FileExistsError)) continue;
            if (error.matches(PyExc_OSError)) return py::none();
            throw;
        }
    }
    return py::none();
}

// Removes what killed rewrites of `target` left beside it, once old enough that
// no running rewrite can still own it.
void remove_stale(py::handle target) {
    py::object folder = os_path("dirname")(target);
    const std::string prefix = "." + py::str(os_path("basename")(target)).cast<std::string>() + ".";
    const std::string suffix = ".tmp";
    const double now = py::module_::import("time").attr("time")().cast<double>();
    try {
        for (py::handle entry : os_("scandir")(folder)) {
            const std::string name = entry.attr("name").cast<std::string>();
            const size_t middle = name.size() - prefix.size() - suffix.size();
            if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
                middle != static_cast<size_t>(kNameLength) ||
                name.find('.', prefix.size()) != name.size() - suffix.size())
                continue;
            if (!entry.attr("is_file")("follow_symlinks"_a = false).cast<bool>()) continue;
            const double age = now - entry.attr("stat")("follow_symlinks"_a = false).attr("st_mtime").cast<double>();
            if (age > kStaleSeconds) os_("unlink")(os_path("join")(folder, name));
        }
    } catch (py::error_already_set &error) {
        // Tidying is no part of the rewrite: it never makes a good rewrite fail.
        if (!error.matches(PyExc_OSError)) throw;
    }
}

// Writes `data` into the temporary file and moves it over `target`. False when
// the folder refuses the temporary file or the rename (nothing is left behind);
// an error writing the temporary file propagates.
bool replace_by_rename(py::handle target, py::bytes data, py::object status) {
    const bool exists = !status.is_none();
    // An existing file's copy starts private and then takes the file's own mode.
    py::object made = make_temporary(target, exists ? 0600 : 0666);
    if (made.is_none()) return false;
    py::object fd = made[py::int_(0)], temp = made[py::int_(1)];
    try {
        {
            OnError closing([&] { os_("close")(fd); });
            write_all(fd, data);
            os_("fsync")(fd);
            if (exists) {
                os_("fchmod")(fd, py::int_(status.attr("st_mode").cast<long>() & 07777));
                try {
                    os_("fchown")(fd, status.attr("st_uid"), status.attr("st_gid"));
                } catch (py::error_already_set &error) {
                    if (!error.matches(PyExc_OSError)) throw;
                }
            }
        }
        os_("close")(fd);
        try {
            os_("replace")(temp, target);
        } catch (py::error_already_set &error) {
            if (!error.matches(PyExc_OSError)) throw;
            os_("unlink")(temp);
            return false;
        }
    } catch (py::error_already_set &) {
        if (os_path("lexists")(temp).cast<bool>()) os_("unlink")(temp);
        throw;
    }
    return true;
}

// A path that names nothing yet (or a symbolic link to nothing): the new file.
void write_new(py::handle target, py::bytes data) {
    if (replace_by_rename(target, data, py::none())) {
        remove_stale(target);
        return;
    }
    // The folder refuses a temporary file: write the new file itself, and take
    // it away again when that fails, as it was.
    py::object fd = os_("open")(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    {
        OnError taken_away([&] {
            os_("close")(fd);
            os_("unlink")(target);
        });
        write_all(fd, data);
        os_("fsync")(fd);
    }
    os_("close")(fd);
}

}  // namespace

void write_ini(py::handle parser, py::handle path, py::handle encoding) {
    py::bytes data = render(parser, encoding);
    py::object name = os_("fspath")(path);
    // Through symbolic links to what they name; a loop fails here with the
    // interpreter's error, as the plain open would.
    py::object status = py::none();
    try {
        status = os_("stat")(name);
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_FileNotFoundError)) throw;
    }
    py::object target = os_path("abspath")(os_path("realpath")(name));
    if (status.is_none()) return write_new(target, data);

    const long mode = status.attr("st_mode").cast<long>();
    if (!S_ISREG(mode)) {
        // A device or a pipe is written into, never replaced; a folder fails to open.
        py::object stream = builtin("open")(name, "wb");
        {
            CloseOnError closing(stream);
            stream.attr("write")(data);
        }
        stream.attr("close")();
        return;
    }
    // A file that could not be overwritten in place must not be replaced behind
    // the user's back: opening it for update fails just as writing it would.
    py::object fd = os_("open")(target, O_RDWR | O_CLOEXEC);
    {
        OnError closing([&] { os_("close")(fd); });
        // A rename would cut a hard-linked file off from its other names.
        const bool single = status.attr("st_nlink").cast<long>() == 1;
        if (!single || !replace_by_rename(target, data, status)) rewrite_in_place(fd, data, encoding);
    }
    os_("close")(fd);
    remove_stale(target);
}

void write_ini(py::handle parser, py::handle path) { write_ini(parser, path, py::str("utf-8")); }

py::object ini_get(py::handle parser, py::handle section, py::handle option, py::handle fallback) {
    try {
        return parser.attr("get")(section, option, "fallback"_a = fallback);
    } catch (py::error_already_set &error) {
        py::object interpolation = py::module_::import("configparser").attr("InterpolationError");
        if (!error.matches(interpolation) || !py::str(option).attr("lower")().equal(py::str("private_key"))) throw;
        py::str message("Bad value substitution: option 'private_key' in section '" + py::str(section).cast<std::string>() +
                        "' holds a '%' that interpolation rejects (the client secret is not shown)");
        error.value().attr("message") = message;
        error.value().attr("args") = py::make_tuple(message);
        throw;
    }
}

}  // namespace voz
