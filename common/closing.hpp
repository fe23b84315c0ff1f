// Undoing on the way out of a failure: a modal window whose loop ends by an
// exception must not stay on screen, dead, above everything else, a fetched page
// whose reading fails must not keep its session open, and a file or descriptor
// opened for a rewrite must not stay open behind the error.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <utility>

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

// Runs `undo` (closing a descriptor, taking away a half-made file) when the scope
// is left by an exception; the exception then goes on unchanged, and an error of
// `undo` itself is reported as unraisable rather than hiding it.
template <typename Undo>
class OnError {
public:
    explicit OnError(Undo undo) : undo_(std::move(undo)), in_flight_(std::uncaught_exceptions()) {}
    OnError(const OnError &) = delete;
    OnError &operator=(const OnError &) = delete;

    ~OnError() {
        if (std::uncaught_exceptions() <= in_flight_) return;
        try {
            undo_();
        } catch (py::error_already_set &error) {
            error.discard_as_unraisable("undoing after an error");
        } catch (...) {
        }
    }

private:
    Undo undo_;
    int in_flight_;
};

}  // namespace voz
