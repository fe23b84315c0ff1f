// Class `FtpUploadTracker`: receives the self-update's download block by block,
// appends each block to the target file and moves the splash window's bar through
// 45 to 55, the stretch the self-update keeps for the download.
#include "libquillconfig.hpp"

#include "pycall.hpp"

namespace libquillconfig {

namespace {

void tracker_init(py::object self, py::object totalSize, py::object file, py::object objsplash) {
    self.attr("totalSize") = totalSize;
    self.attr("file") = voz::builtin("open")(file, "wb");
    self.attr("objsplash") = objsplash;
}

// The names `handle` uses, made once: it runs for every block of a download, so
// it spends no time making the same texts again (kept for the process's life).
struct HandleNames {
    py::str file{"file"}, write{"write"}, sizeWritten{"sizeWritten"}, totalSize{"totalSize"};
    py::str objsplash{"objsplash"}, suma{"suma"}, round{"round"};
};
const HandleNames &handle_names() {
    static const HandleNames *made = new HandleNames();
    return *made;
}

void tracker_handle(py::object self, py::object block) {
    const HandleNames &name = handle_names();
    voz::checked(PyObject_CallMethodOneArg(self.attr(name.file).ptr(), name.write.ptr(), block.ptr()));
    // The first block turns the class's start value into the instance's own counter.
    py::object sizeWritten = voz::add(self.attr(name.sizeWritten), py::int_(py::len(block)));
    self.attr(name.sizeWritten) = sizeWritten;
    py::object share = voz::divide(sizeWritten, self.attr(name.totalSize));
    py::object round = py::reinterpret_borrow<py::object>(PyEval_GetBuiltins())[name.round];
    py::object percentComplete = voz::checked(PyObject_CallOneArg(round.ptr(), voz::multiply(share, py::int_(10)).ptr()));
    py::object objsplash = self.attr(name.objsplash);
    if (!objsplash.is_none())
        voz::checked(PyObject_CallMethodOneArg(objsplash.ptr(), name.suma.ptr(),
                                          voz::add(percentComplete, py::int_(40), py::int_(5)).ptr()));
}

void tracker_close(py::object self) { self.attr("file").attr("close")(); }

}  // namespace

void define_tracker(py::module_ &m) {
    py::object cls = voz::make_class(m, "FtpUploadTracker");
    cls.attr("sizeWritten") = 0;
    cls.attr("totalSize") = 0;
    cls.attr("lastShownPercent") = 0;
    voz::def_method(cls, "__init__", &tracker_init, py::arg("totalSize"), py::arg("file"), py::arg("objsplash"));
    voz::def_method(cls, "handle", &tracker_handle, py::arg("block"));
    voz::def_method(cls, "close", &tracker_close);
}

}  // namespace libquillconfig
