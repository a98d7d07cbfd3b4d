#include "app/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/about_window.h"
#include "app/bottom_links.h"
#include "app/drive_list.h"
#include "app/fatal_message.h"
#include "app/general_routines.h"
#include "app/language.h"
#include "app/language_codes.h"
#include "app/maker_pages.h"
#include "app/result_list.h"
#include "app/search_keywords.h"
#include "app/window_delivery.h"
#include "classlib/application.h"
#include "classlib/class_registry.h"
#include "platform/win/window.h"
#include "services/server_addresses.h"
#include "ui/direct/direct_classes.h"

namespace vt::app {

namespace {

template <class T>
T* Part(classlib::TComponent& root, const char16_t* name) {
  auto* found = dynamic_cast<T*>(root.FindComponent(name));
  if (!found) throw classlib::Error("The main window's form resource lacks " + base::ToUtf8(name));
  return found;
}

base::String TwitterPage() {
  return u"https://twitter.com/intent/tweet?text=Quick%20search%20your%20local%20file/imgages/"
         u"videos/music.&url=" +
         HomePage();
}
base::String ShareMail() {
  return u"mailto:?subject=Vell%20Tarvik%20finds%20your%20files%20fast&body=%3Cp%3EVell%20Tarvik"
         u"%20finds%20files%20and%20folders%20by%20name%20in%20a%20moment.%20Get%20it%20at%20" +
         services::UpdateServerUrl(u"/download/") + u"%3C/p%3E";
}

}  // namespace

void RegisterMainWindowClasses() {
  direct::RegisterDirectClasses();
  RegisterAboutWindowClasses();
  RegisterNewsWindowClasses();
  classlib::RegisterClass("TFrmRSMain", "TForm");
}

TFrmRSMain::TFrmRSMain(classlib::TComponent* owner, TMainWindowEnv env)
    : TForm(owner),
      env_(std::move(env)),
      runner_({[this](std::span<engine::TFileInfo* const> rows) {
                 // A slice of a batch, added within the turn's update; exceptions are dropped,
                 // so a batch may show in part.
                 try {
                   lstFile->BeginUpdate();
                   // Room for the rest of the batches taken, so that the list never moves.
                   lstFile->ReserveRows(static_cast<size_t>(lstFile->GetCount()) + rows.size() +
                                        runner_.PendingRows());
                   AppendResultRows(*lstFile, rows, format_settings_);
                 } catch (...) {
                 }
               },
               [this] { SearchFinished(); },
               [this] {
                 // Sizes asked after the rows were listed: the rows shown read them again.
                 RefreshResultSizes(*lstFile, format_settings_);
                 lstFile->Invalidate();
               }}) {
  // The turn's slices are drawn at once, with one update of the list.
  runner_.OnTurnEnd = [this] { lstFile->EndUpdate(); };
  format_settings_ = UserFormatSettings();
  PublishHandlers();
  InitFromResource("forms/main.form");
}

TFrmRSMain::~TFrmRSMain() {
  // The program ends before it frees its window; whoever else frees one waits for the index
  // threads, whose ends come back to it.
  auto& dispatcher = base::Dispatcher::Main();
  while (!index_threads_.empty() || identity_check_ || helper_ask_)
    if (dispatcher.ProcessMessages() == 0) dispatcher.WaitForWork(10);
  dispatcher.Forget(this);
  // The window goes while this window's own part is whole: a child that loses the focus as
  // its window goes (the keyword box) still reaches handlers that exist.
  DestroyHandle();
}

void TFrmRSMain::PublishHandlers() {
  using classlib::TNotifyEvent;
  using classlib::TObject;
  PublishMethod<TNotifyEvent>("FormCreate", [this](TObject*) { FormCreate(); });
  PublishMethod<TNotifyEvent>("FormShow", [this](TObject*) { FormShow(); });
  PublishMethod<TNotifyEvent>("FormDestroy", [this](TObject*) { FormDestroy(); });
  PublishMethod<classlib::TMouseWheelEvent>(
      "FormMouseWheel", [this](TObject*, classlib::TShiftState, int, classlib::TPoint p, bool&) {
        FormMouseWheel(p);
      });
  PublishMethod<TNotifyEvent>("cbbDriveChange", [this](TObject*) { cbbDriveChange(); });
  PublishMethod<direct::TVellItemEvent>(
      "cbbDriveItemCheck", [this](TObject*, direct::TVellCboxItem* i) { cbbDriveItemCheck(i); });
  PublishMethod<direct::TVellItemEvent>(
      "cbbDriveItemClick", [this](TObject*, direct::TVellCboxItem* i) { cbbDriveItemClick(i); });
  PublishMethod<TNotifyEvent>("cbbkeywordChange", [this](TObject*) { cbbkeywordChange(); });
  PublishMethod<classlib::TKeyEvent>(
      "cbbkeywordEditkeyUp",
      [this](TObject*, uint16_t&, classlib::TShiftState) { cbbkeywordEditkeyUp(); });
  PublishMethod<TNotifyEvent>("cbbkeywordExtraBtnClick",
                              [this](TObject*) { cbbkeywordExtraBtnClick(); });
  PublishMethod<TNotifyEvent>("cbbkeywordGetFocus", [this](TObject*) { cbbkeywordGetFocus(); });
  PublishMethod<TNotifyEvent>("cbbkeywordLostFocus", [this](TObject*) { cbbkeywordLostFocus(); });
  PublishMethod<direct::TVellItemEvent>(
      "cbbkeywordItemClick",
      [this](TObject*, direct::TVellCboxItem* i) { cbbkeywordItemClick(i); });
  PublishMethod<classlib::TKeyPressEvent>(
      "cbbkeywordKeyPress", [this](TObject*, char16_t& key) { cbbkeywordKeyPress(key); });
  PublishMethod<TNotifyEvent>("tmr1Timer", [this](TObject*) { tmr1Timer(); });
  PublishMethod<TNotifyEvent>("imglogclick", [this](TObject*) { OpenLink(HomePage()); });
  PublishMethod<TNotifyEvent>("btnfeedbackClick", [this](TObject*) { OpenLink(ForumPage()); });
  PublishMethod<TNotifyEvent>("vldrctlbl1click", [this](TObject*) { CheckForUpdate(true); });
  PublishMethod<TNotifyEvent>("btnSupportClick", [this](TObject*) {
    if (env_.Services) env_.Services->ShowSupportCenter();
    btnSupport->SetImgindex(-1);
  });
  PublishMethod<TNotifyEvent>("imgfacebookeclick",
                              [this](TObject*) { OpenLink(FacebookLikeBoxPage()); });
  PublishMethod<TNotifyEvent>("imgtwitterclick", [this](TObject*) { OpenLink(TwitterPage()); });
  PublishMethod<TNotifyEvent>("imgemailclick", [this](TObject*) { OpenLink(ShareMail()); });
}

void TFrmRSMain::FindComponents() {
  VellDirectForm1 = Part<direct::TVellDirectForm>(*this, u"VellDirectForm1");
  imglog = Part<direct::TVellDirectImage>(*this, u"imglog");
  btnfeedback = Part<direct::TVellDirectButton>(*this, u"btnfeedback");
  btncheckupdate = Part<direct::TVellDirectButton>(*this, u"btncheckupdate");
  btnFacebook = Part<direct::TVellDirectButton>(*this, u"btnFacebook");
  btnTwitter = Part<direct::TVellDirectButton>(*this, u"btnTwitter");
  btnEmail = Part<direct::TVellDirectButton>(*this, u"btnEmail");
  btnSupport = Part<direct::TVellDirectButton>(*this, u"btnSupport");
  btnsearch = Part<direct::TVellDirectButton>(*this, u"btnsearch");
  cbbDrive = Part<direct::TVellDirectCombobox>(*this, u"cbbDrive");
  cbbkeyword = Part<direct::TVellDirectCombobox>(*this, u"cbbkeyword");
  pnlwork = Part<direct::TVellDirectPanel>(*this, u"pnlwork");
  pnlinfo = Part<direct::TVellDirectPanel>(*this, u"pnlinfo");
  lstFile = Part<direct::TVellDirectListBox>(*this, u"lstFile");
  lblinfo = Part<direct::TVellDirectColorLabel>(*this, u"lblinfo");
  wmsg1 = Part<direct::TVellMessageBox>(*this, u"wmsg1");
  pmsys = Part<skin::TVellPopupMenu>(*this, u"pmsys");
  pmfile = Part<skin::TVellPopupMenu>(*this, u"pmfile");
  pmedit = Part<skin::TVellPopupMenu>(*this, u"pmedit");
  tmr1 = Part<classlib::TTimer>(*this, u"tmr1");
  sbar1 = Part<direct::TVellScrollBarRes>(*this, u"sbar1");
  sbar2 = Part<direct::TVellScrollBarRes>(*this, u"sbar2");
  VellScrollBarRes1 = Part<direct::TVellScrollBarRes>(*this, u"VellScrollBarRes1");
  il1 = Part<classlib::TImageList>(*this, u"il1");
  il2 = Part<classlib::TImageList>(*this, u"il2");
  il3 = Part<classlib::TImageList>(*this, u"il3");
  il4 = Part<classlib::TImageList>(*this, u"il4");
  il5 = Part<classlib::TImageList>(*this, u"il5");
}

void TFrmRSMain::FormCreate() {
  FindComponents();
  // The menus are built with every language application, the first within LoadSettings.
  result_rows_ = std::make_unique<TListBoxResultList>(*lstFile);
  status_line_height_ = lblinfo->Height();
  lblinfo->SetWordWrap(true);
  lblinfo->OnResize = [this](classlib::TObject*) { FitStatusLine(); };
  keyword_edit_ = std::make_unique<TComboKeywordEdit>(*cbbkeyword);
  version_ = ProgramVersionInfo();
  TProgramSettings::Hooks hooks;
  hooks.apply_language = [this] { ApplyLanguage(*this); };
  hooks.fatal = [this](const base::String& message) {
    ShowFatalMessage(message);
    if (env_.EndProcessFailed) {
      env_.EndProcessFailed();
    } else {
      std::fflush(nullptr);
      std::_Exit(1);
    }
  };
  // Said in the status line, which waits for nobody: a save may fail at every start (a settings
  // folder the user may not write). At the end there is no window left; the debug output has it.
  hooks.save_failed = [this](const base::String& message) {
    save_note_ = message;
    if (status_runs_) ShowStatus(status_runs_);
  };
  settings_ = std::make_unique<TProgramSettings>(env_.ProgramFolder, *env_.Services, hooks,
                                                 env_.ConfigFolder);
  settings_->ListLanguageFiles();
  settings_->LoadSettings(version_, UserLanguageCode());
  // Loading the settings applied the language, which laid out the list's header, the menus and
  // the presets.
  btnsearch->Onclick = [this](classlib::TObject*) { StartSearch(); };
  lstFile->OnHeadClickEvent = [this](classlib::TObject*, direct::TVellLbHeadItem* head, int index) {
    lstFileHeadClickEvent(head, index);
  };
  lstFile->OnDrawBackGround = [this](classlib::TCanvas& c, const classlib::TRect& r, bool& d) {
    lstFileDrawBackGround(c, r, d);
  };
  lstFile->OnItemDbClick = [this](classlib::TObject*, direct::TVellLboxItem*) {
    TellActionFault(*this, OpenSelectedFile(*result_rows_, Handle(), TellLater(*this)));
  };
  if (classlib::Application) {
    classlib::Application->OnRestore = [this](classlib::TObject*) { AppRestore(); };
    classlib::Application->OnMessage = [this](win::MSG& msg, bool& handled) {
      AppMessage(msg, handled);
    };
  }
  no_volume_ticked_ = false;
  LoadDriveList();
  env_.Services->CreateSupportCenter(settings_->InstallGuid, 13, 0, settings_->SetupVer);
}

void TFrmRSMain::FormShow() {
  ShowPlaceholder();
  if (!first_show_) {
    first_show_ = true;
    if (settings_->CheckNewVer)
      CheckForUpdate(false);
    else if (settings_->GetNews)
      FetchNews();
    TrimWorkingSet();
  }
  if (!env_.Arguments.empty()) {
    cbbkeyword->SetText(env_.Arguments.front());
    cbbkeyword->FontColorNormal = cbbkeyword->FontColorOver = 0;
    StartSearch();
  }
}

void TFrmRSMain::FormDestroy() {
  Shutdown();
}

void TFrmRSMain::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  settings_->SaveSettings(DirListToSave());
  StopWorkers();
  if (env_.EndProcess) env_.EndProcess();
}

