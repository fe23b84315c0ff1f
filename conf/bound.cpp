// The module's contents bound at load, looked up at call time.
#include "conf.hpp"

#include "pycall.hpp"

namespace conf {

py::object mod(const char *name) { return voz::module_attr("conf", name); }

}  // namespace conf
