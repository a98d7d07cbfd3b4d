// The program's main window (TFrmRSMain): the keyword box with its presets, the drive box with
// one checkable item per volume, the Search button, the result list and the status line. At
// creation it lists the volumes and starts one index thread per readable one; a search runs one
// filter thread per ticked volume (TSearchRunner) and shows the matches as they come. Built
// from forms/main.form on a direct form.
#pragma once

#include <memory>
#include <vector>

#include "app/apply_language.h"
#include "app/format_settings.h"
#include "app/helper_ask_thread.h"
#include "app/menu_adapters.h"
#include "app/menus.h"
#include "app/news_window.h"
#include "app/online_services.h"
#include "app/search_runner.h"
#include "app/settings.h"
#include "app/status_line.h"
#include "app/version.h"
#include "base/dispatcher.h"
#include "base/string_list.h"
#include "classlib/form.h"
#include "classlib/image_list.h"
#include "classlib/timer.h"
#include "engine/disk_object.h"
#include "engine/identity_check_thread.h"
#include "engine/load_file_thread.h"
#include "engine/mount_follower.h"
#include "ui/direct/combo_box.h"
#include "ui/direct/direct_button.h"
#include "ui/direct/direct_form.h"
#include "ui/direct/direct_image.h"
#include "ui/direct/direct_label.h"
#include "ui/direct/direct_panel.h"
#include "ui/direct/list_box_control.h"
#include "ui/direct/message_box.h"
#include "ui/direct/scroll_bar_res.h"
#include "ui/skin/popup_menu.h"

