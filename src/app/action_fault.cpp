/*
 * Turns the outcome of a desktop action into a sentence for the user, and carries a failure that
 * is known only later back to the main thread. Both end in a TActionResult: ActionFaultText words
 * one, and TellIfNotOpened makes one when an open came to nothing.
 */
#include "app/action_fault.h"

#include "app/language.h"
#include "base/dispatcher.h"

namespace vt::app {

base::String ActionFaultText(const TActionResult& result) {
  base::String text;
  switch (result.Fault) {
    case TActionFault::kNone:
      return {};
    case TActionFault::kGone:
      text = ReadLangString(u"Message", u"ItemGone", u"%s is no longer there.");
      break;
    case TActionFault::kNotMountedToOpen:
      text = ReadLangString(u"Message", u"NotMountedToOpen",
                            u"The volume of %s is not mounted, so it cannot be opened.");
      break;
    case TActionFault::kNotMountedToShow:
      text = ReadLangString(
          u"Message", u"NotMountedToShow",
          u"The volume of %s is not mounted, so it cannot be shown in the file manager.");
      break;
    case TActionFault::kNotMountedToCopy:
      text = ReadLangString(
          u"Message", u"NotMountedToCopy",
          u"The volume of %s is not mounted: its name can be copied, not the item itself.");
      break;
    case TActionFault::kRunsAsRoot:
      text = ReadLangString(u"Message", u"RootOpensNothing",
                            u"A program running as root opens nothing, so %s is not opened.");
      break;
    case TActionFault::kNoProgram:
      text = ReadLangString(u"Message", u"NoProgramToOpen", u"No program is set up to open %s.");
      break;
    case TActionFault::kNoFileManager:
      text = ReadLangString(u"Message", u"NoFileManager",
                            u"No file manager answers to show the properties of %s.");
      break;
  }
  // The item goes in last, in place of the mark, so a translation may put %s wherever its grammar
  // needs it. With the built-in text, kGone and "a.txt" give "a.txt is no longer there."
  return FillLangMark(text, u"%s", result.Item);
}

shell::Opened TellIfNotOpened(TLaterFault later, base::String item) {
  return [later = std::move(later), item = std::move(item)](bool opened) {
    if (opened || !later) return;
    // The posted call takes its own copies, so it does not depend on this callback still existing
    // when the main thread runs it.
    base::Dispatcher::Main().Post([later, item] { later({TActionFault::kNoProgram, item}); });
  };
}

}  // namespace vt::app
