#include "crash/core/error_text.h"

#include <string.h>

#include "crash/core/qel_numbers.h"

namespace vt::crash {
namespace {

// "Error", kept masked like the other fixed texts of the reporter.
constexpr char kMaskedFallbackWord[] = "\x1f\x28\x28\x35\x28";

template <class C>
Str<C> ErrorCodeToText(uint32_t code) {
  // strerrordesc_np reads the C library's table and gives nullptr for a code it does not know.
  const char* text = code <= 0x7FFFFFFF ? strerrordesc_np(static_cast<int>(code)) : nullptr;
  if (text == nullptr) {
    const std::string word = UnmaskStr(kMaskedFallbackWord);
    return Str<C>(word.begin(), word.end()) + C(' ') + CardToHexStr<C>(code, 1, C('0'));
  }
  Str<C> out;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '\n') continue;
    out.push_back(*p == '\r' ? C(' ') : static_cast<C>(static_cast<unsigned char>(*p)));
  }
  return out;
}

}  // namespace

std::string ErrorCodeToTextA(uint32_t code) { return ErrorCodeToText<char>(code); }
std::u16string ErrorCodeToTextW(uint32_t code) { return ErrorCodeToText<char16_t>(code); }

}  // namespace vt::crash
