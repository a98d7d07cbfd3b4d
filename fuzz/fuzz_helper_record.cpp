// The volume helper's records as either side reads them (the listing, opens, served reads, the
// probe child's answers): every record read is encoded again and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/volume/helper_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt::volume;
  std::optional<HelperRecord> record =
      DecodeRecord(std::string_view(reinterpret_cast<const char*>(data), size));
  if (record) {
    std::optional<HelperRecord> again = DecodeRecord(EncodeRecord(*record));
    if (!again || !(*again == *record)) std::abort();
  }
  return 0;
}
