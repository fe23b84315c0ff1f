// The module's contents bound at load, looked up at call time.
#include "callflow.hpp"

#include "pycall.hpp"

namespace callflow {

py::object mod(const char *name) { return voz::module_attr("callflow", name); }

}  // namespace callflow
