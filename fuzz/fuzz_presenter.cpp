// The presenter's frames as they arrive from the other process: the bytes are cut in two at a
// place the input chooses, every frame read is encoded again and must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/win/presenter/presenter_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vt::win;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = size ? data[0] % (size + 1) : 0;
  FrameReader reader;
  reader.Append(bytes.substr(0, cut));
  Frame frame;
  for (int part = 0; part < 2; ++part) {
    while (reader.Next(&frame) == FrameReader::Result::kFrame) {
      FrameReader again;
      again.Append(EncodeFrame(frame));
      Frame copy;
      if (again.Next(&copy) != FrameReader::Result::kFrame || copy.kind != frame.kind ||
          copy.fields.items() != frame.fields.items())
        std::abort();
    }
    if (part == 0) reader.Append(bytes.substr(cut));
  }
  std::string error;
  DecodeFields(bytes, &error);
  return 0;
}
