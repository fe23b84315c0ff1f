#include "iniread.hpp"

namespace voz {

using namespace pybind11::literals;

void read_ini(py::handle parser, py::handle path) {
    // "utf-8-sig" is UTF-8 that drops a leading byte-order mark, and only there.
    parser.attr("read")(path, "encoding"_a = "utf-8-sig");
}

}  // namespace voz
