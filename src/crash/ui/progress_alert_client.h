// The progress alert of the failing process: the presenter's "progress-alert" dialog
// (progress_alert_dialog.h), driven through the same presenter as the exception box. It keeps
// the areas and the position itself and sends the dialog what changed; the first move shows
// the dialog, Dismiss closes it (a later move shows it again). Safe to use from any thread.
#pragma once

#include <mutex>
#include <string>

#include "crash/ui/progress_alert.h"
#include "crash/ui/progress_areas.h"
#include "crash/ui/shared_presenter.h"

namespace vt::crash {

class PresenterProgressAlert : public IProgressAlert {
 public:
  // `picture` names a built-in picture ("QEIPLWAIT"); empty for none.
  PresenterProgressAlert(SharedPresenter& presenter, std::u16string title, std::string picture);
  // Dismisses the dialog when it is shown.
  ~PresenterProgressAlert() override;
  PresenterProgressAlert(const PresenterProgressAlert&) = delete;
  PresenterProgressAlert& operator=(const PresenterProgressAlert&) = delete;

  // Shows the dialog now, with the areas so far.
  void Show();
  void RemoveAllAreas() override;
  void AppendArea(const std::u16string& text, int weight) override;
  void NextArea() override;
  void SelectArea(int index) override;
  void MoveTo(int position) override;
  void Dismiss() override;
  // The presenter's number of the dialog on screen; 0 when none is.
  int Dialog() const;

 private:
  void ShowLocked();
  void SendLocked();

  SharedPresenter& presenter_;
  const std::u16string title_;
  const std::string picture_;
  mutable std::mutex lock_;
  ProgressAreas areas_;
  bool areas_changed_ = false;  // since the dialog last heard of them
  int dialog_ = 0;
};

}  // namespace vt::crash
