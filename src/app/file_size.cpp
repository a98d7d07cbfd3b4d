#include "app/file_size.h"

namespace vt::app {

namespace {

// The digits of `v` in groups of three, separated by the user's thousand separator.
base::String Grouped(uint64_t v, const TFormatSettings& fs) {
  base::String digits = base::UIntToStr(v);
  base::String out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += fs.ThousandSeparator;
    out += digits[i];
  }
  return out;
}

}  // namespace

base::String FormatFileSize(int64_t size, const TFormatSettings& fs) {
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  if (size < kKB) {
    // The magnitude of INT64_MIN does not fit int64_t: negate in unsigned arithmetic.
    uint64_t magnitude = size < 0 ? 0 - static_cast<uint64_t>(size) : static_cast<uint64_t>(size);
    return (size < 0 ? u"-" : u"") + Grouped(magnitude, fs) + u" Bytes";
  }
  int64_t unit = size < kMB ? kKB : size < kGB ? kMB : kGB;
  const char16_t* name = size < kMB ? u" KB" : size < kGB ? u" MB" : u" GB";
  uint64_t whole = static_cast<uint64_t>(size / unit);
  // To the nearest tenth; a size half-way between two tenths (1,280 bytes is 1.25 KB) rounds up.
  int64_t tenths = ((size % unit) * 10 + unit / 2) / unit;
  if (tenths == 10) {
    ++whole;
    tenths = 0;
  }
  return Grouped(whole, fs) + fs.DecimalSeparator + static_cast<char16_t>(u'0' + tenths) + name;
}

}  // namespace vt::app
