// The windowless control with a canvas (TGraphicControl) and the windowed one
// (TCustomControl). Both paint in Paint, on a canvas attached to the device context of the
// paint message; outside painting the canvas draws on nothing but still measures text.
#pragma once

#include <memory>

#include "classlib/canvas.h"
#include "classlib/win_control.h"

namespace vt::classlib {

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  std::string ClassName() const override { return "TGraphicControl"; }

  // Valid until the next paint starts or ends; fetch it again rather than keeping it.
  TCanvas& Canvas() { return *canvas_; }
  void WndProc(TMessage& message) override;

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TCanvas> canvas_;
};

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  std::string ClassName() const override { return "TCustomControl"; }

  TCanvas& Canvas() { return *canvas_; }
  void PaintWindow(win::HDC dc) override;

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TCanvas> canvas_;
};

// The canvas a control has outside painting: it draws on an empty surface.
std::unique_ptr<TCanvas> DetachedCanvas();

// Attaches `canvas` to the context, with the control's font and colour, for the length of one
// paint, and detaches it again even when painting raises.
template <class PaintFn>
void PaintOn(std::unique_ptr<TCanvas>& canvas, win::HDC dc, const TControl& control,
             PaintFn paint) {
  canvas = CanvasOnDC(dc);
  canvas->font() = control.Font()->Gdi();
  canvas->brush().color = control.Color();
  try {
    paint();
  } catch (...) {
    canvas = DetachedCanvas();
    throw;
  }
  canvas = DetachedCanvas();
}

}  // namespace vt::classlib
