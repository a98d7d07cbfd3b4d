// One assistant form: read from its stream, built as a window, driven by its keys and buttons.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "base/text.h"
#include "crash/ui/assistant.h"
#include "platform/gdi/system.h"
#include "platform/gdi/text_engine.h"
#include "platform/win/controls/dialog.h"
#include "platform/win/win_constants.h"

namespace vt::crash {

using namespace vt::win;

namespace {

// WM_TIMER compares against this id, so ticks of other timers on the window are ignored.
constexpr UINT_PTR kFormTimer = 777;

struct MessageSink {
  std::mutex lock;
  std::function<void(const std::u16string&)> sink;
};
// Process-wide, hence the mutex: one thread may replace the sink while another reports an error.
MessageSink& TheSink() {
  static MessageSink s;
  return s;
}

void ShowInternalError(const std::u16string& text) {
  // The sink is copied under the lock and called after its release, so a sink that itself calls
  // SetAssistantMessageSink does not deadlock on the non-recursive mutex.
  std::function<void(const std::u16string&)> sink;
  {
    std::lock_guard guard(TheSink().lock);
    sink = TheSink().sink;
  }
  if (sink)
    sink(text);
  else
    std::fprintf(stderr, "qelExcept: %s\n", base::ToUtf8(text).c_str());
}

// The first letter of the class is replaced by "T", so "TNVEdit" and "XNVEdit" both make an edit.
// Null for every other class, which tells ApplyObject that the object describes the form itself.
std::unique_ptr<TNVItem> MakeItem(TNVForm& form, std::string_view cls, std::u16string name) {
  if (cls.empty()) return nullptr;
  const std::string t = "T" + std::string(cls.substr(1));
  if (t == "TNVButton") return std::make_unique<TNVButton>(form, std::move(name));
  if (t == "TNVLabel") return std::make_unique<TNVLabel>(form, std::move(name));
  if (t == "TNVEdit") return std::make_unique<TNVEdit>(form, std::move(name));
  if (t == "TNVCheckBox") return std::make_unique<TNVCheckBox>(form, std::move(name));
  if (t == "TNVImage") return std::make_unique<TNVImage>(form, std::move(name));
  return nullptr;
}

}  // namespace

void SetAssistantMessageSink(std::function<void(const std::u16string&)> sink) {
  std::lock_guard guard(TheSink().lock);
  TheSink().sink = std::move(sink);
}

// The three main buttons must be appended first and in this order. ContinueButton, SkipButton and
// CancelButton cast items_[0] to items_[2], loops over the form's own content start at 3, and
// Command turns the index into the result.
TNVForm::TNVForm(TNVAssistant* assistant, std::u16string title, int index, int count, AssistantException* e)
    : assistant_(assistant), title_(std::move(title)), index_(index), count_(count), exception_(e) {
  Append(std::make_unique<TNVButton>(*this, u"ContinueBtn", u"Next >"));
  Append(std::make_unique<TNVButton>(*this, u"SkipBtn", u"Skip"));
  Append(std::make_unique<TNVButton>(*this, u"CancelBtn", u"Cancel"));
}

TNVForm::~TNVForm() {
  // Dropped first, so that destroying an open form reports no result to its opener. With closing_
  // set and window_ emptied, the WM_DESTROY branch in Proc has nothing to do either.
  on_closed_ = nullptr;
  if (window_) {
    closing_ = true;
    KillTimer(window_, kFormTimer);
    HWND w = window_;
    window_ = nullptr;
    DestroyWindow(w);
  }
}

// Data without the "TPF0" signature is no error: the form then has just its main buttons. After a
// bad type the root that was read is still applied, and only the return value tells.
// kActionCreated fires in both cases, before there is a window, so that handlers can fill the
// items.
bool TNVForm::Load(std::string_view data) {
  bool ok = true;
  if (data.substr(0, 4) == "TPF0") {
    const FormStreamResult stream = ReadFormStream(data);
    ApplyObject(stream.root);
    if (stream.bad_type) {
      ShowInternalError(InvalidAssistantResourceText(*stream.bad_type));
      ok = false;
    }
  }
  Fire(kActionCreated, nullptr);
  return ok;
}

void TNVForm::ApplyObject(const FormStreamObject& obj) {
  TNVItem* target = nullptr;
  std::unique_ptr<TNVItem> made = MakeItem(*this, obj.class_name, obj.name);
  if (made) {
    // An object named like a main button, such as "SkipBtn", sets up the existing button and the
    // freshly made one is thrown away. Any other item is appended, even when its name is already
    // taken.
    TNVButton* main = made->Kind() == NVItemKind::kButton ? FindButton(obj.name) : nullptr;
    if (main && main->Index() < 3) {
      target = main;
    } else {
      target = made.get();
      Append(std::move(made));
    }
  } else {
    name_ = obj.name;
  }
  for (const auto& [name, value] : obj.properties) {
    if (target)
      target->ApplyProperty(name, value);
    else
      ApplyFormProperty(name, value);
  }
  // Children are flattened into the same form in stream order, which is also the order of placing
  // and of tabbing.
  for (const FormStreamObject& child : obj.children) ApplyObject(child);
}

void TNVForm::ApplyFormProperty(std::u16string_view name, const std::u16string& value) {
  if (name == u"MinWidth") {
    min_width_ = AssistantNumber(value, 0, kMaxMeasure);
  } else if (name == u"Message") {
    message_ = value;
  } else if (name == u"ActiveControl") {
    focus_name_ = value;
  } else if (name == u"Timer") {
    // In milliseconds, at most one hour; 0 leaves the form without a timer.
    timer_ms_ = AssistantNumber(value, 0, 3600000);
  } else if (name == u"OnAction") {
    // Looked up while the stream is read, so the handler has to be registered before Load.
    handler_ = FindAssistantHandler(value);
  }
}

void TNVForm::Append(std::unique_ptr<TNVItem> item) {
  // The index is the item's position in items_. Previous, Next and the control ids rely on that,
  // so items may not be reordered.
  item->index_ = ItemCount();
  items_.push_back(std::move(item));
}

void TNVForm::SetTitle(std::u16string title) {
  title_ = std::move(title);
  if (window_) SetWindowText(window_, title_);
}

TNVItem* TNVForm::Item(int index) const {
  return index >= 0 && index < ItemCount() ? items_[index].get() : nullptr;
}
TNVButton& TNVForm::ContinueButton() const { return static_cast<TNVButton&>(*items_[0]); }
TNVButton& TNVForm::SkipButton() const { return static_cast<TNVButton&>(*items_[1]); }
TNVButton& TNVForm::CancelButton() const { return static_cast<TNVButton&>(*items_[2]); }

namespace {
template <class T>
T* Find(const std::vector<std::unique_ptr<TNVItem>>& items, std::u16string_view name, NVItemKind kind) {
  // The first item with the name decides: if it is of another kind the result is null, even when a
  // later item would match.
  for (const auto& item : items)
    if (item->Name() == name) return item->Kind() == kind ? static_cast<T*>(item.get()) : nullptr;
  return nullptr;
}
}  // namespace

TNVEdit* TNVForm::FindEdit(std::u16string_view n) const { return Find<TNVEdit>(items_, n, NVItemKind::kEdit); }
TNVLabel* TNVForm::FindLabel(std::u16string_view n) const { return Find<TNVLabel>(items_, n, NVItemKind::kLabel); }
TNVButton* TNVForm::FindButton(std::u16string_view n) const {
  return Find<TNVButton>(items_, n, NVItemKind::kButton);
}
TNVCheckBox* TNVForm::FindCheckBox(std::u16string_view n) const {
  return Find<TNVCheckBox>(items_, n, NVItemKind::kCheckBox);
}
TNVImage* TNVForm::FindImage(std::u16string_view n) const { return Find<TNVImage>(items_, n, NVItemKind::kImage); }

TNVItem* TNVForm::ItemOfWindow(HWND hwnd) const {
  // Images have no window, so a null handle would otherwise match the first of them.
  if (!hwnd) return nullptr;
  for (const auto& item : items_)
    if (item->Window() == hwnd) return item.get();
  return nullptr;
}

// The form's own handler runs before the assistant's. The item is null for events of the whole
// form: created, show, close and the timer's tick.
void TNVForm::Fire(int action, TNVItem* item) {
  if (handler_) handler_(*this, action, item, exception_);
  if (assistant_ && assistant_->ActionHandler()) assistant_->ActionHandler()(*this, action, item, exception_);
}

void TNVForm::CheckContinue() {
  bool allowed = true;
  // The main buttons at 0 to 2 are left out. One refusing item is enough to disable Next.
  for (int i = 3; i < ItemCount(); ++i) allowed = allowed && items_[i]->AllowsContinue();
  ContinueButton().SetDisabledByForm(!allowed);
}

// Walks the ring of items until it is back at the start, so "from" itself is never returned and
// null means that no other item can take the focus. Forward from Cancel (index 2) the search
// begins with the form's first own item and comes to Next and Skip last.
TNVItem* TNVForm::NextFocusable(const TNVItem& from, bool back) const {
  for (const TNVItem* it = back ? &from.Previous() : &from.Next(); it != &from;
       it = back ? &it->Previous() : &it->Next())
    if (it->Focusable()) return const_cast<TNVItem*>(it);
  return nullptr;
}

void TNVForm::InvalidateItem(const TNVItem& item, int grow) {
  if (!window_) return;
  const gdi::Rect r = item.Bounds().Inflate(grow, grow);
  const RECT rect{r.left, r.top, r.right, r.bottom};
  InvalidateRect(window_, &rect, TRUE);
}

// ---- Showing

void TNVForm::Arrange() {
  // The client width has to be settled first, because labels, edits and images measure themselves
  // against ClientWidth. Placing the items then yields the height, and the height yields the row
  // of main buttons.
  TNVButton* main[3] = {&ContinueButton(), &SkipButton(), &CancelButton()};
  gdi::Size size[3];
  int widths = 0;
  for (int b = 0; b < 3; ++b) {
    size[b] = main[b]->MainSize();
    widths += size[b].cx;
  }
  const int message_w = gdi::DefaultTextEngine()->Width(AssistantFonts().message, message_);
  // The 32 are four gaps of 8 around three buttons. Three buttons of 75 need 225 + 32 = 257, so
  // 315 wins unless MinWidth or the message asks for more.
  client_width_ = std::max({widths + 32, 315, min_width_, message_w + 19 * count_ + 36});
  int y = 40;
  // Each PlaceItem creates the item's window and moves y down to where the next one starts.
  for (int i = 3; i < ItemCount(); ++i) items_[i]->PlaceItem(21, y);
  const int button_h = size[0].cy;
  // With items ending at y = 200 and buttons 23 high the client height is 256 and the buttons
  // start at 256 - 23 - 9 = 224: 24 pixels below the items, 9 above the edge.
  client_height_ = button_h + y + 33;

  const int by = client_height_ - button_h - 9;
  int x[3];
  // Without Skip and without owner drawing, Next stands directly left of Cancel. In a width of 315
  // with both 75 wide, Cancel starts at 232 and Next at 149.
  if (!main[0]->OwnerDrawn() && !main[2]->OwnerDrawn() && !main[1]->Visible()) {
    x[2] = client_width_ - size[2].cx - 8;
    x[0] = x[2] - 8 - size[0].cx;
    x[1] = x[0];
  } else {
    x[0] = 8;
    x[1] = x[0] + size[0].cx + 8;
    x[2] = client_width_ - size[2].cx - 8;
  }
  for (int b = 0; b < 3; ++b) {
    TNVButton& button = *main[b];
    // A hidden button measures -8 wide; the maximum turns that into an empty rectangle.
    button.SetBounds(gdi::Rect{x[b], by, x[b] + std::max(size[b].cx, 0), by + size[b].cy});
    DWORD style = BS_NOTIFY | (button.OwnerDrawn() ? BS_OWNERDRAW : BS_PUSHBUTTON);
    button.MakeWindow(kButtonClass, button.Caption(), style, button.Bounds());
    if (button.Visible()) ShowWindow(button.Window(), SW_SHOWNA);
  }
}

// Returns without waiting; on_closed gets the result later, or before Open returns when the form
// is skipped.
void TNVForm::Open(HWND parent, std::function<void(int)> on_closed) {
  on_closed_ = std::move(on_closed);
  modal_result_ = 0;
  closing_ = false;
  // Already marked to be skipped: no window is made, and Finish just calls on_closed_.
  if (skip_) return Finish(kResultSkip);
  parent_ = parent;
  // Remembered so that Close enables the parent again only if this form disabled it.
  parent_disabled_ = parent && IsWindowEnabled(parent);
  if (parent_disabled_) EnableWindow(parent, FALSE);
  // 200 by 200 is provisional. The final size needs the frame's thickness, which is measured on
  // the finished window below.
  window_ = CreateWindowEx(WS_EX_DLGMODALFRAME, title_, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0,
                           0, 200, 200, parent,
                           [this](HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); });
  Arrange();
  // Comes before the choice of the focus, since Focusable asks whether the window is enabled.
  CheckContinue();
  TNVItem* first = nullptr;
  for (const auto& item : items_)
    if (!focus_name_.empty() && item->Name() == focus_name_ && item->Focusable()) first = item.get();
  if (!first) first = NextFocusable(CancelButton(), false);

