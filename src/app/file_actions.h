// What the result list's menu does with the selected rows: open a file or folder, show it in
// its folder or its properties, copy files, names or paths to the clipboard, move files to the
// recycle bin, and change the selection.
//
// "The selected row" is the list's first selected row. Rows without a record are skipped; an
// action on a file or folder that no longer exists says so.
#pragma once

#include <functional>
#include <vector>

#include "app/action_fault.h"
#include "base/text.h"
#include "engine/file_info.h"
#include "platform/win/win_types.h"

namespace vt::app {

// The result list as the menus see it; the main window's list box stands behind it. Rows are
// numbered from 0 in list order.
class IResultList {
 public:
  virtual ~IResultList() = default;
  virtual int Count() const = 0;
  virtual int SelectedCount() const = 0;
  virtual bool Selected(int row) const = 0;
  virtual void SetSelected(int row, bool selected) = 0;
  // The record the row shows; null for a row without one.
  virtual const engine::TFileInfo* Record(int row) const = 0;
  // Changes between these two are drawn once, at the end.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Removes every selected row.
  virtual void DeleteSelected() = 0;
};

// The record's Path, with the delimiter appended when missing, followed by its Name.
base::String FullName(const engine::TFileInfo& record);

// Opens the selected row's file (the user chooses the application) or folder (the file manager).
// The result holds what is known at once; a failure of the program started shows later, through
// `later`, and the window is not held up meanwhile.
TActionResult OpenSelectedFile(const IResultList& list, win::HWND owner, TLaterFault later = {});
// Shows the selected row's file selected in its folder; a folder opens as in OpenSelectedFile.
TActionResult OpenContainingFolder(const IResultList& list, win::HWND owner,
                                   TLaterFault later = {});
// Shows the file manager's properties of the selected row's file or folder.
TActionResult ShowSelectedProperties(const IResultList& list);

// The files and folders of the selected rows in list order that exist: a folder's Path, a file's
// full name.
std::vector<base::String> SelectedItemPaths(const IResultList& list);
// Full names of the selected rows in list order, each line ended by LF (the clipboard text of
// Linux): a file's full name, a folder's Path with the delimiter appended. An item on a volume
// that is not mounted is named as its volume's index names it (`sdb1:/Photos/a.jpg`).
base::String FullNamesText(const IResultList& list);
// The folder of each selected row in list order: a file's Path (with its delimiter), a folder's
// own Path; named as in FullNamesText.
base::String FullPathsText(const IResultList& list);

// Puts SelectedItemPaths on the clipboard as a file list (URI list, copied-files list and text).
// Each copy replaces everything the clipboard held; nothing when no item was collected. An item
// on a volume that is not mounted, or no longer there, cannot be in the list: the result names
// the first.
TActionResult CopySelectedFiles(const IResultList& list);
// Put FullNamesText or FullPathsText on the clipboard as text; nothing when it is empty. True
// when something was copied.
bool CopyFullNames(const IResultList& list);
bool CopyFullPaths(const IResultList& list);

// What DeleteSelectedFiles did.
struct TDeleteOutcome {
  int Trashed = 0;
  int NotTrashed = 0;       // rows whose items stay where they are, NotMounted's included
  base::String NotMounted;  // the first item whose volume is not mounted
  base::String Gone;        // the first item that was no longer there
  base::String Reason;      // the system's reason for the first item its trash did not take
  friend bool operator==(const TDeleteOutcome&, const TDeleteOutcome&) = default;
};
// Moves the selected rows' files and folders to the recycle bin. Only the rows whose items were
// really moved leave the list; the others stay, selected. Nothing of an item is changed before
// it is moved.
TDeleteOutcome DeleteSelectedFiles(IResultList& list);
// The message that reports the rows that stayed; empty when every one went.
base::String DeleteFailureText(const TDeleteOutcome& outcome);

// Select every row, none, or the rows that are not selected; nothing on an empty list.
void SelectAllRows(IResultList& list);
void SelectNoRows(IResultList& list);
void InvertRowSelection(IResultList& list);

}  // namespace vt::app
