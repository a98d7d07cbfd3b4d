/*
 * Reads a binary assistant form into a tree of objects whose property values are text.
 * FormStreamResult starts with the header check, then a Reader walks the rest by recursion, one
 * call per object, moving a single cursor forward. The first failure records a type byte and
 * unwinds all levels, leaving what was read so far in the tree.
 */
#include "crash/ui/assistant_stream.h"

#include "base/text.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/settings_stream.h"

namespace vt::crash {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}

  // Reads one object into `obj`; false when the stream stopped (bad_ is then set).
  bool Object(FormStreamObject& obj, int depth) {
    std::string_view cls, name;
    // The root has depth 0, so objects down to depth 16 are read and one at 17 fails before its
    // names are touched. The limit bounds the recursion, which the data controls.
    if (depth > kMaxFormStreamDepth || !in_.ShortString(cls) || !in_.ShortString(name))
      return Fail(0);
    obj.class_name = std::string(cls);
    obj.name = name == "AbortBtn" ? u"CancelBtn" : base::FromLatin1(name);
    for (;;) {
      uint8_t len = 0;
      if (!in_.Byte(len)) return Fail(0);
      if (len == 0) break;
      std::string_view prop;
      uint8_t type = 0;
      // `type` is still 0 if the name itself is cut off, so 0 is reported until a type byte has
      // been read.
      if (!in_.Take(len, prop) || !in_.Byte(type)) return Fail(type);
      SettingsProperty value;
      if (!ReadStreamValue(in_, type, value)) return Fail(type);
      obj.properties.emplace_back(base::FromUtf8(prop), AsText(value));
    }
    for (;;) {
      uint8_t next = 0;
      // The byte is only peeked at because, unless it is the closing zero, it is the length of the
      // child's class name and Object must read it again.
      if (!in_.Peek(next)) return Fail(0);
      if (next == 0) return in_.Byte(next);
      obj.children.emplace_back();
      // The child is already in the list when its read fails, so its partial content is kept.
      // `bad_` was set at the level that failed and is not overwritten here.
      if (!Object(obj.children.back(), depth + 1)) return false;
    }
  }

  std::optional<uint8_t> bad() const { return bad_; }

 private:
  static std::u16string AsText(const SettingsProperty& v) {
    switch (v.kind) {
      case PropKind::kInteger:
        return base::FromUtf8(std::to_string(v.integer));
      case PropKind::kBoolean:
        return v.boolean ? u"1" : u"0";
      case PropKind::kText:
        break;
    }
    return v.text;
  }
  bool Fail(uint8_t type) {
    bad_ = type;
    return false;
  }

  StreamCursor in_;
  std::optional<uint8_t> bad_;
};

}  // namespace

FormStreamResult ReadFormStream(std::string_view data) {
  FormStreamResult result;
  // Data shorter than four bytes also ends here. `bad_type` stays empty, so callers tell a missing
  // header by `has_header`.
  if (data.substr(0, 4) != "TPF0") return result;
  result.has_header = true;
  Reader reader(data.substr(4));
  reader.Object(result.root, 0);
  result.bad_type = reader.bad();
  return result;
}

std::u16string InvalidAssistantResourceText(uint8_t type) {
  return u"Internal error: Invalid assistant resource (" + CardToHexStr<char16_t>(type) + u").";
}

}  // namespace vt::crash