  RECT outer, inner;
  GetWindowRect(window_, &outer);
  GetClientRect(window_, &inner);
  // Outer minus inner is the frame: with a client width of 315, 200 outside and 194 inside make
  // 321.
  const int w = client_width_ + outer.Width() - inner.Width();
  const int h = client_height_ + outer.Height() - inner.Height();
  const RECT screen = GetScreenRect();
  MoveWindow(window_, screen.left + (screen.Width() - w) / 2, screen.top + (screen.Height() - h) / 2, w, h, FALSE);

  // Fired once the controls exist but before the window appears, so a handler can still change
  // items unseen or ask for the form to be skipped.
  Fire(kActionShow, nullptr);
  if (skip_) {
    modal_result_ = kResultSkip;
    return Close(kResultSkip);
  }
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  BringWindowToTop(window_);
  SetForegroundWindow(window_);
  if (first) first->SetFocus();
  if (timer_ms_ != 0) SetTimer(window_, kFormTimer, static_cast<UINT>(timer_ms_));
}

// Runs a window as modal: "open" gets a callback to call at the end, and messages are pumped until
// then. If the callback already runs inside "open", the loop is not entered.
void PumpModal(const std::function<void(std::function<void(int)>)>& open,
               std::function<bool(MSG&)> pre_translate) {
  bool done = false;
  open([&done](int) { done = true; });
  SetPreDispatchHook(std::move(pre_translate));
  while (!done && PumpMessages(true)) {
  }
  SetPreDispatchHook(nullptr);
}

