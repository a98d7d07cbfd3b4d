/*
 * Converts parsed property values into the types that property setters take, and raises
 * PropertyError when a value's kind or content does not fit. The converters check the kind before
 * they read the content, so a caller gets either a usable result or an exception. Names are
 * matched without regard to case, against two constant tables here or a list the caller passes in.
 * The skin loaders fetch bytes through the load context and hand them to the graphic as a memory
 * stream.
 */
#include "classlib/property_setters.h"

#include "base/stream.h"
#include "classlib/png_image.h"

namespace vt::classlib {

namespace {

struct NamedColor {
  const char* name;
  TColor value;
};

// ToColor scans this table by name. A colour constant that is not listed can still be given as a
// number, but its name is reported as unknown.
constexpr NamedColor kColors[] = {
    {"clNone", clNone},       {"clDefault", clDefault},   {"clBlack", clBlack},
    {"clMaroon", clMaroon},   {"clGreen", clGreen},       {"clOlive", clOlive},
    {"clNavy", clNavy},       {"clPurple", clPurple},     {"clTeal", clTeal},
    {"clGray", clGray},       {"clSilver", clSilver},     {"clRed", clRed},
    {"clLime", clLime},       {"clYellow", clYellow},     {"clBlue", clBlue},
    {"clFuchsia", clFuchsia}, {"clAqua", clAqua},         {"clWhite", clWhite},
    {"clBtnFace", clBtnFace}, {"clWindow", clWindow},     {"clWindowText", clWindowText},
    {"clInfoBk", clInfoBk},   {"clInfoText", clInfoText},
};

struct NamedCursor {
  const char* name;
  TCursor value;
};

constexpr NamedCursor kCursors[] = {
    {"crDefault", crDefault},     {"crNone", crNone},           {"crArrow", crArrow},
    {"crCross", crCross},         {"crIBeam", crIBeam},         {"crSizeNESW", crSizeNESW},
    {"crSizeNS", crSizeNS},       {"crSizeNWSE", crSizeNWSE},   {"crSizeWE", crSizeWE},
    {"crHourGlass", crHourGlass}, {"crHandPoint", crHandPoint}, {"crSizeAll", crSizeAll},
};

const char* KindName(TPropValue::Kind k) {
  switch (k) {
    case TPropValue::Kind::kString:
      return "a string";
    case TPropValue::Kind::kInteger:
      return "a number";
    case TPropValue::Kind::kIdent:
      return "an identifier";
    case TPropValue::Kind::kSet:
      return "a set";
  }
  return "a value";
}

// Being noreturn lets functions such as ToColor end with this call instead of a return statement.
[[noreturn]] void Expected(const std::string& what, const TPropValue& v) {
  throw PropertyError("expects " + what + ", not " + KindName(v.kind));
}

// Gives the position of the first match, or -1. ToEnum and ToSetBits turn that position into an
// enumerator or a bit number, so the names must stand in the enumeration's order, counted from 0
// without gaps.
int IndexOfName(const base::String& name, const std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (base::SameText(name, names[i])) return static_cast<int>(i);
  return -1;
}

std::string Choices(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::string UTF8(const base::String& s) {
  return base::ToUtf8(s);
}

std::unique_ptr<TPngImage> NewPng() {
  return std::make_unique<TPngImage>();
}

int64_t ToInteger(const TPropValue& v) {
  if (v.kind != TPropValue::Kind::kInteger) Expected("a number", v);
  return v.number;
}

void NumberOutOfRange(int64_t n) {
  throw PropertyError("number " + std::to_string(n) + " is out of range");
}

// Takes identifiers only: the number 1 and the quoted string "True" are both refused.
bool ToBoolean(const TPropValue& v) {
  if (v.kind == TPropValue::Kind::kIdent) {
    if (base::SameText(v.text, u"True")) return true;
    if (base::SameText(v.text, u"False")) return false;
  }
  throw PropertyError("expects True or False");
}

base::String ToText(const TPropValue& v) {
  if (v.kind != TPropValue::Kind::kString) Expected("a string", v);
  return v.text;
}

char16_t ToChar(const TPropValue& v) {
  const base::String text = ToText(v);
  // The size counts UTF-16 units, so a single character that needs a surrogate pair has size 2 and
  // is refused.
  if (text.size() > 1) throw PropertyError("expects one character, not " + UTF8(text));
  return text.empty() ? u'\0' : text[0];
}

TColor ToColor(const TPropValue& v) {
  if (v.kind == TPropValue::Kind::kInteger) {
    // The range spans signed and unsigned 32-bit notation, since the cast below wraps modulo 2^32:
    // -16777201 and 4278190095 both become 0xFF00000F, which is clBtnFace.
    if (v.number < INT32_MIN || v.number > UINT32_MAX)
      throw PropertyError("colour " + std::to_string(v.number) + " is out of range");
    return static_cast<TColor>(v.number);
  }
  if (v.kind == TPropValue::Kind::kIdent)
    for (const NamedColor& c : kColors)
      if (base::SameText(v.text, c.name)) return c.value;
  if (v.kind == TPropValue::Kind::kIdent) throw PropertyError("unknown colour " + UTF8(v.text));
  Expected("a colour", v);
}

TCursor ToCursor(const TPropValue& v) {
  // A number has to fit TCursor but need not appear in kCursors.
  if (v.kind == TPropValue::Kind::kInteger) return ToIntegerOf<TCursor>(v);
  if (v.kind == TPropValue::Kind::kIdent)
    for (const NamedCursor& c : kCursors)
      if (base::SameText(v.text, c.name)) return c.value;
  if (v.kind == TPropValue::Kind::kIdent) throw PropertyError("unknown cursor " + UTF8(v.text));
  Expected("a cursor", v);
}

int ToEnum(const TPropValue& v, const std::vector<std::string>& names) {
  if (v.kind != TPropValue::Kind::kIdent) Expected("one of " + Choices(names), v);
  int i = IndexOfName(v.text, names);
  if (i < 0) throw PropertyError(UTF8(v.text) + " is not one of " + Choices(names));
  return i;
}

// Bit i stands for names[i]: with the names a, b, c, d the set [b, c] gives 2 | 4 = 6. A repeated
// item changes nothing and an empty set gives 0. The list may hold at most 64 names, because the
// index is a shift count in a 64-bit value.
uint64_t ToSetBits(const TPropValue& v, const std::vector<std::string>& names) {
  if (v.kind != TPropValue::Kind::kSet) Expected("a set", v);
  uint64_t bits = 0;
  for (const base::String& item : v.items) {
    int i = IndexOfName(item, names);
    if (i < 0) throw PropertyError(UTF8(item) + " is not one of " + Choices(names));
    bits |= uint64_t{1} << i;
  }
  return bits;
}

namespace {

// Reads the skin file a string value names into a graphic; `what` names the kind expected.
template <class G>
void LoadSkinFile(G& graphic, const TPropValue& v, TLoadContext& context, const std::string& what) {
  if (v.kind != TPropValue::Kind::kString) Expected("a " + what + " file name", v);
  std::string bytes = context.ReadSkin(UTF8(v.text));
  base::MemoryStream stream;
  stream.WriteBuffer(bytes);
  // The graphic has to read from the first byte, not from where the write stopped.
  stream.SetPosition(0);
  // Only decoding is inside the try, so an error from ReadSkin keeps its own text while a decoding
  // error gains the skin's name.
  try {
    graphic.LoadFromStream(stream);
  } catch (const Error& e) {
    throw PropertyError("skin " + UTF8(v.text) + ": " + e.what());
  }
}

}  // namespace

void LoadPng(TPngImage& image, const TPropValue& v, TLoadContext& context) {
  LoadSkinFile(image, v, context, "PNG");
}

void LoadPicture(TPicture& picture, const TPropValue& v, TLoadContext& context) {
  LoadSkinFile(picture, v, context, "picture");
}

// Returns a reference to what MethodAddress points at, not a copy. The event setters any_cast it
// to their own event type, which is where a wrong signature shows up.
const std::any& FindMethod(const TPropValue& v, TLoadContext& context) {
  if (v.kind != TPropValue::Kind::kIdent) Expected("a method name", v);
  const std::any* method = context.Root().MethodAddress(UTF8(v.text));
  if (!method)
    throw PropertyError(context.Root().ClassName() + " has no method named " + UTF8(v.text));
  return *method;
}

}  // namespace vt::classlib
