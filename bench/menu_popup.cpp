// The popup menu in the program's own skin with real text (Pango): popping up a 30-item level
// (measure, layout, paint, push to its window) and one hover change (the hot item moves to
// the next row: the level is laid out, painted and pushed again). Windows are headless, so
// the figures are the menu's own work, without the X server's.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/ui/skin/menu_skin_form.h"
#include "base/dispatcher.h"
#include "classlib/application.h"
#include "classlib/form.h"
#include "classlib/form_loader.h"
#include "platform/win/headless/headless_backend.h"
#include "platform/win/window.h"
#include "ui/skin/menu_form.h"
#include "ui/skin/popup_menu.h"
#include "ui/skin/skin_classes.h"

namespace {

using namespace vt;

class MenuBench {
 public:
  MenuBench() : backend_(win::HeadlessBackend::Install()) {
    skin::RegisterSkinClasses();
    owner_ = new classlib::TForm(&app_);
    owner_->PublishMethod<classlib::TNotifyEvent>("MenuClose", [](classlib::TObject*) {});
    classlib::ReadComponentText(*owner_, skin::test::kMenuSkinForm, "menu.form");
    owner_->SetBorderStyle(classlib::TFormBorderStyle::bsNone);
    owner_->SetBounds(0, 0, 40, 40);  // small: its repaints on activation changes are not the menu's
    owner_->Show();
    menu_ = owner_->Find<skin::TVellPopupMenu>(u"pmMenu");
    for (int i = 0; i < 30; ++i) {
      auto* item = new skin::TVellMenuItem;
      item->Caption = u"Search result folder " + base::FromUtf8(std::to_string(i + 1));
      if (i % 5 == 0) item->SetShortCut(classlib::scCtrl | ('A' + i / 5));
      item->SetChecked(i % 7 == 0);
      menu_->AddItem(item);
    }
  }
  ~MenuBench() {
    owner_->Free();
    win::ShutdownWindowSystem();
    base::Dispatcher::Main().ProcessMessages();
  }

  skin::TVellPopupMenu& menu() { return *menu_; }
  win::HeadlessBackend& backend() { return backend_; }
  // The middle of item `i` of the shown first level, on the screen.
  gdi::Point On(int i) {
    const skin::TVellMenuItem* item = menu_->GetItem(i);
    return {menu_->Level(1).Form->Left() + (item->Bounds.left + item->Bounds.right) / 2,
            menu_->Level(1).Form->Top() + (item->Bounds.top + item->Bounds.bottom) / 2};
  }

 private:
  win::HeadlessBackend& backend_;
  classlib::TApplication app_;
  classlib::TForm* owner_ = nullptr;
  skin::TVellPopupMenu* menu_ = nullptr;
};

void BM_PopupThirtyItems(benchmark::State& state) {
  MenuBench bench;
  for (auto _ : state) {
    bench.menu().Popup(100, 20);
    state.PauseTiming();
    bench.menu().CloseMenu();
    base::Dispatcher::Main().ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["height"] = bench.menu().Level(1).Height;
}
BENCHMARK(BM_PopupThirtyItems)->Unit(benchmark::kMicrosecond);

void BM_HoverChange(benchmark::State& state) {
  MenuBench bench;
  bench.menu().Popup(100, 20);
  const gdi::Point a = bench.On(3), b = bench.On(4);
  bool flip = false;
  for (auto _ : state) {
    const gdi::Point p = flip ? a : b;
    bench.backend().MoveMouse(p.x, p.y);
    flip = !flip;
  }
  bench.menu().CloseMenu();
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
