// The class names and message of a fault signal, as the report and the box show them.
#pragma once

#include <memory>

#include "crash/capture/dispatch.h"
#include "crash/core/raised_object.h"

namespace vt::crash {

// The object that stands for a fault signal: its class with the classes it descends from, and
// its message (access violation with read or write and the address, "Stack overflow", the
// arithmetic texts, privileged instruction, external exception). Runs on the handler thread.
std::shared_ptr<RaisedObject> DescribeFault(const FaultSignal& fault, uint64_t address);

}  // namespace vt::crash
