/*
 * Turns frames into bytes and back for the presenter socket. EncodeFrame writes the fields into a
 * payload and puts the head before it. In the other direction, FrameReader gathers bytes in
 * whatever pieces they arrive, checks the head, and passes the payload to DecodeFields once all of
 * it is there. Integers are built byte by byte, so the host's byte order does not matter.
 */
#include "platform/win/presenter/presenter_protocol.h"

#include <algorithm>
#include <cstring>

namespace vt::win {

namespace {

constexpr char kMagic[4] = {'V', 'T', 'P', 'R'};

void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller makes sure two bytes exist at `at`. The casts to uint8_t keep a byte of 0x80 or more
// from being sign-extended over the other one.
uint16_t Get16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                               static_cast<uint8_t>(s[at + 1]) << 8);
}

uint32_t Get32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// A range test, so it relies on the FrameKind values having no gaps between kHello and kEnd.
bool KnownKind(uint16_t kind) {
  return kind >= static_cast<uint16_t>(FrameKind::kHello) &&
         kind <= static_cast<uint16_t>(FrameKind::kEnd);
}

}  // namespace

Fields::Fields(std::initializer_list<std::pair<std::string, std::string>> init) {
  for (const auto& [name, value] : init) Set(name, value);
}

void Fields::Set(std::string_view name, std::string value) {
  for (auto& item : items_)
    if (item.first == name) {
      item.second = std::move(value);
      return;
    }
  items_.emplace_back(std::string(name), std::move(value));
}

// The view points into items_, so a later Set on this object can leave it dangling.
std::optional<std::string_view> Fields::Get(std::string_view name) const {
  for (const auto& item : items_)
    if (item.first == name) return std::string_view(item.second);
  return std::nullopt;
}

// A field that is present but empty gives its empty value, not the fallback.
std::string_view Fields::GetOr(std::string_view name, std::string_view fallback) const {
  return Get(name).value_or(fallback);
}

std::string EncodeFrame(const Frame& frame) {
  std::string payload;
  if (frame.fields.size() > kMaxFields) return {};
  for (const auto& [name, value] : frame.fields.items()) {
    // These checks come before the casts below, which would otherwise cut a long size down to 16
    // or 32 bits.
    if (name.empty() || name.size() > kMaxName || value.size() > kMaxPayload) return {};
    Put16(payload, static_cast<uint16_t>(name.size()));
    payload += name;
    Put32(payload, static_cast<uint32_t>(value.size()));
    payload += value;
    if (payload.size() > kMaxPayload) return {};
  }
  std::string out(kMagic, sizeof kMagic);
  Put16(out, kPresenterVersion);
  Put16(out, static_cast<uint16_t>(frame.kind));
  Put32(out, static_cast<uint32_t>(payload.size()));
  // One field "id" with value "7" gives a payload of 2 + 2 + 4 + 1 = 9 bytes and a frame of 21.
  return out + payload;
}

std::optional<Fields> DecodeFields(std::string_view payload, std::string* error) {
  Fields fields;
  size_t at = 0;
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return std::nullopt;
  };
  while (at < payload.size()) {
    if (fields.size() == kMaxFields) return fail("too many fields");
    // `at` never passes payload.size(), so this subtraction cannot wrap, whereas adding a received
    // length to `at` could where size_t has 32 bits.
    if (payload.size() - at < 2) return fail("a field name's length is cut off");
    const size_t name_size = Get16(payload, at);
    at += 2;
    if (name_size == 0 || name_size > kMaxName) return fail("a field name's length is out of range");
    if (payload.size() - at < name_size) return fail("a field name runs past the payload");
    const std::string_view name = payload.substr(at, name_size);
    at += name_size;
    // Set would silently replace the earlier value, so a repeat has to be caught here.
    if (fields.Get(name)) return fail("a field name comes twice");
    if (payload.size() - at < 4) return fail("a field value's length is cut off");
    const size_t value_size = Get32(payload, at);
    at += 4;
    if (payload.size() - at < value_size) return fail("a field value runs past the payload");
    fields.Set(name, std::string(payload.substr(at, value_size)));
    at += value_size;
  }
  return fields;
}

// A non-empty error_ is what marks the reader as bad, so `why` must not be empty.
FrameReader::Result FrameReader::Fail(std::string why) {
  error_ = std::move(why);
  return Result::kBad;
}

FrameReader::Result FrameReader::Next(Frame* frame) {
  if (!error_.empty()) return Result::kBad;
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  // A wrong magic shows as soon as its bytes are here.
  if (std::memcmp(rest.data(), kMagic, std::min(rest.size(), sizeof kMagic)) != 0)
    return Fail("not a presenter frame");
  if (rest.size() < kFrameHeadSize) return Result::kNeedMore;
  const uint16_t version = Get16(rest, 4);
  if (version != kPresenterVersion)
    return Fail("protocol version " + std::to_string(version) + " is not spoken here");
  const uint16_t kind = Get16(rest, 6);
  if (!KnownKind(kind)) return Fail("unknown frame kind " + std::to_string(kind));
  const uint32_t length = Get32(rest, 8);
  // Checked before waiting for the payload, so an oversized length is refused at once rather than
  // buffered for.
  if (length > kMaxPayload) return Fail("frame too large");
  // start_ has not moved, so the next call reads the same head again with more bytes behind it.
  if (rest.size() - kFrameHeadSize < length) return Result::kNeedMore;
  std::string why;
  std::optional<Fields> fields = DecodeFields(rest.substr(kFrameHeadSize, length), &why);
  if (!fields) return Fail(why);
  frame->kind = static_cast<FrameKind>(kind);
  frame->fields = std::move(*fields);
  start_ += kFrameHeadSize + length;
  // Drop what was read once it is most of the buffer, so the buffer does not grow forever.
  if (start_ > buffer_.size() / 2) {
    // The fields hold their own copies by now, so erasing is harmless to them. With 100 bytes
    // buffered and frames of 21, start_ goes 21, 42, 63; only the third passes 50, and the 37
    // bytes left move to the front.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return Result::kFrame;
}

}  // namespace vt::win
