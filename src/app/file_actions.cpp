/*
 * Carries out the result list's menu commands on the selected rows. The open and show commands
 * take the first selected record, check that its volume is mounted, that the item exists and that
 * a desktop user can be found, and then hand the path to the shell. The copy commands collect the
 * paths of the selected rows, look up what stands at them in one batch and build a clipboard text
 * or file list. Deleting moves the items to the trash first and afterwards brings the rows into
 * line with what was really moved.
 */
#include "app/file_actions.h"

#include <algorithm>

#include "app/general_routines.h"
#include "app/item_kinds.h"
#include "app/language.h"
#include "platform/shell/file_manager.h"
#include "platform/shell/trash.h"
#include "platform/win/window.h"

namespace vt::app {

namespace {

bool IsFolder(base::StringView path) {
  return ItemKindAt(base::ToUtf8(path)) == TItemKind::kFolder;
}
bool IsFile(base::StringView path) {
  return ItemKindAt(base::ToUtf8(path)) == TItemKind::kFile;
}

// Rows without a record are passed over, so this may be a later row than the first selected one.
const engine::TFileInfo* FirstSelectedRecord(const IResultList& list) {
  for (int i = 0, n = list.Count(); i < n; ++i)
    if (list.Selected(i)) return list.Record(i);
  return nullptr;
}

// The item a row stands for: a folder's Path, a file's full name.
base::String ItemPath(const engine::TFileInfo& record) {
  return record.Directory ? record.Path.Str() : FullName(record);
}

// Calls `take` for each selected row with a record, in list order.
template <typename Take>
void ForSelected(const IResultList& list, Take take) {
  for (int i = 0, n = list.Count(); i < n; ++i) {
    if (!list.Selected(i)) continue;
    if (const engine::TFileInfo* record = list.Record(i)) take(*record);
  }
}

// A selected row's record, the path an action asks about, and what stands there.
struct TSelectedItem {
  // The references point into the list's records and into a local vector of ForSelectedItems, so
  // they hold during the `take` call; copy what must last longer.
  const engine::TFileInfo& record;
  const base::String& path;
  TItemKind kind;
  bool unmounted;  // the path names the item by its volume, which is not mounted
};

// Calls `take` with each selected row's item at `path_of(record)`, in list order; the rows'
// paths are looked at together.
template <typename PathOf, typename Take>
void ForSelectedItems(const IResultList& list, PathOf path_of, Take take) {
  // Both path vectors run parallel to `records`: index i means the same row in all three. They are
  // filled completely before the lookup, so no reference handed to `take` is moved by a growing
  // vector.
  std::vector<const engine::TFileInfo*> records;
  ForSelected(list, [&](const engine::TFileInfo& record) { records.push_back(&record); });
  std::vector<base::String> paths;
  std::vector<std::string> host_paths;
  for (const engine::TFileInfo* record : records) {
    paths.push_back(path_of(*record));
    host_paths.push_back(base::ToUtf8(paths.back()));
  }
  TItemKinds kinds(host_paths);
  for (size_t i = 0; i < records.size(); ++i)
    take(TSelectedItem{*records[i], paths[i], kinds.At(host_paths[i]),
                       OnUnmountedVolume(host_paths[i])});
}

// An empty text is refused before the clipboard is touched, so what it held stays there.
bool CopyText(const base::String& text) {
  return !text.empty() && win::SetClipboardText(text);
}

// `state` maps a row's old selection to its new one. It is a plain function pointer, so the
// lambdas passed in cannot capture anything.
void SetAll(IResultList& list, bool (*state)(bool was)) {
  const int n = list.Count();
  if (n == 0) return;
  list.BeginUpdate();
  for (int i = 0; i < n; ++i) list.SetSelected(i, state(list.Selected(i)));
  list.EndUpdate();
}

// The selected row's record when its volume is mounted; else `fault` names the item.
const engine::TFileInfo* MountedSelection(const IResultList& list, TActionFault fault,
                                          TActionResult& result) {
  // Null has two meanings: nothing usable is selected, with `result` left as it was, or the volume
  // is not mounted, with the fault filled in. Callers return `result` in both cases.
  const engine::TFileInfo* record = FirstSelectedRecord(list);
  if (record && OnUnmountedVolume(base::ToUtf8(ItemPath(*record)))) {
    result = {fault, ItemPath(*record)};
    return nullptr;
  }
  return record;
}

}  // namespace

base::String FullName(const engine::TFileInfo& record) {
  return AddTrailingBackslash(record.Path.View()) + record.Name.Str();
}

TActionResult OpenSelectedFile(const IResultList& list, win::HWND, TLaterFault later) {
  TActionResult result;
  const engine::TFileInfo* record = MountedSelection(list, TActionFault::kNotMountedToOpen, result);
  if (!record) return result;
  const base::String item =
      record->Directory ? AddTrailingBackslash(record->Path.View()) : FullName(*record);
  // The kind must match the record: a folder now standing where the record has a file counts as
  // gone.
  if (!(record->Directory ? IsFolder(item) : IsFile(item)))
    return {TActionFault::kGone, ItemPath(*record)};
  // This comes after the existence test, so a vanished item is reported as gone even when there is
  // no desktop user to open it for.
  std::optional<shell::DesktopUser> user = shell::FindDesktopUser();
  if (!user) return {TActionFault::kRunsAsRoot, item};
  if (record->Directory)
    shell::FollowOpen(*user, base::ToUtf8(item), TellIfNotOpened(std::move(later), item));
  else
    shell::OpenWithChooser(*user, base::ToUtf8(item), TellIfNotOpened(std::move(later), item));
  return result;
}

TActionResult OpenContainingFolder(const IResultList& list, win::HWND owner, TLaterFault later) {
  TActionResult result;
  const engine::TFileInfo* record = MountedSelection(list, TActionFault::kNotMountedToShow, result);
  if (!record) return result;
  // A folder is handed over whole, with its checks run again there; an unmounted one has already
  // returned above with the fault for showing, not the one for opening.
  if (record->Directory) return OpenSelectedFile(list, owner, std::move(later));
  const base::String name = FullName(*record);
  if (!IsFile(name)) return {TActionFault::kGone, name};
  std::optional<shell::DesktopUser> user = shell::FindDesktopUser();
  if (!user) return {TActionFault::kRunsAsRoot, name};
  // The later message names the folder, as that is what fails to open, while the fault above names
  // the file.
  shell::ShowInFolder(*user, base::ToUtf8(name),
                      TellIfNotOpened(std::move(later), record->Path.Str()));
  return result;
}

TActionResult ShowSelectedProperties(const IResultList& list) {
  TActionResult result;
  const engine::TFileInfo* record = MountedSelection(list, TActionFault::kNotMountedToShow, result);
  if (!record) return result;
  std::string path = base::ToUtf8(ItemPath(*record));
  // Any kind of item will do here, unlike in opening, where the kind must fit the record.
  if (ItemKindAt(path) == TItemKind::kNone) return {TActionFault::kGone, ItemPath(*record)};
  std::optional<shell::DesktopUser> user = shell::FindDesktopUser();
  if (!user) return {TActionFault::kRunsAsRoot, ItemPath(*record)};
  if (!shell::ShowItemProperties(*user, path))
    return {TActionFault::kNoFileManager, ItemPath(*record)};
  return result;
}

std::vector<base::String> SelectedItemPaths(const IResultList& list) {
  std::vector<base::String> paths;
  ForSelectedItems(list, ItemPath, [&](const TSelectedItem& item) {
    if (item.kind == (item.record.Directory ? TItemKind::kFolder : TItemKind::kFile))
      paths.push_back(item.path);
  });
  return paths;
}

base::String FullNamesText(const IResultList& list) {
  base::String text;
  ForSelectedItems(list, ItemPath, [&](const TSelectedItem& item) {
    // An unmounted item cannot be looked up on disk, so it is listed unchecked under its volume's
    // name. A mounted one must still exist as the kind recorded, or its line is left out.
    if (item.record.Directory && (item.unmounted || item.kind == TItemKind::kFolder))
      text += AddTrailingBackslash(item.path) + u"\n";
    else if (!item.record.Directory && (item.unmounted || item.kind == TItemKind::kFile))
      text += item.path + u"\n";
  });
  return text;
}

base::String FullPathsText(const IResultList& list) {
  base::String text;
  ForSelectedItems(
      list, [](const engine::TFileInfo& record) { return record.Path.Str(); },
      [&](const TSelectedItem& item) {
        // For a file as for a folder, Path names a folder, so one test serves both kinds of
        // record.
        if (item.unmounted || item.kind == TItemKind::kFolder) text += item.path + u"\n";
      });
  return text;
}

TActionResult CopySelectedFiles(const IResultList& list) {
  TActionResult result;
  std::vector<std::string> paths;
  ForSelectedItems(list, ItemPath, [&](const TSelectedItem& item) {
    const bool there = item.kind == (item.record.Directory ? TItemKind::kFolder : TItemKind::kFile);
    // Items that are there are collected even after a fault. Only the first missing one is kept in
    // `result`, because later ones find Fault already set.
    if (there)
      paths.push_back(base::ToUtf8(item.path));
    else if (result.Fault == TActionFault::kNone)
      result = {item.unmounted ? TActionFault::kNotMountedToCopy : TActionFault::kGone, item.path};
  });
  // Part of a selection is copied even when a fault is returned, so a fault does not mean that the
  // clipboard is unchanged.
  if (!paths.empty()) win::SetClipboardFiles(paths);
  return result;
}

bool CopyFullNames(const IResultList& list) {
  return CopyText(FullNamesText(list));
}

bool CopyFullPaths(const IResultList& list) {
  return CopyText(FullPathsText(list));
}

TDeleteOutcome DeleteSelectedFiles(IResultList& list) {
  // From the last row to the first, as the rows are then removed. A row without a record has
  // nothing to move and stays.
  std::vector<int> rows;
  // Entry k here belongs to rows[k], and the results below are read by the same index.
  std::vector<std::string> paths;
  std::vector<int> kept;  // rows that stay, first to last
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (!list.Selected(i)) continue;
    if (const engine::TFileInfo* record = list.Record(i)) {
      rows.push_back(i);
      paths.push_back(base::ToUtf8(ItemPath(*record)));
    } else {
      kept.push_back(i);
    }
  }
  std::string why;
  std::vector<shell::TrashResult> results = shell::MoveToTrash(paths, {}, &why);
  TDeleteOutcome outcome;
  outcome.Reason = base::FromUtf8(why);
  // `rows` runs from last to first, so counting k down visits the items in list order. That makes
  // NotMounted and Gone the first such items as the user sees them.
  for (size_t k = rows.size(); k-- > 0;) {
    if (results[k] == shell::TrashResult::Trashed) {
      ++outcome.Trashed;
      continue;
    }
    ++outcome.NotTrashed;
    kept.push_back(rows[k]);
    if (results[k] == shell::TrashResult::NotMounted && outcome.NotMounted.empty())
      outcome.NotMounted = base::FromUtf8(paths[k]);
    if (results[k] == shell::TrashResult::Missing && outcome.Gone.empty())
      outcome.Gone = base::FromUtf8(paths[k]);
  }
  // Nothing moved, so the rows and their selection stay untouched.
  if (outcome.Trashed == 0) return outcome;
  // The rows without a record were added last to first and the failed ones first to last; the
  // binary searches below need them in order.
  std::sort(kept.begin(), kept.end());
  list.BeginUpdate();
  // DeleteSelected removes whatever is selected, so the rows that stay are deselected first and
  // selected again at their new places.
  for (int row : kept) list.SetSelected(row, false);
  list.DeleteSelected();
  // A kept row moves up by the number of removed rows above it.
  std::vector<int> removed;
  for (int row : rows)
    if (!std::binary_search(kept.begin(), kept.end(), row)) removed.push_back(row);
  std::sort(removed.begin(), removed.end());
  for (int row : kept) {
    // lower_bound counts the removed rows with a smaller number. With rows 1, 3 and 5 selected and
    // only 3 staying, `removed` is 1 and 5, the count is 1 and row 3 is selected again as row 2.
    auto above = std::lower_bound(removed.begin(), removed.end(), row) - removed.begin();
    list.SetSelected(row - static_cast<int>(above), true);
  }
  list.EndUpdate();
  return outcome;
}

