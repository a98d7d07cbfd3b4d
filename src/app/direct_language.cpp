/*
 * Wraps a direct button or label in an adapter through which its caption, fonts and redrawing can
 * be handled without knowing the control's class. DirectLanguageControl picks the adapter by the
 * component's run-time type, and the adapter forwards its calls to the control it was built on. It
 * holds a reference and no copy, so the control must outlive it.
 */
#include "app/direct_language.h"

#include "ui/direct/direct_button.h"
#include "ui/direct/direct_label.h"

namespace vt::app {

namespace {

using direct::TVellDirectButton;
using direct::TVellDirectLabel;

// A direct button translates its caption and hint; its six state fonts take the language font.
class TDirectButtonLanguage : public ILanguageControl {
 public:
  explicit TDirectButtonLanguage(TVellDirectButton& button) : button_(button) {}
  base::String LanguageCaption() const override { return button_.Caption(); }
  void SetLanguageCaption(const base::String& caption) override { button_.SetCaption(caption); }
  // The list holds font pointers, not copies, so a change made through it lands on the fonts the
  // button handed out; LanguageChanged then redraws the button.
  std::vector<classlib::TFont*> LanguageFonts() override {
    return {button_.FontNormal(),  button_.FontOver(),   button_.FontDown(),
            button_.FontDisable(), button_.FontSelect(), button_.FontFocus()};
  }
  bool TranslatesHint() const override { return true; }
  void LanguageChanged() override { button_.Redraw(); }

 private:
  TVellDirectButton& button_;
};

// A direct label translates its caption only; its own, hover and press fonts follow.
class TDirectLabelLanguage : public ILanguageControl {
 public:
  explicit TDirectLabelLanguage(TVellDirectLabel& label) : label_(label) {}
  base::String LanguageCaption() const override { return label_.Caption(); }
  void SetLanguageCaption(const base::String& caption) override { label_.SetCaption(caption); }
  std::vector<classlib::TFont*> LanguageFonts() override {
    return {label_.Font(), label_.FontOver(), label_.FontDown()};
  }
  bool TranslatesHint() const override { return false; }
  void LanguageChanged() override { label_.Redraw(); }

 private:
  TVellDirectLabel& label_;
};

}  // namespace

std::unique_ptr<ILanguageControl> DirectLanguageControl(classlib::TComponent* component) {
  // dynamic_cast gives null for a null component as well as for one of another type, so both reach
  // the final nullptr.
  if (auto* button = dynamic_cast<TVellDirectButton*>(component))
    return std::make_unique<TDirectButtonLanguage>(*button);
  if (auto* label = dynamic_cast<TVellDirectLabel*>(component))
    return std::make_unique<TDirectLabelLanguage>(*label);
  return nullptr;
}

}  // namespace vt::app
