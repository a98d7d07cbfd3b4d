// The registry stand-in: keys under a few root keys, each holding named, typed values, kept in
// one text file per root key inside the store's folder. Key and value names match without
// regard to ASCII case; key paths use "\" between their parts, as the system writes them.
// Every call reads the file as it is now; writes replace it atomically and are serialised
// within the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"

namespace vt::store {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users };

// Access rights, with the system's values.
inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

enum class ValueType { String, ExpandString, MultiString, Binary, DWord };

struct Value {
  ValueType type = ValueType::String;
  base::String text;                // String and ExpandString
  std::vector<base::String> lines;  // MultiString
  std::string bytes;                // Binary
  uint32_t dword = 0;               // DWord

  static Value OfString(base::StringView text) { return OfText(ValueType::String, text); }
  static Value OfExpandString(base::StringView text) {
    return OfText(ValueType::ExpandString, text);
  }
  static Value OfMultiString(std::vector<base::String> lines) {
    Value v = OfType(ValueType::MultiString);
    v.lines = std::move(lines);
    return v;
  }
  static Value OfBinary(std::string bytes) {
    Value v = OfType(ValueType::Binary);
    v.bytes = std::move(bytes);
    return v;
  }
  static Value OfDWord(uint32_t dword) {
    Value v = OfType(ValueType::DWord);
    v.dword = dword;
    return v;
  }

 private:
  static Value OfType(ValueType type) {
    Value v;
    v.type = type;
    return v;
  }
  static Value OfText(ValueType type, base::StringView text) {
    Value v = OfType(type);
    v.text = text;
    return v;
  }
};

// The folder that holds the store's files; by default "velltarvik/registry" in the user's
// configuration folder. Tests point it at a folder of their own.
void SetRoot(const base::String& folder);
base::String Root();

class Key {
 public:
  // Opens the key at `path` under `root`; nullopt when it does not exist and `create` is false.
  // A created key exists from then on, with the keys above it. Throws Error when it has to be
  // created and cannot be. The 64-bit view flag is accepted and has no effect: there is one
  // view.
  static std::optional<Key> Open(RootKey root, base::StringView path, uint32_t access,
                                 bool create = false);

  // The value named `name` ("" is the key's default value); nullopt when it is missing or
  // unreadable.
  std::optional<Value> Read(base::StringView name) const;
  // Throws Error when the key was opened without KEY_SET_VALUE or the store cannot be written.
  void Write(base::StringView name, const Value& value) const;

 private:
  Key(RootKey root, base::String section, uint32_t access)
      : root_(root), section_(std::move(section)), access_(access) {}

  RootKey root_;
  base::String section_;  // the key's path as the file writes it
  uint32_t access_;
};

}  // namespace vt::store
