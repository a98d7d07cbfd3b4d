// The exception box: the crash reporter's own window with the message, the owner-drawn buttons
// with their countdown, the separator and link, and, with the report open, the details tabs.
// It only lays out, paints, counts down and routes: every action goes to its owner.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crash/ui/box_images.h"
#include "crash/ui/box_layout.h"
#include "crash/ui/box_rules.h"
#include "crash/ui/details_format.h"
#include "crash/ui/details_tabs.h"
#include "platform/gdi/font.h"
#include "platform/gdi/surface.h"
#include "platform/win/controls/controls.h"
#include "platform/win/window.h"

namespace vt::crash {

struct BoxRequest {
  BoxFacts facts;
  int32_t auto_delay = 0;       // seconds
  std::u16string title;         // the caption bar (the program's name in a message box)
  std::u16string message;       // as shown, before the line breaks are put in
  std::u16string exception_message;  // the exception's own, for Ctrl+C
  std::array<std::u16string, kBtnCount> captions;  // by button code
  ReportParts report;
  std::u16string bug_report;    // the whole text, for Ctrl+C with the report open
};

// What the box asks its owner to do.
// kOpenLink: the link at the bottom was clicked.
enum class BoxAction { kSend, kSave, kPrint, kShowReport, kContinue, kRestart, kClose, kHelp, kOpenLink };

class ExceptionBox {
 public:
  using ActionHandler = std::function<void(BoxAction)>;
  ExceptionBox(BoxRequest request, ActionHandler on_action);
  ~ExceptionBox();
  ExceptionBox(const ExceptionBox&) = delete;
  ExceptionBox& operator=(const ExceptionBox&) = delete;

  win::HWND Window() const { return window_; }
  win::HWND Button(int code) const { return buttons_[code]; }
  win::HWND Tabs() const { return tabs_; }
  win::HWND View() const { return view_; }
  const BoxLayout& Layout() const { return layout_; }
  const ButtonPlan& Plan() const { return plan_; }
  const FormattedTab& ViewContent() const { return view_content_; }
  int CountdownPosition() const { return countdown_x_; }
  int Rebuilds() const { return rebuilds_; }
  bool LinkHot() const { return link_hot_; }

  // The loop's keys, before the dialog keys: Escape closes, F1 asks for help, Ctrl+C copies.
  bool PreTranslate(win::MSG& msg);
  // The report grew: the tabs and the shown tab follow it.
  void UpdateReport(ReportParts report, std::u16string bug_report);
  // Ends the window without an action (the owner continued the program).
  void DestroyBoxWindow();

 private:
  win::LRESULT BoxProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void Build();
  void CreateButtons();
  void CreateDetails();
  void Command(int code);
  void CloseRequest();
  void Fire(int code);
  void StopCountdown();
  void Tick();
  void OnPaint();
  void DrawItem(const win::DRAWITEMSTRUCT& item);
  void PaintButton(int code, win::UINT state, win::HDC dc, const win::RECT& rect);
  void PaintIcon(win::HDC dc);
  void AnimateFocus(int code, bool focused);
  void PaintFace(int code, gdi::ColorRef face, gdi::ColorRef text, win::UINT state, gdi::Surface& out);
  void Resized(int dx, int dy);
  void SyncTabs();
  void ShowCurrentTab();
  void PaintRow(const win::DRAWITEMSTRUCT& item);
  void CopyReport();
  bool OverLink(int x, int y) const;
  void TrackLink(int x, int y);
  bool FlatButtons() const { return !plan_.message_box && !request_.facts.ugly_buttons; }

  BoxRequest request_;
  ActionHandler on_action_;
  ButtonPlan plan_;
  BoxLayout layout_;
  std::u16string message_;
  gdi::Font text_font_;
  gdi::Font fixed_font_;
  gdi::Font link_font_;
  std::array<std::optional<BoxImage>, 9> images_;
  win::HWND window_ = nullptr;
  std::array<win::HWND, kBtnCount> buttons_{};
  win::HWND icon_ = nullptr;
  win::HWND message_wnd_ = nullptr;
  win::HWND tabs_ = nullptr;
  win::HWND view_ = nullptr;
  std::vector<std::u16string> tab_captions_;
  ShownTab shown_;
  FormattedTab view_content_;
  int rebuilds_ = 0;
  uint32_t countdown_start_ = 0;
  int countdown_x_ = -1;
  bool closing_ = false;
  bool layout_done_ = false;
  bool fired_ = false;
  int link_x_ = 0;
  int link_width_ = 0;
  bool link_hot_ = false;
  win::HWND saved_focus_ = nullptr;  // the control that had the focus when the box lost it
  gdi::Size min_track_{};
  gdi::Size client_{};
};

}  // namespace vt::crash
