// The event points of an exception: the handler lists (this program registers none, so they
// stay empty) and the assistants that run before a send, save or print.
#pragma once

#include <cstdint>

namespace vt::crash {

class TIQEException;

// Event kinds.
enum : uint8_t { kExceptionEvent = 0, kActionEvent = 1, kHiddenExceptionEvent = 2 };

// Announces an event point. For an action event with a parent window, the configured assistant
// of a send, save or print runs first; cancelling it marks the action handled. A restart or
// close waits for the report first (at most as long as an end asked for in the box, see
// report_ends.h), so that automatic save and send finish before it.
void FireEventHandlers(const void* parent_window, uint8_t kind, uint8_t action, bool& handled,
                       TIQEException& e);

// An exception handler is registered for the report-complete phase (4).
bool HasCompletePhaseHandler();

// The main thread runs event handlers now (its own failures are then not dispatched).
bool MainThreadRunsHandlers();

}  // namespace vt::crash
