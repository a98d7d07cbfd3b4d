// The progress window of a send (send_progress.h): TIProgressAlert is the window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "crash/delivery/send_progress.h"
#include "crash/ui/box_images.h"
#include "crash/ui/progress_areas.h"
#include "crash/ui/progress_slot.h"
#include "platform/gdi/font.h"
#include "platform/win/window.h"

namespace vt::crash {

// The window: a small always-on-top tool window with a picture, the current area's text and a
// bar of 0 … 1000 for the overall share. Uncentred alerts stack in the bottom-right corner of
// the work area, one place each. The user cannot close it.
class TIProgressAlert : public IProgressAlert {
 public:
  // `picture` names the built-in picture ("QEIPLWAIT"); empty for none. `slot_family` names
  // the stacking places (empty: the signed-in user's).
  TIProgressAlert(std::u16string title, std::string picture, std::string slot_family = {});
  ~TIProgressAlert() override;
  TIProgressAlert(const TIProgressAlert&) = delete;
  TIProgressAlert& operator=(const TIProgressAlert&) = delete;

  std::u16string CaptionText() const { return title_; }
  void ChangeCaption(const std::u16string& title);
  int32_t PositionInArea() const { return areas_.PositionInArea(); }
  // A position of 0 … 1000 inside the current area.
  void MoveTo(int position) override;
  // A negative weight counts as 0.
  void AppendArea(const std::u16string& text, int weight) override;
  void RemoveAllAreas() override;
  void NextArea() override { SelectArea(areas_.AreaIndex() + 1); }
  int32_t AreaIndex() const { return areas_.AreaIndex(); }
  void SelectArea(int index) override;
  void PumpMessages();
  // True when this call made the window.
  bool Display(win::HWND owner, bool centre);
  void Dismiss() override;

  win::HWND Window() const { return window_; }
  win::HWND Bar() const { return bar_; }
  win::HWND Text() const { return text_; }
  int Slot() const { return slot_.Held(); }

 private:
  win::LRESULT Proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void ShowAreaText();
  bool OnWindowThread() const { return std::this_thread::get_id() == window_thread_; }

  std::u16string title_;
  std::optional<BoxImage> picture_;
  gdi::Font font_;
  ProgressAreas areas_;
  ProgressSlot slot_;
  win::HWND owner_ = nullptr;
  win::HWND window_ = nullptr;
  win::HWND picture_wnd_ = nullptr;
  win::HWND text_ = nullptr;
  win::HWND bar_ = nullptr;
  bool dismissing_ = false;
  std::thread::id window_thread_;
};

}  // namespace vt::crash
