// Hands a caught C++ exception to the intercept dispatch, with the place it was thrown from
// and the stack it was thrown on when this thread recorded its throw.
#pragma once

#include <cstdint>
#include <exception>

namespace vt::crash {

// Dispatches `error` (kind exception) with the given origin; the throwing call becomes the
// failure's address and its recorded stack the prepared call stack. Nothing without an
// intercept dispatch or an exception.
void DispatchCaughtException(const std::exception_ptr& error, uint8_t origin, bool can_continue,
                             const void* sender = nullptr);

// The abort class: an exception the program raises to stop an operation quietly.
bool IsAbortException(const std::exception_ptr& error);

}  // namespace vt::crash