int TNVForm::ShowModal(HWND parent) {
  PumpModal(
      [this, parent](std::function<void(int)> on_closed) { Open(parent, std::move(on_closed)); },
      [this](MSG& msg) { return PreTranslate(msg); });
  return modal_result_;
}

// Sees each message before it is dispatched; true swallows it. Messages for windows outside this
// form pass untouched.
bool TNVForm::PreTranslate(MSG& msg) {
  if (!window_ || (msg.hwnd != window_ && !IsChild(window_, msg.hwnd))) return false;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  TNVItem* item = ItemOfWindow(GetFocus());
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
    // While Cancel is disabled, Escape is swallowed without effect.
    if (!IsWindowEnabled(CancelButton().Window())) return true;
    modal_result_ = kResultCancel;
    PostMessage(window_, WM_CLOSE, 0, 0);
    return true;
  }
  // WM_CHAR is swallowed too, so that no tab character lands in an edit; the focus moves on the
  // key press only.
  if ((msg.message == WM_KEYDOWN || msg.message == WM_CHAR) && msg.wParam == VK_TAB) {
    if (msg.message == WM_KEYDOWN) {
      TNVItem* next = item ? NextFocusable(*item, shift) : NextFocusable(CancelButton(), false);
      if (next) next->SetFocus();
    }
    return true;
  }
  if ((msg.message == WM_KEYDOWN || msg.message == WM_CHAR) && msg.wParam == VK_RETURN && item) {
    // In an edit of several lines Enter belongs to the text. Elsewhere it presses the focused
    // button or moves on to the next item.
    const bool memo = item->Kind() == NVItemKind::kEdit && static_cast<TNVEdit*>(item)->LineCount() > 1;
    if (memo) return false;
    if (item->Kind() == NVItemKind::kButton) {
      if (msg.message == WM_KEYDOWN) Command(item->Window(), BN_CLICKED);
      return true;
    }
    if (msg.message == WM_KEYDOWN)
      if (TNVItem* next = NextFocusable(*item, false)) next->SetFocus();
    return true;
  }
  return false;
}

