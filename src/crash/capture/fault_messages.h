// The class names and message of a fault signal, as the report and the box show them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "crash/capture/dispatch.h"
#include "crash/core/raised_object.h"

namespace vt::crash {

// The code of a signal that another process (or the program itself) sent rather than an
// instruction raised: a code of the application's own range with the signal's number.
inline constexpr uint32_t kSentSignalCode = 0xE0000000;
// A bus error: the page of the address exists but could not be read in.
inline constexpr uint32_t kInPageErrorCode = 0xC0000006;

// The system exception code a fault signal stands for (0xC0000005 for an access fault,
// 0xC00000FD for a stack overflow, 0xC0000094 for an integer division by zero, …), or
// kSentSignalCode with the signal's number for a sent signal (an external exception).
uint32_t FaultExceptionCode(const FaultSignal& fault);

// The message of a system exception code: the access-violation text for 0xC0000005 (see
// AccessViolationText), a fixed text for the arithmetic and the other listed codes, and
// "External exception " with the code in hexadecimal for any other.
std::u16string FaultCodeMessage(uint32_t code, const FaultSignal& fault, uint64_t address);

// "Access violation at address <address> in module '<file name>'. Read|Write of address
// <accessed address>", without the module part when `address` lies in no module. Each
// value goes to its own place in the text, so a module name that holds "%s" or "%p" stays as
// it is.
std::u16string AccessViolationText(uint64_t address, bool write, uint64_t accessed);
// The same with the module's file name given (empty: the address lies in no module).
std::u16string AccessViolationText(uint64_t address, const std::u16string& module_file, bool write,
                                   uint64_t accessed);
// "Bus error (in-page error) at address <address> in module '<file name>'. The page of address
// <accessed address> could not be read in" (the module part only when the address lies in one).
std::u16string InPageErrorText(uint64_t address, uint64_t accessed);

// The message of a fault signal: FaultCodeMessage of its code, or for the C library's abort
// the message it printed ("Runtime error" when it printed none).
std::u16string FaultMessage(const FaultSignal& fault, uint64_t address);

// The same without looking up the module of an address, nor the C library's abort message: for
// a fault that may have come while its thread held what such a lookup takes.
std::u16string FaultMessageWithoutLookup(const FaultSignal& fault, uint64_t address);

// The object that stands for a fault signal: the reporter's own exception class with the
// message above. Runs on the handler thread.
std::shared_ptr<RaisedObject> DescribeFault(const FaultSignal& fault, uint64_t address);

}  // namespace vt::crash
