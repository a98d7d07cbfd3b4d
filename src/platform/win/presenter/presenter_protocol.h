// The presenter's socket protocol, spoken between a process that shows dialogs in a presenter
// (a copy of the program started for it) and that presenter. Both ends check every frame as
// outside input: a frame that breaks a rule ends the conversation.
//
// A frame is a 12-byte head and a payload:
//   "VTPR"  magic
//   u16     protocol version (kPresenterVersion; any other is refused)
//   u16     kind (FrameKind)
//   u32     payload length, at most kMaxPayload
// all little-endian. The payload is a list of fields, each
//   u16 name length (1 to kMaxName), the name's bytes, u32 value length, the value's bytes,
// filling the payload exactly; at most kMaxFields fields, no name twice. Values are UTF-8 text
// or raw bytes (a screenshot), as the dialog agrees with its caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::win {

// The private argument that makes the program a presenter; the socket's descriptor follows it.
inline constexpr std::string_view kPresenterArgument = "--vt-presenter-socket=";

inline constexpr uint16_t kPresenterVersion = 1;
inline constexpr uint32_t kMaxPayload = 64u << 20;  // a screenshot of a large desktop fits
inline constexpr size_t kMaxFields = 4096;
inline constexpr size_t kMaxName = 256;
inline constexpr size_t kFrameHeadSize = 12;

enum class FrameKind : uint16_t {
  kHello = 1,    // presenter: ready, with "version" and "pid"
  kShow = 2,     // caller: show dialog "dialog" as "id", with its fields
  kUpdate = 3,   // caller: new values for dialog "id"
  kDismiss = 4,  // caller: close dialog "id"
  kChoice = 5,   // presenter: the user chose "choice" in dialog "id"; the dialog stays
  kClosed = 6,   // presenter: dialog "id" is gone, its last choice "choice"
  kEnd = 7,      // caller: close everything and exit
};

class Fields {
 public:
  Fields() = default;
  Fields(std::initializer_list<std::pair<std::string, std::string>> init);
  // Replaces a field of the same name.
  void Set(std::string_view name, std::string value);
  std::optional<std::string_view> Get(std::string_view name) const;
  std::string_view GetOr(std::string_view name, std::string_view fallback = {}) const;
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }
  size_t size() const { return items_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

struct Frame {
  FrameKind kind = FrameKind::kHello;
  Fields fields;
};

// The frame's bytes. The caller keeps to the limits (names, counts, sizes); a frame beyond
// them gives an empty result.
std::string EncodeFrame(const Frame& frame);

// Takes bytes as they arrive and hands out whole frames.
class FrameReader {
 public:
  enum class Result { kNeedMore, kFrame, kBad };
  void Append(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole frame. After kBad the reader stays bad; error() says why.
  Result Next(Frame* frame);
  const std::string& error() const { return error_; }

 private:
  Result Fail(std::string why);

  std::string buffer_;
  size_t start_ = 0;
  std::string error_;
};

// Parses a payload by the rules above; the error when it breaks one.
std::optional<Fields> DecodeFields(std::string_view payload, std::string* error);

}  // namespace vt::win
