/*
 * Keeps the areas and the position locally and mirrors them to one dialog of the presenter. A
 * change to the areas only marks them; the next move opens the dialog if there is none and sends
 * the marked areas along with the current area and position. The object's own lock is taken first
 * and the presenter's inside it, and a dialog number of 0 means that no dialog is up.
 */
#include "crash/ui/progress_alert_client.h"

#include <algorithm>

#include "base/text.h"

namespace vt::crash {
namespace {

void PutAreas(const ProgressAreas& areas, win::Fields& f) {
  const auto& list = areas.Areas();
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string key = "area." + std::to_string(i);
    f.Set(key + ".text", base::ToUtf8(list[i].text));
    // The dialog parses the weight into an int; a larger number would fail to parse there and
    // leave the area with weight 0.
    f.Set(key + ".weight", std::to_string(std::min<uint64_t>(list[i].weight, INT32_MAX)));
  }
}

}  // namespace

PresenterProgressAlert::PresenterProgressAlert(SharedPresenter& presenter, std::u16string title,
                                               std::string picture)
    : presenter_(presenter), title_(std::move(title)), picture_(std::move(picture)) {}

PresenterProgressAlert::~PresenterProgressAlert() { Dismiss(); }

void PresenterProgressAlert::Show() {
  std::lock_guard guard(lock_);
  if (dialog_ != 0) return;
  ShowLocked();
  // The request carries no position and a new dialog starts at area 0, position 0, so an update is
  // needed only when earlier moves left other values, as after Dismiss.
  if (areas_.AreaIndex() != 0 || areas_.PositionInArea() != 0) SendLocked();
}

void PresenterProgressAlert::ShowLocked() {
  if (dialog_ != 0) return;
  win::Fields f{{"title", base::ToUtf8(title_)}, {"picture", picture_}};
  PutAreas(areas_, f);
  dialog_ = presenter_.With([&](win::PresenterClient& c) { return c.Show("progress-alert", f); });
  areas_changed_ = false;
}

// The whole state: the areas when they changed, then the current area and the position in it,
// which the dialog takes in that order.
void PresenterProgressAlert::SendLocked() {
  if (dialog_ == 0) return;
  win::Fields f;
  if (areas_changed_) {
    f.Set("areas", std::to_string(areas_.Areas().size()));
    PutAreas(areas_, f);
  }
  f.Set("area", std::to_string(areas_.AreaIndex()));
  f.Set("position", std::to_string(areas_.PositionInArea()));
  areas_changed_ = false;
  // A failed update forgets the dialog, so the next move opens a new one, whose request carries
  // all areas again.
  if (!presenter_.With([&](win::PresenterClient& c) { return c.Update(dialog_, f); })) dialog_ = 0;
}

void PresenterProgressAlert::RemoveAllAreas() {
  std::lock_guard guard(lock_);
  areas_.RemoveAllAreas();
  areas_changed_ = true;
}

void PresenterProgressAlert::AppendArea(const std::u16string& text, int weight) {
  std::lock_guard guard(lock_);
  // A negative weight counts as 0. Nothing is sent here, so a run of appends travels in one
  // update.
  areas_.AppendArea(text, static_cast<uint64_t>(std::max(weight, 0)));
  areas_changed_ = true;
}

void PresenterProgressAlert::NextArea() {
  std::lock_guard guard(lock_);
  areas_.NextArea();
  ShowLocked();
  SendLocked();
}

void PresenterProgressAlert::SelectArea(int index) {
  std::lock_guard guard(lock_);
  areas_.SelectArea(index);
  ShowLocked();
  SendLocked();
}

void PresenterProgressAlert::MoveTo(int position) {
  std::lock_guard guard(lock_);
  areas_.MoveTo(position);
  ShowLocked();
  SendLocked();
}

void PresenterProgressAlert::Dismiss() {
  std::lock_guard guard(lock_);
  if (dialog_ == 0) return;
  presenter_.With([&](win::PresenterClient& c) { return c.Dismiss(dialog_); });
  dialog_ = 0;
}

int PresenterProgressAlert::Dialog() const {
  std::lock_guard guard(lock_);
  return dialog_;
}

}  // namespace vt::crash
