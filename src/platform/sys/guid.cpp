/*
 * Draws sixteen random bytes, overwrites the six bits that mark version and variant, and prints
 * the bytes in order as braced hexadecimal.
 */
#include "platform/sys/guid.h"

#include <errno.h>
#include <sys/random.h>

#include <cstdint>

#include "platform/sys/error.h"

namespace vt::sys {

namespace {

void FillRandom(uint8_t* bytes, size_t count) {
  size_t done = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from `done`.
  while (done < count) {
    ssize_t got = ::getrandom(bytes + done, count - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Error(base::WithOsError("Cannot read random bytes", errno));
    done += static_cast<size_t>(got);
  }
}

}  // namespace

base::String CreateGuidText() {
  uint8_t b[16];
  FillRandom(b, sizeof b);
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // the standard variant
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  base::String text = u"{";
  for (int i = 0; i < 16; ++i) {
    // These are byte indexes: four bytes make the first eight digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 15];
  }
  return text + u"}";
}

}  // namespace vt::sys
