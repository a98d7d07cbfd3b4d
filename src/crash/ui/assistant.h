// The crash reporter's assistants: short sequences of small forms that ask the user for contact
// details, a description or the screenshot before a report goes out. Each form is read from a
// form-stream resource ("TQE" + the form's name in upper case) and drawn from the window
// layer's standard controls: push buttons and check boxes drawn by the form, labels and edits.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crash/ui/assistant_stream.h"
#include "crash/ui/nv_bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/font.h"
#include "platform/win/controls/controls.h"
#include "platform/win/window.h"

namespace vt::crash {

class TNVForm;
class TNVAssistant;
class TNVItem;

// What an assistant changes on the exception it runs for. The assistants run in the crash
// dialog process, away from the exception itself; the caller copies this back.
struct AssistantException {
  std::optional<std::u16string> mail_from;  // the sender, when a form set one
  INVBitmap screenshot;                     // the report's screenshot, if any
  bool screenshot_changed = false;          // the user edited it
  bool append_screenshot = false;
};

// Action codes handed to the handlers.
inline constexpr int kActionCreated = 0;
inline constexpr int kActionShow = 1;
inline constexpr int kActionClose = 2;
inline constexpr int kActionItem = 3;

// Modal results.
inline constexpr int kResultContinue = 1;
inline constexpr int kResultSkip = 2;
inline constexpr int kResultCancel = 3;

using NVActionHandler =
    std::function<void(TNVForm& form, int action, TNVItem* item, AssistantException* e)>;

// Handlers are found by name (compared without regard to case) in a registry that the program
// fills at start; a name nobody registered selects no handler.
void RegisterAssistantHandler(std::u16string name, NVActionHandler handler);
NVActionHandler FindAssistantHandler(std::u16string_view name);

// Where the forms' internal-error messages go (caption "qelExcept"); empty: standard error.
void SetAssistantMessageSink(std::function<void(const std::u16string&)> sink);

// The stream's numbers (decimal), held within [low, high]; anything else reads as 0. Sizes and
// gaps stay within kMaxMeasure pixels, so that no sum of them overflows.
inline constexpr int kMaxMeasure = 4096;
int AssistantNumber(std::u16string_view value, int low, int high);

// The stream's Booleans: "yes" or "true" without regard to case, or exactly "1".
bool AssistantBool(std::u16string_view value);

// The colour with `delta` added to every channel (taken away unless `lighter`), clamped; when
// two or more channels would clamp, it goes the other way.
gdi::ColorRef ColorShift(gdi::ColorRef color, int delta, bool lighter);
// The light colour of the frames: the button face turned towards white.
gdi::ColorRef AssistantLightColor();

enum class NVItemKind { kButton, kLabel, kEdit, kCheckBox, kImage };

// Fonts and text measures of a form.
struct NVFonts {
  gdi::Font text;     // "Tahoma" 11 px
  gdi::Font caption;  // "Arial" 15 px
  gdi::Font message;  // "Arial" 15 px bold
};
const NVFonts& AssistantFonts();

class TNVItem {
 public:
  TNVItem(TNVForm& form, NVItemKind kind, std::u16string name);
  virtual ~TNVItem();
  TNVItem(const TNVItem&) = delete;
  TNVItem& operator=(const TNVItem&) = delete;

