/*
 * Works out what the drive box shows for each volume and which entries are ticked. Stored names go
 * through ApplyDirList to set the first ticks, MayTick and KeepOneTicked settle later clicks,
 * DirListToSave turns the ticks back into names, and DriveBoxText sums them up for the closed box.
 * Entries are matched to stored names by Root alone, so entries sharing a root could not be told
 * apart; UniqueRoot supplies one that is still free.
 */
#include "app/drive_list.h"

#include <algorithm>

#include "app/general_routines.h"
#include "app/language.h"
#include "app/status_line.h"

namespace vt::app {

int CompareDriveItems(base::StringView a, base::StringView b) {
  // Exactly one path is empty here; two empty ones fall through and compare equal.
  if (a.empty() != b.empty()) return a.empty() ? 1 : -1;
  return a.compare(b);
}

base::String DriveRoot(const engine::TDiskObject& volume) {
  base::String name = engine::GetDriveName(volume);
  if (name.empty()) return ReadLangString(u"Translation", u"unknownpath", u"No Path");
  return AddTrailingBackslash(name);
}

base::String UniqueRoot(const base::String& root, const std::vector<base::String>& taken) {
  base::String unique = root;
  // Each try starts again from the plain root: with "a" and "a (2)" taken the result is "a (3)",
  // not "a (2) (3)".
  for (int n = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++n)
    unique = root + u" (" + base::IntToStr(n) + u")";
  return unique;
}

base::String DriveLabel(const engine::TDiskObject& volume) {
  // An unopened volume of another format passes this test and is judged by its file system below.
  if (!volume.Opened() && !volume.OtherFormat())
    return ReadLangString(u"Translation", u"denied", u"Access denied");
  if (volume.FileSystem == 0)
    return ReadLangString(u"Translation", u"unsupported", u"Unsupported format");
  return volume.Label;
}

base::String DriveCaption(base::StringView label, base::StringView root) {
  base::String caption(label);
  caption += u'(';
  caption.append(root);
  caption += u')';
  return caption;
}

base::String DriveItemCaption(const engine::TDiskObject& volume, base::StringView root) {
  base::String caption = DriveCaption(volume.Label, root);
  if (!volume.ReadComplete()) caption += u" - " + ReadIncompleteText();
  return caption;
}

void ApplyDirList(std::vector<TDriveEntry>& entries, const std::vector<base::String>& dir_list) {
  bool matched = false;
  for (const base::String& name : dir_list) {
    for (TDriveEntry& entry : entries) {
      if (entry.Root.empty() || entry.Root != name) continue;
      // A match counts even when the entry is unsupported and stays unticked, so the
      // tick-everything fallback is then not used. Entries that are not named keep the Ticked
      // value they came with.
      matched = true;
      entry.Ticked = entry.Supported;
    }
  }
  if (matched) return;
  for (TDriveEntry& entry : entries) entry.Ticked = entry.Supported;
}

std::vector<base::String> DirListToSave(const std::vector<TDriveEntry>& entries,
                                        const std::vector<base::String>& dir_list) {
  std::vector<base::String> roots;
  for (const TDriveEntry& entry : entries)
    if (entry.Ticked && entry.HasVolume) roots.push_back(entry.Root);
  for (const base::String& name : dir_list) {
    // A stored name whose entry could be ticked but is not is dropped here, since that tick was
    // cleared. If "/media/usb/" is stored and has no entry now, it is appended after the ticked
    // roots.
    const bool tickable = std::any_of(entries.begin(), entries.end(), [&](const TDriveEntry& e) {
      return e.HasVolume && e.Supported && e.Root == name;
    });
    if (!tickable && std::find(roots.begin(), roots.end(), name) == roots.end())
      roots.push_back(name);
  }
  return roots;
}

bool MayTick(const TDriveEntry& entry, bool ticked) {
  return !ticked || entry.Supported;
}

void KeepOneTicked(std::vector<TDriveEntry>& entries, size_t clicked) {
  bool any = std::any_of(entries.begin(), entries.end(), [](auto& e) { return e.Ticked; });
  if (!any && clicked < entries.size()) entries[clicked].Ticked = true;
}

constexpr char16_t kNoReadableDriveText[] =
    u"No drive can be read: reading NTFS and FAT drives needs the volume helper, "
    u"velltarvik-volumes, and the status line says why it gives none.";

base::String NoReadableDriveText() {
  return ReadLangString(u"message", u"NoReadableDrive", kNoReadableDriveText);
}

base::String NoKnownFormatText() {
  return ReadLangString(u"message", u"NoKnownFormat",
                        u"No drive holds NTFS or FAT, the file systems that can be searched.");
}

TDriveBoxText DriveBoxText(const std::vector<TDriveEntry>& entries) {
  TDriveBoxText result;
  if (std::none_of(entries.begin(), entries.end(),
                   [](const TDriveEntry& e) { return e.HasVolume && e.Supported; })) {
    result.NoReadableVolume = true;
    const bool denied =
        std::any_of(entries.begin(), entries.end(), [](const TDriveEntry& e) { return e.Denied; });
    result.Text = denied ? NoReadableDriveText() : NoKnownFormatText();
    return result;
  }
  base::String text = ReadLangString(u"message", u"AllHardDrive", u"Local Hard Drives") + u"(";
  for (const TDriveEntry& entry : entries) {
    if (!entry.Ticked || !entry.HasVolume) continue;
    text += entry.Root.empty() ? base::String(u"?/") : entry.Root;
    text += u"; ";
    result.NoVolumeTicked = false;
  }
  if (result.NoVolumeTicked) {
    result.Text = ReadLangString(u"message", u"SelectHardDrive", u"Please Select a Hard Drives");
    return result;
  }
  // Each root was followed by "; ", so "(/; /media/usb/; " loses the semicolon at size - 2 and
  // becomes "(/; /media/usb/ " before the bracket closes it.
  text.erase(text.size() - 2, 1);  // the last ";", the blank stays
  result.Text = text + u")";
  return result;
}

}  // namespace vt::app