// The common path for notifications from the controls and for Enter on a button.
void TNVForm::Command(HWND control, int code) {
  TNVItem* item = ItemOfWindow(control);
  if (!item) return;
  if (code == EN_SETFOCUS || code == EN_KILLFOCUS) return InvalidateItem(*item, 3);
  if (code == BN_SETFOCUS) {
    if (item->Kind() == NVItemKind::kButton) SendMessage(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    return;
  }
  if (code == EN_CHANGE) {
    // The handler goes first because it may mark the edit valid or not, which CheckContinue then
    // takes into account.
    Fire(kActionItem, item);
    return CheckContinue();
  }
  if (code != BN_CLICKED || !IsWindowEnabled(control)) return;
  if (item->Kind() == NVItemKind::kCheckBox) {
    // Check boxes are owner-drawn, so the state is flipped here, before Fire, and handlers see the
    // new one.
    auto* box = static_cast<TNVCheckBox*>(item);
    box->SetChecked(!box->Checked());
  }
  Fire(kActionItem, item);
  // Results are the index plus one: Next 1, Skip 2, Cancel 3. The window is tested because the
  // handler may already have closed the form.
  if (item->Index() < 3 && window_) Finish(item->Index() + 1);
}

// A main button ends the form.
void TNVForm::Finish(int result) {
  modal_result_ = result;
  if (!window_) {
    // Moved into a local, so that the callable stays alive even if the callback destroys or
    // reopens the form.
    if (auto done = std::move(on_closed_)) done(result);
    return;
  }
  KillTimer(window_, kFormTimer);
  // On Next the edits take over their text now, so handlers of kActionClose read the kept text and
  // no longer the windows.
  if (result == kResultContinue)
    for (auto& item : items_) item->ForgetWindow();
  Close(result);
}

void TNVForm::Close(int result) {
  // Stops a second run when a close handler or a further WM_CLOSE comes back here.
  if (closing_) return;
  closing_ = true;
  // Set before Fire, because close handlers ask ModalResult whether the user went on.
  modal_result_ = result;
  KillTimer(window_, kFormTimer);
  Fire(kActionClose, nullptr);
  // Must precede DestroyWindow: the edits fetch their text from windows that still exist.
  for (auto& item : items_) item->ForgetWindow();
  HWND w = window_;
  // Emptied before the window goes, so that WM_DESTROY does not take this for a dismissal from
  // outside.
  window_ = nullptr;
  pressed_image_ = nullptr;
  // Enabled before DestroyWindow, since a disabled parent cannot be activated and the system would
  // bring another window forward.
  if (parent_disabled_ && parent_ && IsWindow(parent_)) {
    EnableWindow(parent_, TRUE);
    SetActiveWindow(parent_);
  }
  parent_disabled_ = false;
  DestroyWindow(w);
  // Last, because the callback may destroy the form; no member may be touched after it.
  if (auto done = std::move(on_closed_)) done(result);
}

TNVImage* TNVForm::ClickableImageAt(int x, int y) const {
  for (const auto& item : items_) {
    if (item->Kind() != NVItemKind::kImage) continue;
    auto* image = static_cast<TNVImage*>(item.get());
    if (image->Clickable() && image->Bounds().Contains(gdi::Point{x, y})) return image;
  }
  return nullptr;
}

LRESULT TNVForm::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Exceptions from handlers end here, so that they do not pass through the message dispatch.
  try {
    switch (m) {
      case WM_ACTIVATE:
        if (LOWORD(w) == WA_INACTIVE) {
          saved_focus_ = GetFocus();
        } else if (saved_focus_ && IsWindow(saved_focus_)) {
          win::SetFocus(saved_focus_);
        }
        return 0;
      case WM_ERASEBKGND:
        // Claims the background as erased and leaves all drawing to Paint.
        return 1;
      case WM_PAINT:
        Paint();
        return 0;
      case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        if (TNVItem* item = ItemOfWindow(di->hwndItem)) item->DrawOwnerItem(*di);
        return TRUE;
      }
      case WM_CTLCOLOREDIT: {
        auto* edit = dynamic_cast<TNVEdit*>(ItemOfWindow(reinterpret_cast<HWND>(l)));
        HDC dc = reinterpret_cast<HDC>(w);
        // COLORREF holds blue, green, red from the high byte down: 0x008000 is green for a valid
        // text, 0x000080 dark red for an invalid one, 0 black when colouring is off.
        COLORREF color = 0x008000;
        if (edit && !edit->Coloured()) color = 0;
        else if (edit && !edit->Valid()) color = 0x000080;
        SetTextColor(dc, color);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(gdi::COLOR_WINDOW));
      }
      case WM_COMMAND:
        if (HWND control = reinterpret_cast<HWND>(l)) {
          // Without a control handle, IDOK counts as a click on the main button that has the
          // focus.
          Command(control, HIWORD(w));
        } else if (LOWORD(w) == IDOK) {
          TNVItem* focused = ItemOfWindow(GetFocus());
          if (focused && focused->Index() < 3) Command(focused->Window(), BN_CLICKED);
        }
        return 0;
      case WM_TIMER:
        // A tick arrives as kActionItem without an item; the screenshot form looks for an edited
        // file on it.
        if (w == kFormTimer) Fire(kActionItem, nullptr);
        return 0;
      case WM_SETCURSOR: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(h, &p);
        if (reinterpret_cast<HWND>(w) == h && IsWindowEnabled(h) && ClickableImageAt(p.x, p.y)) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          return TRUE;
        }
        return DefWindowProc(h, m, w, l);
      }
      case WM_LBUTTONDOWN:
        // Images have no window of their own, so the form tracks the click. It counts only if the
        // button is released over the image it was pressed on, and the capture delivers the
        // release even from outside the window.
        pressed_image_ = ClickableImageAt(GET_X_LPARAM(l), GET_Y_LPARAM(l));
        if (pressed_image_) SetCapture(h);
        return 0;
      case WM_LBUTTONUP: {
        TNVImage* pressed = pressed_image_;
        pressed_image_ = nullptr;
        if (GetCapture() == h) ReleaseCapture();
        if (pressed && pressed == ClickableImageAt(GET_X_LPARAM(l), GET_Y_LPARAM(l))) Fire(kActionItem, pressed);
        return 0;
      }
      case WM_CLOSE:
        Close(kResultCancel);
        return 0;
      case WM_DESTROY:
        // Destroyed from outside (the dialog was dismissed): cancelled, and nothing follows.
        if (!closing_ && h == window_) {
          closing_ = true;
          modal_result_ = kResultCancel;
          for (auto& item : items_) item->ForgetWindow();
          window_ = nullptr;
          on_closed_ = nullptr;
        }
        return DefWindowProc(h, m, w, l);
      default:
        return DefWindowProc(h, m, w, l);
    }
  } catch (const std::exception& e) {
    ShowInternalError(u"Internal error: " + base::FromUtf8(e.what()));
    return 0;
  }
}

}  // namespace vt::crash
