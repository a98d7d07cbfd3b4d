#include "crash/capture/exception_dispatch.h"

#include <string>

#include "crash/capture/cxa_throw.h"
#include "crash/capture/intercept_dispatch.h"
#include "crash/core/memory_image.h"
#include "crash/core/raised_object.h"
#include "crash/core/stack_raw_list.h"

namespace vt::crash {
namespace {

// The call that threw, found from the address it would have returned to: a throw is often the
// last instruction of its function, and the address after it already belongs to the next.
uint64_t ThrowingCall(uint64_t return_address) {
  const ProcessImage image;
  DecodedInstruction call;
  if (return_address > 16 && FindCallEndingAt(image, return_address, return_address - 16, &call))
    return call.codeAddress;
  return return_address;
}

}  // namespace

void DispatchCaughtException(const std::exception_ptr& error, uint8_t origin,
                             bool can_continue, const void* sender) {
  InterceptDispatch dispatch = CurrentInterceptDispatch();
  if (!dispatch || !error) return;
  DispatchArgs args;
  args.kind = kDispatchException;
  args.object = DescribeException(error);
  args.can_continue = can_continue;
  args.origin = origin;
  args.sender = sender;
  // What cannot continue is ended by its intercept, with the status the system gives it.
  args.ends_by_caller = !can_continue;
  ThrowRecord record;
  std::string stack;
  if (FindThrowRecord(ThrownObject(error), &record)) {
    record.address = ThrowingCall(record.address);
    args.address = record.address;
    stack = PreparedThrowStack(record);
    args.stack_text = stack.data();
    args.stack_text_length = stack.size();
  }
  dispatch(args);
}

bool IsAbortException(const std::exception_ptr& error) {
  const auto object = DescribeException(error);
  if (!object) return false;
  for (const std::u16string& name : object->classes) {
    const size_t colons = name.rfind(u"::");
    const std::u16string_view last =
        colons == std::u16string::npos ? std::u16string_view(name)
                                       : std::u16string_view(name).substr(colons + 2);
    if (last == u"EAbort") return true;
  }
  return false;
}

}  // namespace vt::crash
