/*
 * Turns a settings resource into a property list in one forward pass. After the fixed header come
 * records of name length, name, type byte and value, up to a name length of zero. StreamCursor
 * checks the bounds of each read, so a length that promises too much fails instead of reaching
 * past the buffer. For example, the bytes 03 'A' 'b' 'c' 02 FF give the integer property Abc with
 * the value -1.
 */
#include "crash/core/settings_stream.h"

#include "base/le.h"
#include "base/text.h"
#include "crash/core/qel_numbers.h"

namespace vt::crash {
namespace {

std::u16string Utf16Units(std::string_view raw) {
  std::u16string out(raw.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = base::Le16(reinterpret_cast<const uint8_t*>(raw.data()) + 2 * i);
  return out;
}

}  // namespace

// The text cases set only the text and rely on kind still being kText, so the caller must pass a
// fresh property.
bool ReadStreamValue(StreamCursor& in, uint8_t type, SettingsProperty& prop) {
  namespace t = settings_type;
  std::string_view raw;
  uint32_t n = 0;
  switch (type) {
    case t::kInt8:
    case t::kInt16:
    case t::kInt32: {
      const size_t size = type == t::kInt8 ? 1 : type == t::kInt16 ? 2 : 4;
      if (!in.Le(size, n)) return false;
      prop.kind = PropKind::kInteger;
      // Le delivers unsigned numbers, so the narrowing cast restores the sign: the two bytes FE FF
      // are read as 65534 and become -2.
      prop.integer = size == 1 ? int8_t(n) : size == 2 ? int16_t(n) : static_cast<int32_t>(n);
      return true;
    }
    case t::kFalse:
    case t::kTrue:
      prop.kind = PropKind::kBoolean;
      prop.boolean = type == t::kTrue;
      return true;
    case t::kString:
      if (!in.ShortString(raw)) return false;
      prop.text = base::FromLatin1(raw);
      return true;
    case t::kIdent:
      if (!in.ShortString(raw)) return false;
      prop.text = base::FromUtf8(raw);
      return true;
    case t::kLString:
    case t::kUtf8String:
      if (!in.Le(4, n) || !in.Take(n, raw)) return false;
      prop.text = type == t::kLString ? base::FromLatin1(raw) : base::FromUtf8(raw);
      return true;
    case t::kWString:
      // The length counts characters; compared against the remaining bytes before doubling.
      if (!in.Le(4, n) || n > UINT32_MAX / 2 || !in.Take(size_t(n) * 2, raw)) return false;
      prop.text = Utf16Units(raw);
      return true;
    default:
      return false;
  }
}

bool StreamCursor::Byte(uint8_t& out) {
  if (pos_ >= bytes_.size()) return false;
  out = static_cast<uint8_t>(bytes_[pos_++]);
  return true;
}

bool StreamCursor::Peek(uint8_t& out) const {
  if (pos_ >= bytes_.size()) return false;
  out = static_cast<uint8_t>(bytes_[pos_]);
  return true;
}

bool StreamCursor::Take(size_t n, std::string_view& out) {
  // Comparing with what remains, instead of adding n to pos_, cannot overflow. pos_ never exceeds
  // the size, so the subtraction does not wrap either.
  if (n > bytes_.size() - pos_) return false;
  // The result is a view into the stream, valid only as long as the resource's bytes are.
  out = bytes_.substr(pos_, n);
  pos_ += n;
  return true;
}

bool StreamCursor::Le(size_t n, uint32_t& out) {
  std::string_view raw;
  if (!Take(n, raw)) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  // Any n other than 1 or 2 is read as four bytes, so callers must keep to 1, 2 and 4.
  out = n == 1 ? p[0] : n == 2 ? base::Le16(p) : base::Le32(p);
  return true;
}

bool StreamCursor::ShortString(std::string_view& out) {
  uint8_t len = 0;
  return Byte(len) && Take(len, out);
}

SettingsStreamResult ReadSettingsStream(std::string_view bytes) {
  SettingsStreamResult result;
  // substr shortens itself to a stream smaller than the header, which then simply compares
  // unequal.
  if (bytes.substr(0, kSettingsStreamHeader.size()) != kSettingsStreamHeader) return result;
  StreamCursor in(bytes.substr(kSettingsStreamHeader.size()));
  for (;;) {
    uint8_t name_len = 0;
    std::string_view name;
    uint8_t type = 0;
    // A stream that ends before its closing zero byte is cut; it reports the type byte of the
    // record it was in, or 0 when it ended before one.
    if (!in.Byte(name_len)) break;
    if (name_len == 0) return result;
    if (!in.Take(name_len, name) || !in.Byte(type)) break;
    SettingsProperty prop;
    prop.name = std::string(name);
    if (!ReadStreamValue(in, type, prop)) {
      result.bad_type = type;
      return result;
    }
    result.properties.push_back(std::move(prop));
  }
  // Only a stream that ended outside a value gets here. One cut inside a value reports its type
  // above, such as 4 for a kInt32 with two bytes left.
  result.bad_type = 0;
  return result;
}

std::u16string InvalidSettingsResourceText(uint8_t type) {
  return u"Internal error: Invalid settings resource (" + CardToHexStr<char16_t>(type) + u").";
}

}  // namespace vt::crash
