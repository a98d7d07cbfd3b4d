// The binary form stream of an assistant form ("TPF0", then one object: class name, object
// name, properties up to a zero byte, child objects up to a zero byte). Each property value is
// turned into text as the form's items take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::crash {

struct FormStreamObject {
  std::string class_name;  // as stored ("INVButton", "TQelNVForm" …)
  std::u16string name;     // "AbortBtn" already read as "CancelBtn"
  std::vector<std::pair<std::u16string, std::u16string>> properties;  // in stream order
  std::vector<FormStreamObject> children;
};

struct FormStreamResult {
  bool has_header = false;  // the data began with "TPF0"
  FormStreamObject root;
  // Set when the read stopped early: an unknown value type, or a length, a count or the
  // stream itself ending before the bytes it promised (0 when no record was being read). What
  // was read before is kept.
  std::optional<uint8_t> bad_type;
};

FormStreamResult ReadFormStream(std::string_view data);

// "Internal error: Invalid assistant resource ($<type in lower-case hex>)."
std::u16string InvalidAssistantResourceText(uint8_t type);

// How deep child objects may nest; a deeper one stops the read as a bad stream.
inline constexpr int kMaxFormStreamDepth = 16;

}  // namespace vt::crash
