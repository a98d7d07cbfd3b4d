// A 1000 x 700 direct form in the program's own skin with 40 controls: a full repaint (frame,
// caption area, every control saved and drawn, one push) and one control's state change
// (restore its background, draw its state, push). On the headless backend the figures are the
// composition's own work; through the GTK backend on a private Xvfb (no compositor) each push
// is also handled: the image goes to the window and the loop runs until it is drawn.
#include "ui/direct/direct_form.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/ui/direct/direct_skin_form.h"
#include "base/dispatcher.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "platform/win/gtk/gtk_backend.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "ui/direct/direct_classes.h"
// X11 last: its macros would break the headers above.
#include "../tests/support/xvfb.h"

namespace {

using namespace vt;

// A control with a filled body and a one-pixel frame, lighter while hot.
class TTile : public direct::TVellDirectControl {
 public:
  using TVellDirectControl::TVellDirectControl;
  void DrawControl(classlib::TCanvas& canvas) override {
    canvas.FillRect(FormRect(), hot_look ? 0xF0E6DA : 0xF4F1EE);
    canvas.brush().color = 0xDDD7D4;
    canvas.FrameRect(FormRect());
  }
  void DrawState(classlib::TCanvas& canvas) override { DrawControl(canvas); }
  bool hot_look = false;
};

class FormBench {
 public:
  FormBench() {
    direct::RegisterDirectClasses();
    host_ = new classlib::TForm(&app_);
    classlib::ReadComponentText(*host_, direct::test::kDirectSkinForm, "direct.form");
    form_ = host_->Find<direct::TVellDirectForm>(u"VellDirectForm1");
    for (int i = 0; i < 40; ++i) {
      auto* tile = new TTile(host_);
      tile->SetBounds(20 + (i % 8) * 120, 60 + (i / 8) * 120, 110, 100);
      tile->SetParent(form_);
      tiles_.push_back(tile);
    }
    host_->SetBounds(10, 10, 1000, 700);
    host_->Show();
    Settle();
  }
  ~FormBench() { host_->Free(); }

  // Lets the backend draw what was pushed.
  static void Settle() { win::ProcessPendingMessages(); }
  direct::TVellDirectForm& form() { return *form_; }
  TTile& tile(int i) { return *tiles_[i]; }

 private:
  classlib::TApplication app_;
  classlib::TForm* host_ = nullptr;
  direct::TVellDirectForm* form_ = nullptr;
  std::vector<TTile*> tiles_;
};

void FullRepaint(benchmark::State& state, bool settle) {
  FormBench bench;
  for (auto _ : state) {
    bench.form().FullRepaint();
    if (settle) FormBench::Settle();
  }
}

void StateChange(benchmark::State& state, bool settle) {
  FormBench bench;
  TTile& tile = bench.tile(17);
  for (auto _ : state) {
    tile.hot_look = !tile.hot_look;
    bench.form().RedrawControlState(&tile);
    if (settle) FormBench::Settle();
  }
}

struct Headless {
  Headless() { win::HeadlessBackend::Install(); }
  ~Headless() {
    win::ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }
};

void BM_FullRepaintHeadless(benchmark::State& state) {
  Headless backend;
  FullRepaint(state, false);
}
BENCHMARK(BM_FullRepaintHeadless)->Unit(benchmark::kMillisecond);

void BM_StateChangeHeadless(benchmark::State& state) {
  Headless backend;
  StateChange(state, false);
}
BENCHMARK(BM_StateChangeHeadless)->Unit(benchmark::kMillisecond);

// One Xvfb and one GTK backend for the GTK figures.
bool GtkReady() {
  static std::unique_ptr<test::Xvfb> xvfb;
  static bool ready = false;
  if (!xvfb) {
    xvfb = std::make_unique<test::Xvfb>();
    ready = xvfb->Start("1280x800x24") && win::InstallGtkBackend();
  }
  return ready;
}

void BM_FullRepaintGtk(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no Xvfb or GTK");
  FullRepaint(state, true);
}
BENCHMARK(BM_FullRepaintGtk)->Unit(benchmark::kMillisecond);

void BM_StateChangeGtk(benchmark::State& state) {
  if (!GtkReady()) return state.SkipWithError("no Xvfb or GTK");
  StateChange(state, true);
}
BENCHMARK(BM_StateChangeGtk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