  NVItemKind Kind() const { return kind_; }
  TNVForm& Form() const { return form_; }
  const std::u16string& Name() const { return name_; }
  win::HWND Window() const { return window_; }
  bool TakesTab() const { return takes_tab_; }
  int Spacing() const { return spacing_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void SetDisabledByForm(bool disabled);
  // Enabled and not held back by the form (the window's state).
  bool WindowEnabled() const { return enabled_ && !disabled_by_form_; }
  void SetFocus();
  int Index() const { return index_; }
  TNVItem& Previous() const;
  TNVItem& Next() const;
  const gdi::Rect& Bounds() const { return bounds_; }
  bool OwnSection() const { return own_section_; }
  const std::u16string& OutputName() const { return output_name_; }
  void SetOutputName(std::u16string name) { output_name_ = std::move(name); }
  // Enabled, takes tabs and has an enabled window.
  bool Focusable() const;

  virtual void ApplyProperty(std::u16string_view name, const std::u16string& value);
  // Measures the item, creates its window at (x, y) and moves y below it.
  virtual void PlaceItem(int x, int& y) = 0;
  virtual void PaintOnForm(gdi::Canvas&) {}
  virtual void DrawOwnerItem(const win::DRAWITEMSTRUCT&) {}
  virtual bool AllowsContinue() const { return true; }
  // The window is gone; an edit keeps its text.
  virtual void ForgetWindow() { window_ = nullptr; }

 protected:
  friend class TNVForm;
  win::HWND MakeWindow(base::StringView cls, base::StringView text, win::DWORD style, const gdi::Rect& r);
  // Moves y below the item by the spacing rules.
  void BaseStep(int& y);
  bool HeadLabel() const;

  TNVForm& form_;
  NVItemKind kind_;
  std::u16string name_;
  win::HWND window_ = nullptr;
  bool takes_tab_ = true;
  bool enabled_ = true;
  bool disabled_by_form_ = false;
  int spacing_ = 0;
  int index_ = 0;
  gdi::Rect bounds_;
  bool own_section_ = false;
  std::u16string output_name_;
};

class TNVButton : public TNVItem {
 public:
  TNVButton(TNVForm& form, std::u16string name, std::u16string caption = {});
  std::u16string Caption() const { return caption_.empty() ? name_ : caption_; }
  void SetCaption(std::u16string caption);
  int MinWidth() const { return min_width_; }
  bool OwnerDrawn() const { return !no_owner_draw_; }
  bool Visible() const { return !invisible_; }
  void ApplyProperty(std::u16string_view name, const std::u16string& value) override;
  void PlaceItem(int x, int& y) override;
  void DrawOwnerItem(const win::DRAWITEMSTRUCT& item) override;
  // The size of one of the three main buttons; an invisible one is −8 wide.
  gdi::Size MainSize() const;
  void SetBounds(const gdi::Rect& r) { bounds_ = r; }

 private:
  int min_width_ = 0;
  std::u16string caption_;
  bool no_owner_draw_ = false;
  bool invisible_ = false;
};

class TNVLabel : public TNVItem {
 public:
  TNVLabel(TNVForm& form, std::u16string name);
  std::u16string Caption() const { return caption_.empty() ? name_ : caption_; }
  void SetCaption(std::u16string caption);
  bool OneLine() const { return one_line_; }
  void ApplyProperty(std::u16string_view name, const std::u16string& value) override;
  void PlaceItem(int x, int& y) override;

 private:
  std::u16string caption_;
  bool one_line_ = true;
};

class TNVEdit : public TNVItem {
 public:
  TNVEdit(TNVForm& form, std::u16string name);
  int LineCount() const { return lines_; }
  bool Optional() const { return optional_; }
  void SetOptional(bool optional);
  // The window's text while it exists.
  std::u16string Text() const;
  void SetText(std::u16string text);
  bool Coloured() const { return !not_coloured_; }
  void SetColoured(bool coloured);
  bool Valid() const { return !not_valid_; }
  void SetValid(bool valid);
  // Only a single line cannot be a section of its own.
  bool SetOwnSection(bool own);
  void ApplyProperty(std::u16string_view name, const std::u16string& value) override;
  void PlaceItem(int x, int& y) override;
  void PaintOnForm(gdi::Canvas& canvas) override;
  bool AllowsContinue() const override;
  void ForgetWindow() override;

