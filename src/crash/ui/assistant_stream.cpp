#include "crash/ui/assistant_stream.h"

#include "base/text.h"
#include "crash/core/qel_numbers.h"
#include "crash/core/settings_stream.h"

namespace vt::crash {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // Reads one object into `obj`; false when the stream stopped (bad_ is then set).
  bool Object(FormStreamObject& obj, int depth) {
    std::string_view cls, name;
    if (depth > kMaxFormStreamDepth || !ShortString(cls) || !ShortString(name)) return Fail(0);
    obj.class_name = std::string(cls);
    obj.name = name == "AbortBtn" ? u"CancelBtn" : base::FromLatin1(name);
    for (;;) {
      uint8_t len = 0;
      if (!Byte(len)) return Fail(0);
      if (len == 0) break;
      std::string_view prop;
      uint8_t type = 0;
      if (!Take(len, prop) || !Byte(type)) return Fail(type);
      SettingsProperty value;
      if (!ReadStreamValue(bytes_, pos_, type, value)) return Fail(type);
      obj.properties.emplace_back(base::FromUtf8(prop), AsText(value));
    }
    for (;;) {
      if (pos_ >= bytes_.size()) return Fail(0);
      if (bytes_[pos_] == '\0') {
        ++pos_;
        return true;
      }
      obj.children.emplace_back();
      if (!Object(obj.children.back(), depth + 1)) return false;
    }
  }

  std::optional<uint8_t> bad() const { return bad_; }

 private:
  static std::u16string AsText(const SettingsProperty& v) {
    switch (v.kind) {
      case PropKind::kInteger: return base::FromUtf8(std::to_string(v.integer));
      case PropKind::kBoolean: return v.boolean ? u"1" : u"0";
      case PropKind::kText: break;
    }
    return v.text;
  }
  bool Byte(uint8_t& out) {
    if (pos_ >= bytes_.size()) return false;
    out = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool Take(size_t n, std::string_view& out) {
    if (n > bytes_.size() - pos_) return false;
    out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool ShortString(std::string_view& out) {
    uint8_t len = 0;
    return Byte(len) && Take(len, out);
  }
  bool Fail(uint8_t type) {
    bad_ = type;
    return false;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  std::optional<uint8_t> bad_;
};

}  // namespace

FormStreamResult ReadFormStream(std::string_view data) {
  FormStreamResult result;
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
