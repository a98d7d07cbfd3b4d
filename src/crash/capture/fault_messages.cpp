/*
 * Turns a fault signal into a system exception code, the code into a message, and the message into
 * the exception object that reports describe. FaultExceptionCode and FaultCodeMessage are the two
 * halves, and FaultMessage joins them unless the C library aborted, when the printed message
 * counts instead. FaultMessageWithoutLookup is the same path without looking up modules or the
 * abort message; it has its own copy of the in-page text, so a change of wording belongs in both.
 */
#include "crash/capture/fault_messages.h"

#include <csignal>
#include <exception>

#include "crash/capture/abort_message.h"
#include "crash/core/memory_map.h"
#include "crash/core/qel_exception.h"
#include "crash/core/qel_numbers.h"

namespace vt::crash {
namespace {

// Addresses in report texts: 16 lower-case hexadecimal digits.
std::u16string AddressText(uint64_t value) {
  return detail::HexDigits<char16_t>(value, 16);
}

std::u16string UpperHex(uint32_t value) {
  // Asks for at least one digit instead of a fixed width; the digits come in lower case, so just
  // the letters are shifted.
  std::u16string text = detail::HexDigits<char16_t>(value, 1);
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// A path without a slash comes back whole and an empty one stays empty, which the message texts
// read as "no module".
std::u16string FileNameOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

uint32_t ArithmeticCode(int code) {
  switch (code) {
    case FPE_INTDIV:
      return 0xC0000094;
    case FPE_INTOVF:
      return 0xC0000095;
    case FPE_FLTDIV:
      return 0xC000008E;
    case FPE_FLTOVF:
      return 0xC0000091;
    case FPE_FLTUND:
      return 0xC0000093;
    case FPE_FLTRES:
      return 0xC000008F;
    case FPE_FLTINV:
      return 0xC0000090;
    case FPE_FLTSUB:
      return 0xC000008C;
    default:
      // A detail code not listed counts as an invalid operation, like FPE_FLTINV.
      return 0xC0000090;
  }
}

}  // namespace

// The sent-signal test stands before the switch, so a SIGSEGV (11) sent with kill gives 0xE000000B
// and not an access violation.
uint32_t FaultExceptionCode(const FaultSignal& fault) {
  // Sent by a process (kill, raise), not raised by an instruction: nothing faulted.
  if (fault.code <= 0) return kSentSignalCode | static_cast<uint32_t>(fault.signo & 0xff);
  switch (fault.signo) {
    case SIGSEGV:
      // A fault near the stack's guard counts as a stack overflow; SIGBUS below makes the same
      // test first.
      return fault.near_guard ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
      // A page that exists but could not be read in (a file truncated under its mapping, a
      // failing device) is the in-page error, not an access violation.
      if (fault.near_guard) return 0xC00000FD;
      return fault.code == BUS_ADRERR || fault.code == BUS_OBJERR ? kInPageErrorCode : 0xC0000005;
    case SIGFPE:
      return ArithmeticCode(fault.code);
    case SIGILL:
      return fault.code == ILL_PRVOPC || fault.code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    default:
      return kSentSignalCode | static_cast<uint32_t>(fault.signo & 0xff);
  }
}

std::u16string AccessViolationText(uint64_t address, const std::u16string& module_file, bool write,
                                   uint64_t accessed) {
  // Code outside every module (a jump to 0, a call through a stale pointer) still gets both
  // addresses: they are what tells such a fault from another.
  const std::u16string module =
      module_file.empty() ? std::u16string() : u" in module '" + module_file + u"'";
  return u"Access violation at address " + AddressText(address) + module + u". " +
         (write ? u"Write" : u"Read") + u" of address " + AddressText(accessed);
}

std::u16string InPageErrorText(uint64_t address, uint64_t accessed) {
  uintptr_t base = 0;
  std::u16string path;
  std::u16string text = u"Bus error (in-page error) at address " + AddressText(address);
  // Address 0 is not looked up, and without a module the text simply leaves that part out.
  if (address != 0 && ModuleOfAddress(reinterpret_cast<const void*>(address), base, path))
    text += u" in module '" + FileNameOf(path) + u"'";
  return text + u". The page of address " + AddressText(accessed) + u" could not be read in";
}

std::u16string AccessViolationText(uint64_t address, bool write, uint64_t accessed) {
  uintptr_t base = 0;
  std::u16string path;
  // The empty name is what drops the module part, so the path is cleared whatever the failed
  // lookup left in it.
  if (address == 0 || !ModuleOfAddress(reinterpret_cast<const void*>(address), base, path))
    path.clear();
  return AccessViolationText(address, FileNameOf(path), write, accessed);
}

// Also covers codes that FaultExceptionCode does not return, such as 0xC000013A. An illegal
// instruction has no text of its own and becomes "External exception C000001D".
std::u16string FaultCodeMessage(uint32_t code, const FaultSignal& fault, uint64_t address) {
  switch (code) {
    case 0xC0000005:
      return AccessViolationText(address, fault.write, fault.fault_address);
    case kInPageErrorCode:
      return InPageErrorText(address, fault.fault_address);
    case 0xC000008C:
      return u"Range check error";
    case 0xC000008D:
    case 0xC0000093:
      return u"Floating point underflow";
    case 0xC000008E:
      return u"Floating point division by zero";
    case 0xC000008F:
    case 0xC0000090:
    case 0xC0000092:
      return u"Invalid floating point operation";
    case 0xC0000091:
      return u"Floating point overflow";
    case 0xC0000094:
      return u"Division by zero";
    case 0xC0000095:
      return u"Integer overflow";
    case 0xC0000096:
      return u"Privileged instruction";
    case 0xC00000FD:
      return u"Stack overflow";
    case 0xC000013A:
      return u"Control-C hit";
    default:
      return u"External exception " + UpperHex(code);
  }
}

// For an abort the code is not worked out at all: the printed message, or the fixed text, stands
// alone.
std::u16string FaultMessage(const FaultSignal& fault, uint64_t address) {
  if (!fault.abort) return FaultCodeMessage(FaultExceptionCode(fault), fault, address);
  std::u16string printed = AbortMessage();
  return printed.empty() ? u"Runtime error" : printed;
}

std::u16string FaultMessageWithoutLookup(const FaultSignal& fault, uint64_t address) {
  if (fault.abort) return u"Abnormal program termination";
  const uint32_t code = FaultExceptionCode(fault);
  // This code and the in-page one are answered here because FaultCodeMessage would look up the
  // module for them; the codes left for it below need no lookup.
  if (code == 0xC0000005)
    return AccessViolationText(address, u"", fault.write, fault.fault_address);
  if (code == kInPageErrorCode)
    return u"Bus error (in-page error) at address " + AddressText(address) +
           u". The page of address " + AddressText(fault.fault_address) + u" could not be read in";
  return FaultCodeMessage(code, fault, address);
}

// Goes through FaultMessage, so it does the module and abort message lookups.
std::shared_ptr<RaisedObject> DescribeFault(const FaultSignal& fault, uint64_t address) {
  const std::u16string message = FaultMessage(fault, address);
  // Described as a thrown object of the reporter's class is, so both read alike in reports.
  return DescribeException(std::make_exception_ptr(QelException(message)));
}

}  // namespace vt::crash
