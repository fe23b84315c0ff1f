// The module's contents bound at load, looked up at call time.
#include "firmscout.hpp"

#include "pycall.hpp"

namespace firmscout {

py::object mod(const char *name) { return voz::module_attr("firmscout", name); }

}  // namespace firmscout
