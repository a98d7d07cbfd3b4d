// The main window's three popup menus, built in code: `pmfile` (the result list's file actions),
// `pmsys` (the main menu behind the frame's menu button, with the language sub-menu) and
// `pmedit` (the keyword box's edit menu).
//
// How the main window (TFrmRSMain) wires them:
//   1. It implements IMenuHost (its result list, keyword box, settings, window handle, message
//      box and About window) and keeps that object alive as long as the menus. The adapters of
//      menu_adapters.h give `lstFile` and `cbbkeyword` as IResultList and IKeywordEdit.
//   2. It calls BuildMenus(pmfile, pmsys, host) and BuildEditMenu(pmedit, host) at creation and
//      again from every language application (ILanguageWindow::RebuildTexts), so every caption
//      follows the language. Building sets each menu's OnPopup to its enabling rules
//      (UpdateFileMenu, UpdateEditMenu); the window need not hook them itself.
//   3. `lstFile`'s PopupMenu is pmfile, `cbbkeyword`'s EditMenu is pmedit, and a double click on
//      a result row calls OpenSelectedFile (file_actions.h). Key presses in the window are
//      offered to pmfile (Ctrl+C, Del; not from the keyword box, whose edit owns those keys)
//      and to pmsys (F1) through IsShortCut, with pmfile's enabling rules run first.
#pragma once

#include <memory>

#include "app/file_actions.h"
#include "app/settings.h"
#include "ui/skin/popup_menu.h"

namespace vt::app {

// The keyword box's edit operations, as the combo box offers them.
class IKeywordEdit {
 public:
  virtual ~IKeywordEdit() = default;
  virtual bool HasSelectedText() const = 0;
  virtual bool TextEmpty() const = 0;
  virtual void CutToClipboard() = 0;
  virtual void CopyToClipboard() = 0;
  virtual void PasteFromClipboard() = 0;
  virtual void ClearSelection() = 0;
  virtual void SelectAll() = 0;
};

// What the menus need of the main window.
class IMenuHost {
 public:
  virtual ~IMenuHost() = default;
  virtual IResultList& ResultList() = 0;
  virtual IKeywordEdit& KeywordEdit() = 0;
  // The settings the main menu shows and changes (CheckNewVer, GetNews, the language).
  virtual TProgramSettings& Settings() = 0;
  // The window that addresses are opened for.
  virtual win::HWND WindowHandle() = 0;
  // Shows `text` in the window's message box.
  virtual void ShowMessage(const base::String& text) = 0;
  // The About window, modal.
  virtual void ShowAboutWindow() = 0;
  // Delete File has removed rows from the result list.
  virtual void RowsDeleted() {}

  // Expires with the host: what is told later asks it first.
  std::weak_ptr<int> Alive() const { return alive_; }

 private:
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Clears pmfile and pmsys and fills them in the current language.
void BuildMenus(skin::TVellPopupMenu& pmfile, skin::TVellPopupMenu& pmsys, IMenuHost& host);
// Clears pmedit and fills it in the current language.
void BuildEditMenu(skin::TVellPopupMenu& pmedit, IMenuHost& host);

// Shows in the host's message box why a file action could not do what it was asked.
void TellActionFault(IMenuHost& host, const TActionResult& result);
// TellActionFault of a fault that shows later, while the host is still there.
TLaterFault TellLater(IMenuHost& host);

// Before pmfile opens: Open File, Open Folder and Property only for exactly one selected row;
// the copy, delete, selection and copy-text items only when the list has rows.
void UpdateFileMenu(skin::TVellPopupMenu& pmfile, const IResultList& list);
// Before pmedit opens: Cut, Copy and Delete only with selected text, Select All only with text;
// Paste always.
void UpdateEditMenu(skin::TVellPopupMenu& pmedit, const IKeywordEdit& edit);

// The main menu's "Run TarvikHelp": marks the settings' first run for the companion program and
// starts it from the program's folder as the desktop user. The companion is not part of this
// program; where it is not installed beside it, nothing starts (the menu says so). True when it
// was started.
bool RunCompanionHelp(TProgramSettings& settings);

}  // namespace vt::app
