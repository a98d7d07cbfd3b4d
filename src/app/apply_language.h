// Applying a language to the main window: its font, its frame and message texts, and the caption
// and hint of each of its buttons and labels, all from the current language file.
#pragma once

#include <vector>

#include "base/text.h"
#include "classlib/font.h"
#include "classlib/form.h"

namespace vt::app {

// The destination takes the source's face name, character set and size, not its style or colour.
void CopyFontBasics(classlib::TFont& dest, const classlib::TFont& source);

// A control whose texts and fonts follow the language. The direct button and label have it
// through adapters (direct_language.h); any other control may implement it itself. Its name,
// Tag and hint are those of the control (TControl) it stands for.
class ILanguageControl {
 public:
  virtual ~ILanguageControl() = default;
  // The caption the language replaces: the control's own where it keeps one.
  virtual base::String LanguageCaption() const = 0;
  virtual void SetLanguageCaption(const base::String& caption) = 0;
  // The fonts that take the language font, the one whose bold style lets Tag grow them first.
  // A button: FontNormal, FontOver, FontDown, FontDisable, FontSelect, FontFocus. A label:
  // Font, FontOver, FontDown.
  virtual std::vector<classlib::TFont*> LanguageFonts() = 0;
  // Buttons translate their hint as well as their caption; labels only their caption.
  virtual bool TranslatesHint() const = 0;
  // Draws the control again with its new texts and fonts.
  virtual void LanguageChanged() = 0;
};

struct TFrameHints {
  base::String Minimize, Maximize, Close, Restore, Menu;
  friend bool operator==(const TFrameHints&, const TFrameHints&) = default;
};

struct TMessageBoxCaptions {
  base::String Yes, No, Ok;
  friend bool operator==(const TMessageBoxCaptions&, const TMessageBoxCaptions&) = default;
};

// The main window's parts that the language reaches besides its buttons and labels, in the
// order ApplyLanguage sets them.
class ILanguageWindow {
 public:
  virtual ~ILanguageWindow() = default;
  // The form whose font, name and components the language uses.
  virtual classlib::TForm& LanguageForm() = 0;
  // The four fonts (normal, over, down, disabled) of each popup menu take the form font.
  virtual void SetMenuFonts(const classlib::TFont& font) = 0;
  virtual void SetFrameHints(const TFrameHints& hints) = 0;
  virtual void SetMessageBoxCaptions(const TMessageBoxCaptions& captions) = 0;
  // The frame's caption font takes the form font and the caption is drawn again.
  virtual void SetCaptionFont(const classlib::TFont& font) = 0;
  // The keyword box's placeholder in the language: it replaces the placeholder the box shows,
  // while a keyword the user typed or chose stays.
  virtual void SetKeywordPlaceholder(const base::String& text) = 0;
  // The result list's font and its header's font take the form font.
  virtual void SetListFonts(const classlib::TFont& font) = 0;
  virtual void SetKeywordDeleteHint(const base::String& hint) = 0;
  // The menus, the list header, the keyword presets, the drive box and the status line are
  // built again with the new texts, and the window's parts that are as wide as their texts are
  // laid out again.
  virtual void RebuildTexts() = 0;
};

// Sets every language-dependent text and font of the window, in the window's fixed order.
void ApplyLanguage(ILanguageWindow& window);

}  // namespace vt::app
