#include "app/file_actions.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/general_routines.h"
#include "app/language.h"
#include "platform/shell/file_manager.h"
#include "platform/shell/trash.h"
#include "platform/win/window.h"

namespace vt::app {

namespace {

enum class Kind { None, File, Folder };

// What stands at `path` now. A path that is not absolute (a volume that is not mounted) names
// nothing, whatever the working folder holds.
Kind KindAt(const std::string& path) {
  struct stat st;
  if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0) return Kind::None;
  return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

bool IsFolder(base::StringView path) {
  return KindAt(base::ToUtf8(path)) == Kind::Folder;
}
bool IsFile(base::StringView path) {
  return KindAt(base::ToUtf8(path)) == Kind::File;
}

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

bool CopyText(const base::String& text) {
  return !text.empty() && win::SetClipboardText(text);
}

// `templ` with its first `mark` replaced by `value`; a language text is never used as a format.
base::String Fill(base::String templ, base::StringView mark, base::StringView value) {
  size_t at = templ.find(mark);
  if (at != base::String::npos) templ.replace(at, mark.size(), value);
  return templ;
}

void SetAll(IResultList& list, bool (*state)(bool was)) {
  const int n = list.Count();
  if (n == 0) return;
  list.BeginUpdate();
  for (int i = 0; i < n; ++i) list.SetSelected(i, state(list.Selected(i)));
  list.EndUpdate();
}

}  // namespace

base::String FullName(const engine::TFileInfo& record) {
  return AddTrailingBackslash(record.Path.View()) + record.Name.Str();
}

void OpenSelectedFile(const IResultList& list, win::HWND owner) {
  const engine::TFileInfo* record = FirstSelectedRecord(list);
  if (!record) return;
  if (record->Directory) {
    base::String folder = AddTrailingBackslash(record->Path.View());
    if (IsFolder(folder)) OpenURL(owner, folder);
  } else if (base::String name = FullName(*record); IsFile(name)) {
    shell::OpenWithChooser(base::ToUtf8(name));
  }
}

void OpenContainingFolder(const IResultList& list, win::HWND owner) {
  const engine::TFileInfo* record = FirstSelectedRecord(list);
  if (!record) return;
  if (record->Directory) {
    OpenSelectedFile(list, owner);
  } else if (base::String name = FullName(*record); IsFile(name)) {
    shell::ShowInFolder(base::ToUtf8(name));
  }
}

bool ShowSelectedProperties(const IResultList& list) {
  const engine::TFileInfo* record = FirstSelectedRecord(list);
  if (!record) return false;
  std::string path = base::ToUtf8(ItemPath(*record));
  return KindAt(path) != Kind::None && shell::ShowItemProperties(path);
}

std::vector<base::String> SelectedItemPaths(const IResultList& list) {
  std::vector<base::String> paths;
  ForSelected(list, [&](const engine::TFileInfo& record) {
    base::String path = ItemPath(record);
    if (record.Directory ? IsFolder(path) : IsFile(path)) paths.push_back(std::move(path));
  });
  return paths;
}

base::String FullNamesText(const IResultList& list) {
  base::String text;
  ForSelected(list, [&](const engine::TFileInfo& record) {
    if (record.Directory) {
      if (IsFolder(record.Path.View())) text += AddTrailingBackslash(record.Path.View()) + u"\n";
    } else if (base::String name = FullName(record); IsFile(name)) {
      text += name + u"\n";
    }
  });
  return text;
}

base::String FullPathsText(const IResultList& list) {
  base::String text;
  ForSelected(list, [&](const engine::TFileInfo& record) {
    if (IsFolder(record.Path.View())) text += record.Path.Str() + u"\n";
  });
  return text;
}

bool CopySelectedFiles(const IResultList& list) {
  std::vector<std::string> paths;
  for (const base::String& path : SelectedItemPaths(list)) paths.push_back(base::ToUtf8(path));
  return !paths.empty() && win::SetClipboardFiles(paths);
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
  std::vector<shell::TrashResult> results = shell::MoveToTrash(paths);
  TDeleteOutcome outcome;
  for (size_t k = rows.size(); k-- > 0;) {
    if (results[k] == shell::TrashResult::Trashed) {
      ++outcome.Trashed;
      continue;
    }
    ++outcome.NotTrashed;
    kept.push_back(rows[k]);
    if (results[k] == shell::TrashResult::NotMounted && outcome.NotMounted.empty())
      outcome.NotMounted = base::FromUtf8(paths[k]);
  }
  if (outcome.Trashed == 0) return outcome;
  std::sort(kept.begin(), kept.end());
  list.BeginUpdate();
  for (int row : kept) list.SetSelected(row, false);
  list.DeleteSelected();
  // A kept row moves up by the number of removed rows above it.
  std::vector<int> removed;
  for (int row : rows)
    if (!std::binary_search(kept.begin(), kept.end(), row)) removed.push_back(row);
  std::sort(removed.begin(), removed.end());
  for (int row : kept) {
    auto above = std::lower_bound(removed.begin(), removed.end(), row) - removed.begin();
    list.SetSelected(row - static_cast<int>(above), true);
  }
  list.EndUpdate();
  return outcome;
}

base::String DeleteFailureText(const TDeleteOutcome& outcome) {
  if (outcome.NotTrashed == 0) return {};
  base::String text =
      Fill(ReadLangString(u"Message", u"TrashFailed",
                          u"%d of the selected items could not be moved to the recycle bin."),
           u"%d", base::FromLatin1(std::to_string(outcome.NotTrashed)));
  if (!outcome.NotMounted.empty()) {
    base::String line = ReadLangString(
        u"Message", u"NotMounted",
        u"The volume of %s is not mounted, so it cannot be moved to the recycle bin.");
    text += u"\n" + Fill(line, u"%s", outcome.NotMounted);
  }
  return text;
}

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
