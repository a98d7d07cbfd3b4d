// A headless window system and an application object per test, and controls that record
// the messages they get.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/graphic_control.h"
#include "platform/win/win_fixture.h"

namespace vt::classlib::testing {

struct Heard {
  std::string who;
  win::UINT msg;
  int x;
  int y;
};

using Log = std::vector<Heard>;

// A windowless control that logs mouse and enter/leave messages, in its own coordinates.
class TRecorder : public TGraphicControl {
 public:
  TRecorder(TComponent* owner, Log* log) : TGraphicControl(owner), log_(log) {}
  std::string ClassName() const override { return "TRecorder"; }
  void WndProc(TMessage& m) override {
    Record(m);
    TGraphicControl::WndProc(m);
  }
  void Record(const TMessage& m) {
    bool mouse = m.Msg >= win::WM_MOUSEMOVE && m.Msg <= win::WM_MBUTTONDBLCLK;
    if (mouse || m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE)
      log_->push_back(Heard{base::ToUtf8(Name()), m.Msg, mouse ? win::GET_X_LPARAM(m.LParam) : 0,
                            mouse ? win::GET_Y_LPARAM(m.LParam) : 0});
  }

 private:
  Log* log_;
};

// The same for a windowed control that holds others.
class TRecordingPanel : public TCustomControl {
 public:
  TRecordingPanel(TComponent* owner, Log* log) : TCustomControl(owner), log_(log) {}
  std::string ClassName() const override { return "TRecordingPanel"; }
  void WndProc(TMessage& m) override {
    bool mouse = m.Msg >= win::WM_MOUSEMOVE && m.Msg <= win::WM_MBUTTONDBLCLK;
    // A panel logs only what is its own, not what it passes on to its children.
    if (mouse && !GetCaptureControl() &&
        ControlAtPos({win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)}, false)) {
      TCustomControl::WndProc(m);
      return;
    }
    if (mouse || m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE)
      log_->push_back(Heard{base::ToUtf8(Name()), m.Msg, mouse ? win::GET_X_LPARAM(m.LParam) : 0,
                            mouse ? win::GET_Y_LPARAM(m.LParam) : 0});
    TCustomControl::WndProc(m);
  }

 private:
  Log* log_;
};

class ClasslibTest : public win::testing::WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    app_ = new TApplication;
  }
  void TearDown() override {
    delete app_;  // a test may have done so itself and left null
    WinTest::TearDown();
  }

  // A borderless form at (left, top) of the given size, shown.
  TForm* ShownForm(int left, int top, int width, int height) {
    auto* form = new TForm(app_);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(left, top, width, height);
    form->Show();
    return form;
  }

  // Messages of these kinds, as "who:msg@x,y" for mouse messages and "who:enter"/"who:leave".
  std::vector<std::string> Seen(std::initializer_list<win::UINT> kinds) const {
    std::vector<std::string> out;
    for (const Heard& g : events_) {
      if (std::find(kinds.begin(), kinds.end(), g.msg) == kinds.end()) continue;
      if (g.msg == CM_MOUSEENTER)
        out.push_back(g.who + ":enter");
      else if (g.msg == CM_MOUSELEAVE)
        out.push_back(g.who + ":leave");
      else
        out.push_back(g.who + ":" + Name(g.msg) + "@" + std::to_string(g.x) + "," +
                      std::to_string(g.y));
    }
    return out;
  }
  static std::string Name(win::UINT m) {
    switch (m) {
      case win::WM_MOUSEMOVE:
        return "move";
      case win::WM_LBUTTONDOWN:
        return "down";
      case win::WM_LBUTTONUP:
        return "up";
      case win::WM_RBUTTONDOWN:
        return "rdown";
      case win::WM_RBUTTONUP:
        return "rup";
      default:
        return std::to_string(m);
    }
  }

  TApplication* app_ = nullptr;
  Log events_;
};

}  // namespace vt::classlib::testing