void TFrmRSMain::StopWorkers() {
  tmr1->SetEnabled(false);
  mount_follower_.reset();
  for (engine::TLoadFileThread* thread : index_threads_) thread->Terminate();
  if (identity_check_) identity_check_->Terminate();
  // Asks the filter threads to stop and answers a send that waits for the main thread.
  runner_.StopAll();
}

intptr_t TFrmRSMain::HandleMessage(uint32_t, uintptr_t, intptr_t) {
  return 0;
}

void TFrmRSMain::WndProc(classlib::TMessage& message) {
  if (message.Msg == win::WM_COPYDATA && message.LParam) {
    const auto& data = *reinterpret_cast<const win::COPYDATASTRUCT*>(message.LParam);
    cbbkeyword->SetText(CopyDataText(data));
    cbbkeyword->FontColorNormal = cbbkeyword->FontColorOver = 0;
    StartSearch();
    message.Result = 1;
    return;
  }
  if (message.Msg == WM_SUPPORT_NOTIFY) {
    if (env_.Services && env_.Services->SupportUnreadCount() > 0) btnSupport->SetImgindex(0);
    return;
  }
  TForm::WndProc(message);
}

void TFrmRSMain::FormMouseWheel(classlib::TPoint mouse_pos) {
  classlib::TPoint p = lstFile->ScreenToClient(mouse_pos);
  if (p.x >= 0 && p.y >= 0 && p.x < lstFile->Width() && p.y < lstFile->Height())
    lstFile->FocusScrollBar();
}

