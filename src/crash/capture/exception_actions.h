// What the user can do with a caught exception from its box: send, save or print the report,
// ask for help, continue, restart or close the program. Each one is announced as an action
// event first (running the assistant configured for it); a handled event stops it.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vt::crash {

class IProgressAlert;
class ReportChannels;
class TIQEException;

// What the presentation adds to a send: the screenshot writer (empty: none), the window that
// shows the send's progress (null: none) and the box that tells a failed send (empty: the
// console).
struct SendExtras {
  std::function<bool(const std::string& path, int png_mode)> write_screenshot;
  std::shared_ptr<IProgressAlert> progress;
  std::function<void(const std::u16string& text)> failure_box;
};
using SendExtrasSource = std::function<SendExtras(TIQEException& e)>;
void SetSendExtrasSource(SendExtrasSource source);
// What the presentation adds to a send of `e`; nothing without a presentation.
SendExtras SendExtrasFor(TIQEException& e);

// Where an action comes from: the box's window (null: none) and how to end the box.
struct ActionWindow {
  const void* window = nullptr;
  std::function<void()> end_box;
};

// 0 failed or cancelled, 1 sent (or handed to the background send when SendInBackgr is on).
// `channels` null: the real ones.
int SendReport(TIQEException& e, const ActionWindow& from,
               std::shared_ptr<ReportChannels> channels = nullptr);
// The report added to the report file; false when it was not written.
bool SaveReport(TIQEException& e, const ActionWindow& from);
// False with the text to show when nothing could be printed.
bool PrintReport(TIQEException& e, const ActionWindow& from, std::u16string& message);
void HelpAction(TIQEException& e, const ActionWindow& from);
void ContinueApp(TIQEException& e, const ActionWindow& from);
// Unless a handler took them over, these end the program (exit code 2 after starting a new
// instance, exit code 1) once the automatic save and send that are due have finished.
void RestartApp(TIQEException& e, const ActionWindow& from);
void CloseApp(TIQEException& e, const ActionWindow& from);

}  // namespace vt::crash