namespace vt::app {

// What the window takes from the program around it.
struct TMainWindowEnv {
  IOnlineServices* Services = nullptr;
  // The command-line arguments after the program's path; the first is searched at show.
  std::vector<base::String> Arguments;
  // The program's folder, with a trailing delimiter (Languages/ and the installation's
  // config.ini are there).
  base::String ProgramFolder;
  // The user's settings folder, with a trailing delimiter; empty: the program's folder.
  base::String ConfigFolder;
  // Fills the volume list (strings: drive paths, objects: TDiskObject, owned by the window).
  std::function<void(base::StringList&)> CreateDiskObjects;
  // Ends the process once the settings are saved and the workers told to stop.
  std::function<void()> EndProcess;
  // Ends the process at once with a failure status, after the fatal message (no language
  // file); unset, the process exits with status 1.
  std::function<void()> EndProcessFailed;
  // Makes the embedded browser the news window shows its page in; unset, news is not shown.
  std::function<std::unique_ptr<web::IWebView>()> CreateWebView;
  // Why volumes that need root rights cannot be read; shown after the status line's text.
  base::String VolumeNote;
  // Asks for the volume helper again and answers the new VolumeNote; unset, it is not asked.
  std::function<base::String()> AskForHelperAgain;
};

class TFrmRSMain : public classlib::TForm,
                   public ILanguageWindow,
                   public IMenuHost,
                   public base::MessageReceiver {
 public:
  TFrmRSMain(classlib::TComponent* owner, TMainWindowEnv env);
  ~TFrmRSMain() override;
  std::string ClassName() const override { return "TFrmRSMain"; }

  // Components of the form resource.
  direct::TVellDirectForm* VellDirectForm1 = nullptr;
  direct::TVellDirectImage* imglog = nullptr;
  direct::TVellDirectButton *btnfeedback = nullptr, *btncheckupdate = nullptr;
  direct::TVellDirectButton *btnFacebook = nullptr, *btnTwitter = nullptr, *btnEmail = nullptr;
  direct::TVellDirectButton *btnSupport = nullptr, *btnsearch = nullptr;
  direct::TVellDirectCombobox *cbbDrive = nullptr, *cbbkeyword = nullptr;
  direct::TVellDirectPanel *pnlwork = nullptr, *pnlinfo = nullptr;
  direct::TVellDirectListBox* lstFile = nullptr;
  direct::TVellDirectColorLabel* lblinfo = nullptr;
  direct::TVellMessageBox* wmsg1 = nullptr;
  skin::TVellPopupMenu *pmsys = nullptr, *pmfile = nullptr, *pmedit = nullptr;
  classlib::TTimer* tmr1 = nullptr;
  direct::TVellScrollBarRes *sbar1 = nullptr, *sbar2 = nullptr, *VellScrollBarRes1 = nullptr;
  classlib::TImageList *il1 = nullptr, *il2 = nullptr, *il3 = nullptr, *il4 = nullptr,
                       *il5 = nullptr;

  // Operations.
  void LoadDriveList();
  void FillKeywordPresets();
  void StartSearch();
  void SearchFinished();
  // The volume helper ended: the status line says so, and the next search asks for it again.
  void HelperEnded();
  bool SearchHasFinished() const { return search_finished_; }
  // While the volume helper is asked for again.
  bool AskingForHelper() const { return helper_ask_ != nullptr; }
  // The index and filter threads still running.
  size_t IndexThreadCount() const { return index_threads_.size(); }
  const TSearchRunner& Searches() const { return runner_; }
  TProgramSettings& Settings() override { return *settings_; }
  // Saves the settings, tells every worker to stop, answers any waiting send and ends the
  // process through the environment; the volumes are never freed.
  void Shutdown();

  // ILanguageWindow.
  classlib::TForm& LanguageForm() override { return *this; }
  void SetMenuFonts(const classlib::TFont& font) override;
  void SetFrameHints(const TFrameHints& hints) override;
  void SetMessageBoxCaptions(const TMessageBoxCaptions& captions) override;
  void SetCaptionFont(const classlib::TFont& font) override;
  void SetKeywordPlaceholder(const base::String& text) override;
  void SetListFonts(const classlib::TFont& font) override;
  void SetKeywordDeleteHint(const base::String& hint) override;
  void RebuildTexts() override;

  // IMenuHost: what pmfile, pmsys and pmedit act on (menus.h).
  IResultList& ResultList() override { return *result_rows_; }
  IKeywordEdit& KeywordEdit() override { return *keyword_edit_; }
  win::HWND WindowHandle() override { return Handle(); }
  void ShowMessage(const base::String& text) override;
  // The About window (about_window.h), modal; freed when it closes.
  void ShowAboutWindow() override;
  void RowsDeleted() override;

  // The index threads' end message (0x590 with 0x592) is not acted on.
  intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;
  void WndProc(classlib::TMessage& message) override;

 private:
  void PublishHandlers();
  void FindComponents();
  // Published handlers.
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void FormMouseWheel(classlib::TPoint mouse_pos);
  void cbbDriveChange();
  void cbbDriveItemCheck(direct::TVellCboxItem* item);
  void cbbDriveItemClick(direct::TVellCboxItem* item);
  void cbbkeywordChange();
  void cbbkeywordEditkeyUp();
  void cbbkeywordExtraBtnClick();
  void cbbkeywordGetFocus();
  void cbbkeywordItemClick(direct::TVellCboxItem* item);
  void cbbkeywordKeyPress(char16_t key);
  void cbbkeywordLostFocus();
  void tmr1Timer();
  void lstFileHeadClickEvent(direct::TVellLbHeadItem* head, int index);
  void lstFileDrawBackGround(classlib::TCanvas& canvas, const classlib::TRect& rect,
                             bool& default_draw);
  void AppMessage(win::MSG& msg, bool& handled);
  void AppRestore();
  // Links and the online services.
  void OpenLink(const base::String& url);
  void CheckForUpdate(bool manual);
  void UpdateChecked(const TUpdateOffer& offer);
  void FetchNews();
  void NewsReceived(const TNewsOffer& news);
  void ShowNewsWindow(const TNewsOffer& news);
  // Steps of the above.
  // Once the helper has ended: asks for it again (a prompt waits for the person).
  void AskForHelperAgain();
  // Reads the volume (again: Recover) on an index thread.
  void StartIndexThread(engine::TDiskObject* volume, bool again = false);
  void WorkerTerminated(base::TThread* thread);
  // The roots of the listed volumes `which` holds for.
  std::vector<base::String> RootsWhere(
      const std::function<bool(const engine::TDiskObject&)>& which) const;
  // What the status line says after its text of the volumes read incompletely or gone.
  void AppendVolumeStates(std::vector<TStatusRun>& runs) const;
  // As a search starts: whether the volumes that are not mounted still hold what was read, on a
  // worker; one written anew is read again, one holding another volume now is emptied.
  void CheckVolumeIdentities();
  void ApplyIdentityFindings(const std::vector<engine::TIdentityCheckThread::Finding>& found);
  // Empties the volumes whose devices have gone.
  void NoteVolumesGone();
  // Once the volume helper is back: reads again the volumes whose reads or watches it cut short.
  void ReadVolumesAgain();
  // Shows the runs and keeps where they come from, so a language change shows them again.
  void ShowStatus(std::function<std::vector<TStatusRun>()> runs);
  // The status line's runs again, in the current language.
  void DrawStatus();
  void FitStatusLine();
  // A finished search's count of the rows listed.
  void ShowRowCount();
  void RetranslateDriveBox();
  void ShowPlaceholder();
  std::vector<engine::TDiskObject*> TickedVolumes() const;
  // What "DirList" keeps at the end (DirListToSave of the drive box).
  std::vector<base::String> DirListToSave() const;
  void StopWorkers();
  void ReportSearch() const;

  TMainWindowEnv env_;
  Tfrmnew* news_window_ = nullptr;  // made for the first news shown, owned by this window
  bool first_show_ = false;
  bool update_running_ = false;
  bool manual_check_ = false;
  bool news_started_ = false;
  bool search_finished_ = false;
  bool no_volume_ticked_ = false;
  base::String no_readable_text_;  // why no volume can be searched, when none can
  bool shut_down_ = false;
  bool helper_ended_ = false;
  // Why the settings could not be saved; shown after the status line's text.
  base::String save_note_;
  TFixedFileInfo version_;
  TFormatSettings format_settings_;
  std::unique_ptr<TProgramSettings> settings_;
  std::unique_ptr<TListBoxResultList> result_rows_;
  std::unique_ptr<TComboKeywordEdit> keyword_edit_;
  // The drive box's roots, in item order (what "DirList" stores).
  std::vector<base::String> roots_;
  // The names "DirList" held at the start.
  std::vector<base::String> saved_dir_list_;
  std::vector<engine::TLoadFileThread*> index_threads_;
  // Follows the listed volumes through unmounts and mounts.
  std::unique_ptr<engine::TMountFollower> mount_follower_;
  std::vector<engine::TDiskObject*> indexing_;  // the volume of each index thread
  engine::TIdentityCheckThread* identity_check_ = nullptr;  // while it runs
  THelperAskThread* helper_ask_ = nullptr;                   // while it runs
  std::function<std::vector<TStatusRun>()> status_runs_;
  bool status_counts_rows_ = false;  // the status line holds ShowRowCount's text
  int status_line_height_ = 0;       // as the form has it: one line
  TSearchRunner runner_;
};

// Makes the window's classes known to form resources (the direct classes and TFrmRSMain).
void RegisterMainWindowClasses();

}  // namespace vt::app