// The shortcuts the menus show work while this window has the focus: the file menu's (Ctrl+C,
// Del) act on the result list, except in the keyword box, where those keys edit its text; the
// main menu's (F1) everywhere in the window. A key a menu took goes no further.
void TFrmRSMain::AppMessage(win::MSG& msg, bool& handled) {
  if (msg.message != win::WM_KEYDOWN && msg.message != win::WM_SYSKEYDOWN) return;
  const auto within = [&msg](win::HWND window) {
    return window && (msg.hwnd == window || win::IsChild(window, msg.hwnd));
  };
  if (!within(Handle())) return;
  const classlib::TShiftState shift = classlib::KeyboardShiftState();
  const auto key = static_cast<uint16_t>(msg.wParam);
  if (!within(cbbkeyword->Handle())) {
    if (pmfile->OnPopup) pmfile->OnPopup(pmfile);  // the items enabled as the list stands
    handled = pmfile->IsShortCut(shift, key);
  }
  if (!handled) handled = pmsys->IsShortCut(shift, key);
}

void TFrmRSMain::AppRestore() {
  lstFile->Invalidate();
}

void TFrmRSMain::ShowMessage(const base::String& text) {
  wmsg1->Execute(ReadLangString(u"Translation", u"Information", u"Information"), text,
                 skin::TMessageKind::mtInformation, {skin::TMessageButton::mbOK});
}

