#include "crash/capture/fault_messages.h"

namespace vt::crash {

std::shared_ptr<RaisedObject> DescribeFault(const FaultSignal& fault, uint64_t address) {
  (void)address;
  return DescribeSignal({u"EExternalException", u"Exception"},
                        fault.signo == 0 ? u"External exception." : u"External exception.");
}

}  // namespace vt::crash
