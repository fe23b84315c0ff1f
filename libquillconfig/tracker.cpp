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

void tracker_handle(py::object self, py::object block) {
    self.attr("file").attr("write")(block);
    // The first block turns the class's start value into the instance's own counter.
    py::object sizeWritten = voz::add(self.attr("sizeWritten"), py::int_(py::len(block)));
    self.attr("sizeWritten") = sizeWritten;
    py::object share = voz::divide(sizeWritten, self.attr("totalSize"));
    py::object percentComplete = voz::builtin("round")(voz::multiply(share, py::int_(10)));
    py::object objsplash = self.attr("objsplash");
    if (!objsplash.is_none())
        objsplash.attr("suma")(voz::add(percentComplete, py::int_(40), py::int_(5)));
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
