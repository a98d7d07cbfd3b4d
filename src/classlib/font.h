// The class library's font (TFont): a face name, size, colour and style that tells its owner
// when it changes.
#pragma once

#include "classlib/persistent.h"
#include "classlib/types.h"
#include "platform/gdi/font.h"

namespace vt::classlib {

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

class TFont : public TPersistent {
 public:
  std::string ClassName() const override { return "TFont"; }

  const gdi::Font& Gdi() const { return font_; }
  base::String Name() const { return font_.face; }
  void SetName(const base::String& name);
  int Size() const { return font_.Points(); }
  void SetSize(int points);
  int Height() const { return font_.height; }
  void SetHeight(int height);
  TColor Color() const { return font_.color; }
  void SetColor(TColor color);
  TFontStyles Style() const;
  void SetStyle(TFontStyles style);
  int Charset() const { return charset_; }
  void SetCharset(int charset) { charset_ = charset; }

  void Assign(const TPersistent* source) override;
  friend bool operator==(const TFont& a, const TFont& b) { return a.font_ == b.font_; }

  TNotifyEvent OnChange;

 private:
  void Changed();

  gdi::Font font_;
  int charset_ = 1;  // DEFAULT_CHARSET; the text engine picks faces by script on its own
};

}  // namespace vt::classlib