base::String DeleteFailureText(const TDeleteOutcome& outcome) {
  // Selected rows without a record are not counted in NotTrashed, so they alone produce no
  // message.
  if (outcome.NotTrashed == 0) return {};
  base::String text =
      outcome.NotTrashed == 1
          ? ReadLangString(u"Message", u"TrashFailedOne",
                           u"One of the selected items could not be moved to the recycle bin.")
          : FillLangMark(
                ReadLangString(u"Message", u"TrashFailed",
                               u"%d of the selected items could not be moved to the recycle bin."),
                u"%d", base::FromLatin1(std::to_string(outcome.NotTrashed)));
  // The lines from here on each name one example or reason, not every item; the count stands in
  // the first line.
  if (!outcome.NotMounted.empty()) {
    base::String line = ReadLangString(
        u"Message", u"NotMounted",
        u"The volume of %s is not mounted, so it cannot be moved to the recycle bin.");
    text += u"\n" + FillLangMark(line, u"%s", outcome.NotMounted);
  }
  if (!outcome.Gone.empty()) text += u"\n" + ActionFaultText({TActionFault::kGone, outcome.Gone});
  if (!outcome.Reason.empty()) {
    text += u"\n" + FillLangMark(ReadLangString(u"Message", u"TrashReason", u"The system says: %s"),
                                 u"%s", outcome.Reason);
  }
  return text;
}

// These three differ just in the rule given to SetAll, which returns early on an empty list and
// makes the change as one update.
void SelectAllRows(IResultList& list) {
  SetAll(list, [](bool) { return true; });
}

void SelectNoRows(IResultList& list) {
  SetAll(list, [](bool) { return false; });
}

void InvertRowSelection(IResultList& list) {
  SetAll(list, [](bool was) { return !was; });
}

}  // namespace vt::app
