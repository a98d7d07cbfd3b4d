// TFrmCatch: the full-screen screen-region picker. It freezes the screen, covers it with a
// borderless topmost window showing the frozen picture, and lets the user drag a rectangle
// with the left button; the release gives the rectangle as a PNG and the result OK. Escape or
// the right button cancels. The pixels and decisions live in CatchModel.
#pragma once

#include <functional>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/win/window.h"
#include "services/catch_model.h"
#include "platform/win/gtk/x_screen_capture.h"

namespace vt::services {

class TFrmCatch {
 public:
  // Takes the picture of the screen's rectangle; the X server's by default.
  using ScreenGrabber = std::function<gdi::Surface(const gdi::Rect& area)>;

  explicit TFrmCatch(ScreenGrabber grabber = win::CaptureXScreen);
  ~TFrmCatch();
  TFrmCatch(const TFrmCatch&) = delete;
  TFrmCatch& operator=(const TFrmCatch&) = delete;

  // Freezes the screen and shows the picker; returns kCatchOk or kCatchCancel.
  int ShowModal();
  // The first half of ShowModal, without the modal loop.
  void Show();
  // The result once the picker has closed, 0 while it runs.
  int ModalResult() const { return result_; }
  const std::string& Png() const { return model_.Png(); }
  win::HWND Handle() const { return hwnd_; }

 private:
  win::LRESULT WindowProc(win::HWND h, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
  void Paint();
  void ShowChanges();
  void Close(int result);
  void Act(CatchResult result);

  ScreenGrabber grabber_;
  CatchModel model_;
  win::HWND hwnd_ = nullptr;
  int result_ = 0;
};

}  // namespace vt::services