 private:
  int lines_ = 0;
  bool optional_ = false;
  std::u16string text_;
  bool not_coloured_ = false;
  bool not_valid_ = false;
};

class TNVCheckBox : public TNVItem {
 public:
  TNVCheckBox(TNVForm& form, std::u16string name);
  std::u16string Caption() const { return caption_; }
  void SetCaption(std::u16string caption);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  void ApplyProperty(std::u16string_view name, const std::u16string& value) override;
  void PlaceItem(int x, int& y) override;
  void DrawOwnerItem(const win::DRAWITEMSTRUCT& item) override;

 private:
  std::u16string caption_;
  bool checked_ = false;
};

class TNVImage : public TNVItem {
 public:
  TNVImage(TNVForm& form, std::u16string name);
  const std::u16string& FileName() const { return file_; }
  const INVBitmap& Bitmap() const { return bitmap_; }
  // Before placing, stored as given; afterwards fitted into the inner area and repainted.
  void SetBitmap(INVBitmap bitmap);
  bool Clickable() const { return clickable_; }
  bool Border() const { return border_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void ApplyProperty(std::u16string_view name, const std::u16string& value) override;
  void PlaceItem(int x, int& y) override;
  void PaintOnForm(gdi::Canvas& canvas) override;

 private:
  int Frame() const { return (clickable_ ? 6 : 0) + (border_ ? 2 : 0); }
  gdi::Rect Inner() const;

  std::u16string file_;
  INVBitmap bitmap_;
  bool clickable_ = false;
  bool border_ = false;
  bool placed_ = false;
  int width_ = 0;
  int height_ = 0;
};

class TNVForm {
 public:
  TNVForm(TNVAssistant* assistant, std::u16string title, int index, int count, AssistantException* e);
  ~TNVForm();
  TNVForm(const TNVForm&) = delete;
  TNVForm& operator=(const TNVForm&) = delete;

  // Reads the form data (a form stream when it starts with "TPF0") and fires action 0. False
  // when the stream was bad (its internal-error message has been shown; what was read stays).
  bool Load(std::string_view data);

