#include "crash/capture/exception_dispatch.h"

#include <string>

#include "crash/capture/cxa_throw.h"
#include "crash/capture/intercept_dispatch.h"
#include "crash/core/raised_object.h"

namespace vt::crash {

void DispatchCaughtException(const std::exception_ptr& error, uint8_t origin,
                             bool can_continue) {
  InterceptDispatch dispatch = CurrentInterceptDispatch();
  if (!dispatch || !error) return;
  DispatchArgs args;
  args.kind = kDispatchException;
  args.object = DescribeException(error);
  args.can_continue = can_continue;
  args.origin = origin;
  // What cannot continue is ended by its intercept, with the status the system gives it.
  args.ends_by_caller = !can_continue;
  ThrowRecord record;
  std::string stack;
  if (FindThrowRecord(ThrownObject(error), &record)) {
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
