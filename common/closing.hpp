// Closing on the way out of a failure: a modal window whose loop ends by an
// exception must not stay on screen, dead, above everything else, and a fetched
// page whose reading fails must not keep its session open.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>

namespace voz {
namespace py = pybind11;

// Calls `close()` on the object it guards when the scope is left by an
// exception; the exception then goes on unchanged. On the normal path it does
// nothing, so the code keeps its own close. A failing close() must not hide
// the error that is already on its way: it is reported as unraisable.
class CloseOnError {
public:
    explicit CloseOnError(py::handle target)
        : target_(py::reinterpret_borrow<py::object>(target)), in_flight_(std::uncaught_exceptions()) {}
    CloseOnError(const CloseOnError &) = delete;
    CloseOnError &operator=(const CloseOnError &) = delete;

    ~CloseOnError() {
        if (std::uncaught_exceptions() <= in_flight_) return;
        try {
            target_.attr("close")();
        } catch (py::error_already_set &error) {
            error.discard_as_unraisable(target_);
        } catch (...) {
        }
    }

private:
    py::object target_;
    int in_flight_;
};

}  // namespace voz