  TNVAssistant* Assistant() const { return assistant_; }
  const std::u16string& Name() const { return name_; }
  const std::u16string& Title() const { return title_; }
  void SetTitle(std::u16string title);
  const std::u16string& Message() const { return message_; }
  void SetMessage(std::u16string message) { message_ = std::move(message); }
  int FormIndex() const { return index_; }
  int FormCount() const { return count_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TNVItem* Item(int index) const;
  TNVButton& ContinueButton() const;
  TNVButton& SkipButton() const;
  TNVButton& CancelButton() const;
  const std::u16string& FocusControlName() const { return focus_name_; }
  void SetFocusControlName(std::u16string name) { focus_name_ = std::move(name); }
  int TimerInterval() const { return timer_ms_; }
  int MinWidth() const { return min_width_; }
  win::HWND Window() const { return window_; }
  int ModalResult() const { return modal_result_; }
  void SetActionHandler(NVActionHandler handler) { handler_ = std::move(handler); }
  const NVActionHandler& ActionHandler() const { return handler_; }
  TNVEdit* FindEdit(std::u16string_view name) const;
  TNVLabel* FindLabel(std::u16string_view name) const;
  TNVButton* FindButton(std::u16string_view name) const;
  TNVCheckBox* FindCheckBox(std::u16string_view name) const;
  TNVImage* FindImage(std::u16string_view name) const;
  void Skip() { skip_ = true; }
  AssistantException* Exception() const { return exception_; }
  void SetException(AssistantException* e) { exception_ = e; }
  // The handlers' own record while the form is open.
  std::shared_ptr<void> data;

  // Builds the window over `parent` and shows it; `on_closed` gets the modal result once the
  // window is gone (at once, with 2, when the form is skipped). The caller's loop runs it and
  // passes every queued message through PreTranslate first.
  void Open(win::HWND parent, std::function<void(int)> on_closed);
  // Open, then pumps messages until the form has closed. It puts its own pre-dispatch hook in
  // place for the time: for a program that has none of its own (the presenter uses Open).
  int ShowModal(win::HWND parent);
  // The form's keys: Escape, Tab and Enter. True when the message was taken.
  bool PreTranslate(win::MSG& msg);

  // Enables Continue only while every item allows it.
  void CheckContinue();
  void Fire(int action, TNVItem* item);
  void Append(std::unique_ptr<TNVItem> item);
  void InvalidateItem(const TNVItem& item, int grow = 0);
  int ClientWidth() const { return client_width_; }
  int ClientHeight() const { return client_height_; }
  TNVItem* ItemOfWindow(win::HWND hwnd) const;
  // The next focusable item in the ring after `from` (before it with `back`); null when none.
  TNVItem* NextFocusable(const TNVItem& from, bool back) const;
  // Places every item and the buttons for the current client width; the window is built.
  void Arrange();

 private:
  void ApplyObject(const FormStreamObject& obj);
  void ApplyFormProperty(std::u16string_view name, const std::u16string& value);
  win::LRESULT Proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void Command(win::HWND control, int code);
  void Finish(int result);
  void Close(int result);
  void Paint();
  void PaintBackground(gdi::Canvas& canvas);
  TNVImage* ClickableImageAt(int x, int y) const;

  TNVAssistant* assistant_;
  std::u16string name_, title_, message_;
  int index_, count_;
  std::vector<std::unique_ptr<TNVItem>> items_;
  NVActionHandler handler_;
  win::HWND window_ = nullptr;
  win::HWND parent_ = nullptr;
  bool parent_disabled_ = false;
  int client_width_ = 0, client_height_ = 0;
  int min_width_ = 0;
  win::HWND saved_focus_ = nullptr;
  std::u16string focus_name_;
  int timer_ms_ = 0;
  TNVImage* pressed_image_ = nullptr;
  int modal_result_ = 0;
  AssistantException* exception_;
  bool skip_ = false;
  bool closing_ = false;
  std::function<void(int)> on_closed_;
};

class TNVAssistant {
 public:
  TNVAssistant(std::u16string title, const std::vector<std::string>& form_data, AssistantException* e);
  const std::u16string& Title() const { return title_; }
  void SetTitle(std::u16string title);
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TNVForm* Form(int index) const;
  int ModalResult() const { return modal_result_; }
  void SetActionHandler(NVActionHandler handler) { handler_ = std::move(handler); }
  const NVActionHandler& ActionHandler() const { return handler_; }
  AssistantException* Exception() const { return exception_; }

  // Shows the forms in order; `on_done` gets 3 when one was cancelled, else 1.
  void Open(win::HWND parent, std::function<void(int)> on_done);
  // As TNVForm::ShowModal.
  int ShowModal(win::HWND parent);
  // The form on screen, when one is.
  TNVForm* Current() const { return current_ < FormCount() ? forms_[current_].get() : nullptr; }
  bool PreTranslate(win::MSG& msg);

 private:
  void ShowFrom(int index);

  std::u16string title_;
  std::vector<std::unique_ptr<TNVForm>> forms_;
  int modal_result_ = 0;
  NVActionHandler handler_;
  AssistantException* exception_;
  win::HWND parent_ = nullptr;
  int current_ = 0;
  std::function<void(int)> on_done_;
};

// The modal loop of a form and of an assistant: `open` shows it with a callback for its end;
// messages are pumped, each through `pre_translate` first (its own pre-dispatch hook for the
// time), until that callback came or the loop was told to quit.
void PumpModal(const std::function<void(std::function<void(int)>)>& open,
               std::function<bool(win::MSG&)> pre_translate);

// The forms' data: the built-in resource "TQE" + the name in upper case, or empty (a form of
// three buttons) when there is none. The built-in resources answer unless a test set a lookup.
using AssistantResourceLookup = std::function<std::optional<std::string>(std::u16string_view name)>;
void SetAssistantResourceLookup(AssistantResourceLookup lookup);
std::unique_ptr<TNVAssistant> LoadAssistantForms(std::u16string title,
                                                 const std::vector<std::u16string>& form_names,
                                                 AssistantException* e);

}  // namespace vt::crash
