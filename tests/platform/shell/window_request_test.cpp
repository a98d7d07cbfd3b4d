/*
 * Tests the wire form of a window request: a fixed-size header followed by the bytes. One test
 * encodes and decodes a request, the other feeds the decoder headers that Header has patched by
 * hand.
 */
#include "platform/shell/window_request.h"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

std::string Header(const char* tag, uint32_t kind, uint32_t length) {
  WindowRequest r{RequestKind::CopyData, 0x1122334455667788ull, {}};
  std::string h = EncodeRequest(r);
  h.replace(0, 4, tag, 4);
  // Numbers lie low byte first, the kind at offset 4 and the length at 16. A length of 10 thus
  // gives h[16] = 10 and zeros in the next three bytes.
  for (int i = 0; i < 4; ++i) {
    h[4 + i] = static_cast<char>(kind >> (8 * i));
    h[16 + i] = static_cast<char>(length >> (8 * i));
  }
  return h;
}

TEST(WindowRequests, RoundTripThroughTheirHeader) {
  WindowRequest r{RequestKind::CopyData, 0x1122334455667788ull, std::string("k\0e\0y\0", 6)};
  std::string wire = EncodeRequest(r);
  ASSERT_EQ(wire.size(), kRequestHeaderSize + 6);
  std::optional<RequestHeader> h = DecodeRequestHeader(wire.substr(0, kRequestHeaderSize));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->kind, RequestKind::CopyData);
  EXPECT_EQ(h->data, 0x1122334455667788ull);
  EXPECT_EQ(h->length, 6u);
  EXPECT_EQ(wire.substr(kRequestHeaderSize), r.bytes);
}

TEST(WindowRequests, RefuseHeadersThatDoNotHold) {
  struct Case {
    const char* label;
    std::string header;
    bool accepted;
  };
  // Kind 2 may announce up to kMaxRequestBytes, while kind 1 must announce none. The decoder sees
  // the header alone, so the announced bytes need not exist here.
  const Case cases[] = {
      {"copy data", Header("VTW1", 2, 10), true},
      {"largest copy", Header("VTW1", 2, kMaxRequestBytes), true},
      {"activation", Header("VTW1", 1, 0), true},
      {"too large", Header("VTW1", 2, kMaxRequestBytes + 1), false},
      {"length near 4 GiB", Header("VTW1", 2, 0xFFFFFFFF), false},
      {"activation with bytes", Header("VTW1", 1, 1), false},
      {"unknown kind", Header("VTW1", 3, 0), false},
      {"kind zero", Header("VTW1", 0, 0), false},
      {"wrong tag", Header("VTW2", 2, 1), false},
      {"short", Header("VTW1", 2, 1).substr(0, kRequestHeaderSize - 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeRequestHeader(c.header).has_value(), c.accepted) << c.label;
}

}  // namespace
}  // namespace vt::shell
