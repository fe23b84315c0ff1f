// The module's contents bound at load, looked up at call time.
#include "crmlink.hpp"

#include "pycall.hpp"

namespace crmlink {

py::object mod(const char *name) { return voz::module_attr("crmlink", name); }

}  // namespace crmlink
