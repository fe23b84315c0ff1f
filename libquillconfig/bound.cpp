// The module's contents bound at load, looked up at call time.
#include "libquillconfig.hpp"

#include "pycall.hpp"

namespace libquillconfig {

py::object mod(const char *name) { return voz::module_attr("libquillconfig", name); }

}  // namespace libquillconfig