void TFrmRSMain::ShowAboutWindow() {
  auto* about = new TFrmTKAbout(this);
  about->TellFault = TellLater(*this);
  try {
    about->ShowModal();
  } catch (...) {
    about->Free();
    throw;
  }
  about->Free();
}

void TFrmRSMain::ShowStatus(std::function<std::vector<TStatusRun>()> runs) {
  status_runs_ = std::move(runs);
  status_counts_rows_ = false;
  DrawStatus();
}

void TFrmRSMain::ShowRowCount() {
  ShowStatus([count = lstFile->GetCount()] { return FinishedRuns(count); });
  status_counts_rows_ = true;
}

// The count of a finished search follows the rows that Delete File removed.
void TFrmRSMain::RowsDeleted() {
  if (status_counts_rows_) ShowRowCount();
}

void TFrmRSMain::DrawStatus() {
  lblinfo->Clear();
  std::vector<TStatusRun> shown = status_runs_();
  AppendVolumeStates(shown);
  if (!env_.VolumeNote.empty()) shown.push_back(VolumeNoteRun(env_.VolumeNote));
  if (!save_note_.empty()) shown.push_back(VolumeNoteRun(save_note_));
  for (const TStatusRun& run : shown) {
    direct::TFontInfo info;
    info.Color = run.Color;
    info.Name = Font()->Name();
    info.Size = run.Size;
    if (run.Bold) info.Style.Include(classlib::TFontStyle::fsBold);
    lblinfo->AddText(run.Text, info);
  }
  FitStatusLine();
}

