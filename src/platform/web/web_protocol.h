// The messages between the program and its browser helper, over a stream socket pair. Each
// message is a 12-byte header (kind, id, length, little-endian 32-bit) and exactly `length`
// bytes of UTF-8 text, at most kMaxWebMessage. A reader that meets an unknown kind or a longer
// length stops: the connection is dropped, never resynchronised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt::web {

enum class WebMessage : uint32_t {
  // program -> helper
  Navigate = 1,       // text: the address
  ExecScript = 2,     // text: the script
  SetUI = 3,          // id: the host-information flags; text: "menu" when the context menu is on
  Place = 4,          // text: "<owner window> <left> <top> <width> <height>"
  Show = 5,           // id: 1 shown, 0 hidden
  Decision = 6,       // id: the navigation's id; text: "cancel" or "go"
  ChooseFile = 7,     // id: the request; text: the filter, like "|*.zip;*.rar|"
  // helper -> program
  Ready = 100,        // id: the helper's process id
  BeforeNavigate = 101,  // id: the navigation's id, answered by Decision; text: the address
  NavigateComplete = 102,  // text: the address
  Command = 103,      // text: the command link the page's script reported
  ScriptFailed = 104,  // text: why
  FileChosen = 105,   // id: the request; text: the path, empty when cancelled
};

inline constexpr size_t kWebHeaderSize = 12;
inline constexpr uint32_t kMaxWebMessage = 1 << 20;

struct WebFrame {
  WebMessage kind{};
  uint32_t id = 0;
  std::string text;
  friend bool operator==(const WebFrame&, const WebFrame&) = default;
};

bool IsKnownWebMessage(uint32_t kind);

// The bytes of one message; the text is cut to kMaxWebMessage.
std::string EncodeWebFrame(const WebFrame& frame);

// Collects bytes as they arrive and hands out whole messages.
class WebFrameReader {
 public:
  void Append(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message, none while it is incomplete. Once a header is bad (unknown kind,
  // length over the limit), Broken() is true and nothing more is given.
  std::optional<WebFrame> Next();
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  bool broken_ = false;
};

// Writes all of `bytes` to `fd`, retrying on interruption. False when the peer is gone.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace vt::web
