/*
 * Decides whether this process shows the main window and, if so, settles access to the volumes
 * before the hook takes over. ProgramMain claims the window's name first; VolumeAccess then picks
 * a route to the helper, asks for it and has VolumeNoteText turn the answer into a note, with
 * advice from HelperGrantText when the task or the prompt did not succeed. The same path runs
 * again whenever AskForHelperAgain is called.
 */
#include "app/program_start.h"

#include "app/language.h"
#include "base/debug_output.h"
#include "platform/shell/elevation.h"

namespace vt::app {

namespace {

// A task store that cannot be read counts as holding no task: the prompt is the way left.
bool SkipUacTaskExists(StartPlatform& platform) {
  try {
    return platform.TaskExists(kSkipUacTaskName, kSkipUacTaskFolder,
                               base::FromUtf8(platform.HelperPath()));
  } catch (const std::exception& e) {
    base::DebugOutput("Cannot read the task store: " + std::string(e.what()));
    return false;
  }
}

base::String VolumeAccess(StartPlatform& platform) {
  // A helper that runs already is asked without testing the disks. Otherwise readable disks end
  // the matter with an empty note, before the task store is read or a prompt can appear.
  HelperRoute route = HelperRoute::kRunning;
  if (!platform.HelperRunning()) {
    if (platform.DisksReadable()) return {};
    route = SkipUacTaskExists(platform) ? HelperRoute::kTask : HelperRoute::kPrompt;
  }
  base::String note = VolumeNoteText(route, platform.AskForHelper(route));
  if (!note.empty()) base::DebugOutput(base::ToUtf8(note));
  return note;
}

// The file of the installer's task in the task store ("/etc/velltarvik/tasks/Orvane/...task").
base::String SkipUacTaskFile() {
  base::String file = base::FromUtf8(shell::TaskRoot()) + kSkipUacTaskPath + u".task";
  // Task paths are written with backslashes, so "\Orvane\VTKSkipUAC" ends up as
  // "/Orvane/VTKSkipUAC.task" below the task root.
  for (char16_t& c : file)
    if (c == u'\\') c = u'/';
  return file;
}

std::vector<base::String> Utf16(const std::vector<std::string>& arguments) {
  std::vector<base::String> out;
  for (const std::string& a : arguments) out.push_back(base::FromUtf8(a));
  return out;
}

}  // namespace

base::String HelperGrantText(HelperRoute route, bool started) {
  if (route == HelperRoute::kTask) {
    // sudo ran the task file's helper and was refused: the rule is what is missing.
    return FillLangMark(ReadLangString(u"Message", u"HelperGrantRule",
                                       u"The task file is there; reading them also needs a sudoers "
                                       u"rule for %s (README, Privileges)."),
                        u"%s", base::FromUtf8(shell::kInstalledHelperPath));
  }
  // No task file, so sudo was never asked, whatever rule there is; the prompt needs the desktop's
  // polkit agent.
  base::String text = FillLangMark(
      FillLangMark(ReadLangString(u"Message", u"HelperGrantTask",
                                  u"Without a prompt, reading them is granted by the task file %t "
                                  u"together with a sudoers rule for %s (README, Privileges)."),
                   u"%t", SkipUacTaskFile()),
      u"%s", base::FromUtf8(shell::kInstalledHelperPath));
  // When the prompt could not even be started, an authentication agent would not help, so the
  // advice is the task file and the rule alone.
  if (!started) return text;
  return ReadLangString(u"Message", u"HelperGrantAgent",
                        u"The prompt needs a polkit authentication agent on the desktop.") +
         u" " + text;
}

base::String VolumeNoteText(HelperRoute route, HelperAnswer answer) {
  constexpr char16_t kRunSetup[] = u"; run scripts/setup.sh";
  // The tests run from the most specific cause to the least: a refused, outdated or busy answer is
  // reported even if `complete` is set, and the route matters only when none of these applies.
  if (!answer.refused.empty())
    return u"Volumes that need root rights cannot be read: the volume helper is not started, " +
           base::FromUtf8(answer.refused) + kRunSetup + u".";
  if (answer.outdated)
    return u"Volumes that need root rights cannot be read: the installed volume helper is of "
           u"another version than the program" +
           base::String(kRunSetup) + u".";
  if (answer.busy)
    return u"Volumes that need root rights cannot be read: another copy of the program holds "
           u"the volume helper for this user.";
  if (answer.complete) return {};
  base::String why;
  if (route == HelperRoute::kTask)
    why = answer.started ? u"the administrator's task for the volume helper was refused"
                         : u"the administrator's task could not be run";
  else if (route == HelperRoute::kPrompt)
    why = answer.started ? u"the request for root rights was refused or could not be shown"
                         : u"pkexec could not be started";
  else
    return u"Volumes that need root rights cannot be read: the volume helper ended.";
  // Only the task and prompt routes get here, since kRunning has returned above. For example,
  // kPrompt with `started` false reads "pkexec could not be started", followed by the task file
  // advice without the agent sentence.
  return u"Volumes that need root rights cannot be read: " + why + u". " +
         HelperGrantText(route, answer.started);
}

int ProgramMain(const std::vector<std::string>& arguments, StartPlatform& platform,
                const MainWindowHook& hook) {
  // Declared before the claim, which is given it as its sink: locals are destroyed in reverse
  // order, so the claim is dropped while `delivery` still exists.
  WindowDelivery delivery;
  std::unique_ptr<WindowClaim> claim = platform.ClaimMainWindow(delivery);
  if (!claim) {
    platform.ActivateMainWindow();
    return 0;
  }
  platform.HoldRunningMarker();
  base::String note = VolumeAccess(platform);
  StartContext ctx(Utf16(arguments), delivery, std::move(note));
  // Holds `platform` by reference, so it may be called only while ProgramMain runs. It returns the
  // new note without storing it: VolumeNote() keeps the one from the start.
  ctx.AskForHelperAgain = [&platform] { return VolumeAccess(platform); };
  return hook(ctx);
}

}  // namespace vt::app