// A note shows whole: the status line grows upward over the list by the lines its text needs at
// its width, and gives the room back when the text is short again.
void TFrmRSMain::FitStatusLine() {
  const int wanted = std::max(status_line_height_, lblinfo->TextHeight());
  const int delta = wanted - lblinfo->Height();
  if (delta == 0) return;
  lblinfo->SetBounds(lblinfo->Left(), lblinfo->Top() - delta, lblinfo->Width(), wanted);
  pnlwork->SetHeight(pnlwork->Height() - delta);
  VellDirectForm1->RepaintIfReady();
}

// ILanguageWindow.

void TFrmRSMain::SetMenuFonts(const classlib::TFont& font) {
  for (skin::TVellPopupMenu* menu : {pmsys, pmfile, pmedit})
    for (classlib::TFont* f :
         {menu->FontNormal(), menu->FontOver(), menu->FontDown(), menu->FontDisable()})
      CopyFontBasics(*f, font);
}

void TFrmRSMain::SetFrameHints(const TFrameHints& hints) {
  VellDirectForm1->SetBtnMinHint(hints.Minimize);
  VellDirectForm1->SetBtnMaxHint(hints.Maximize);
  VellDirectForm1->SetBtnCloseHint(hints.Close);
  VellDirectForm1->SetBtnRestoreHint(hints.Restore);
  VellDirectForm1->SetBtnMenuHint(hints.Menu);
}

void TFrmRSMain::SetMessageBoxCaptions(const TMessageBoxCaptions& captions) {
  wmsg1->SetBtnCaptionYes(captions.Yes);
  wmsg1->SetBtnCaptionNo(captions.No);
  wmsg1->SetBtnCaptionOk(captions.Ok);
}

void TFrmRSMain::SetCaptionFont(const classlib::TFont& font) {
  CopyFontBasics(*VellDirectForm1->CaptionFont(), font);
  VellDirectForm1->UpdateCaption();
}

void TFrmRSMain::SetListFonts(const classlib::TFont& font) {
  CopyFontBasics(*lstFile->Font(), font);
  CopyFontBasics(*lstFile->HeaderFont(), font);
}

void TFrmRSMain::SetKeywordDeleteHint(const base::String& hint) {
  cbbkeyword->SetExtraBtnHint(hint);
}

void TFrmRSMain::RebuildTexts() {
  InitListHeader(*lstFile);
  BuildMenus(*pmfile, *pmsys, *this);
  BuildEditMenu(*pmedit, *this);
  FillKeywordPresets();
  RetranslateDriveBox();
  if (status_runs_) DrawStatus();
  LayOutBottomLinks({btnfeedback, btncheckupdate, btnSupport, btnFacebook, btnTwitter, btnEmail},
                    *lblinfo);
  VellDirectForm1->RepaintIfReady();
}

}  // namespace vt::app
