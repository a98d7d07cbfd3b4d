// The main window's drive box, keyword box, searches, animation, result list and the calls into
// the online services.
#include <algorithm>

#include "app/drive_list.h"
#include "app/general_routines.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/news_rules.h"
#include "app/result_list.h"
#include "app/result_rows.h"
#include "app/search_keywords.h"
#include "base/debug_output.h"
#include "base/ini_file.h"
#include "engine/disk_objects.h"
#include "services/server_addresses.h"

namespace vt::app {

namespace {

// The keyword box's font colour doubles as its state: grey means that the text in it is the
// placeholder. SetKeywordPlaceholder and cbbkeywordGetFocus test for this colour, so a real
// keyword shown in grey would be overwritten or cleared.
constexpr classlib::TColor kGrey = 0x808080;
constexpr char16_t kHelperEndedText[] =
    u"The volume helper has ended: changes on the volumes it served are no longer followed. "
    u"The next search asks for it again.";

// The item's data is the volume LoadDriveList put there. A null item gives null, as does one
// without data, so callers test the result.
engine::TDiskObject* VolumeOf(const direct::TVellCboxItem* item) {
  return item ? static_cast<engine::TDiskObject*>(item->Data()) : nullptr;
}

// A file system of 0 counts as not supported: such a volume is listed but gets no index thread.
// Null is accepted and gives false, so the result of VolumeOf can be passed straight in.
bool Supported(const engine::TDiskObject* volume) {
  return volume && volume->FileSystem != 0;
}

// A volume that is not open but was recognised as another format is not counted as denied.
bool Denied(const engine::TDiskObject* volume) {
  return volume && !volume->Opened() && !volume->OtherFormat();
}

// The drive box's items as its rules see them.
std::vector<TDriveEntry> DriveEntries(const direct::TVellDirectCombobox& box,
                                      const std::vector<base::String>& roots) {
  std::vector<TDriveEntry> entries;
  for (int i = 0; i < box.GetCount(); ++i) {
    const direct::TVellCboxItem* item = box.GetItem(i);
    // An item beyond the end of the roots gets an empty root, so the entries always match the
    // box's item count and an item index is valid in both.
    const base::String root = static_cast<size_t>(i) < roots.size() ? roots[i] : base::String();
    entries.push_back({root, VolumeOf(item) != nullptr, Supported(VolumeOf(item)), item->Checked,
                       Denied(VolumeOf(item))});
  }
  return entries;
}

// The item's place in the box; the count when it is not there.
size_t ItemIndex(const direct::TVellDirectCombobox& box, const direct::TVellCboxItem* item) {
  // Callers compare the result with the number of entries, which equals the item count, so an item
  // that is not found fails their bounds test.
  int i = 0;
  while (i < box.GetCount() && box.GetItem(i) != item) ++i;
  return static_cast<size_t>(i);
}

}  // namespace

// The drive box.

void TFrmRSMain::LoadDriveList() {
  // The old follower holds pointers to the volumes listed before, so it goes before the box and
  // the roots are emptied. A new one is made below from the new list.
  mount_follower_.reset();
  cbbDrive->ClearItems();
  roots_.clear();
  base::StringList list;
  env_.CreateDiskObjects(list);
  // Sorting comes first because the items and roots_ are filled in this order, and UniqueRoot is
  // given only the roots already taken by earlier volumes.
  list.CustomSort(
      [](const base::StringList& l, int a, int b) { return CompareDriveItems(l[a], l[b]); });
  for (int i = 0; i < list.Count(); ++i) {
    auto* volume = static_cast<engine::TDiskObject*>(list.Objects(i));
    // An entry without a volume gets neither an item nor a root, so roots_ stays parallel to the
    // box, not to the list. With three entries and no volume in the second, the third becomes item
    // 1 and roots_[1].
    if (!volume) continue;
    base::String root = UniqueRoot(DriveRoot(*volume), roots_);
    volume->Label = DriveLabel(*volume);
    list.Put(i, root);
    direct::TVellCboxItem* item = cbbDrive->AddItem();
    item->Caption = DriveItemCaption(*volume, root);
    item->SetData(volume);
    item->ImageIndex = volume->MediaType == engine::kMediaRemovable ? 1 : 0;
    roots_.push_back(root);
    if (Supported(volume)) StartIndexThread(volume);
  }
  // The follower gets every listed volume, including those with no supported file system, which
  // have no index thread.
  std::vector<engine::TDiskObject*> volumes;
  for (int i = 0; i < cbbDrive->GetCount(); ++i)
    if (engine::TDiskObject* volume = VolumeOf(cbbDrive->GetItem(i))) volumes.push_back(volume);
  mount_follower_ = std::make_unique<engine::TMountFollower>(std::move(volumes));
  mount_follower_->Start();
  // With no volume to index, no thread will end to say the index is ready.
  if (index_threads_.empty()) {
    ShowStatus([] { return IndexedRuns(); });
  } else {
    ShowStatus(IndexingRuns);
  }
  // The entries are built by hand, without ticks, because ApplyDirList sets them from the saved
  // names. The constant true holds since each item was added with a volume.
  std::vector<TDriveEntry> entries;
  for (int i = 0; i < cbbDrive->GetCount(); ++i)
    entries.push_back({roots_[i], true, Supported(VolumeOf(cbbDrive->GetItem(i)))});
  base::StringList names;
  base::IniFile(settings_->ConfigPath()).ReadSection(u"DirList", names);
  // The names are kept after use: DirListToSave passes them on together with the box's state when
  // the settings are saved.
  saved_dir_list_.clear();
  for (int i = 0; i < names.Count(); ++i) saved_dir_list_.push_back(names[i]);
  ApplyDirList(entries, saved_dir_list_);
  for (size_t i = 0; i < entries.size(); ++i)
    cbbDrive->GetItem(static_cast<int>(i))->Checked = entries[i].Ticked;
  cbbDrive->SetImgIndex(0);
  // The ticks must be in place by now, as the box's text and the flags StartSearch reads are
  // worked out from them.
  cbbDriveChange();
  cbbDrive->SetEnabled(true);
}

// Starts a read of one volume and keeps the thread and its volume at the same position in
// index_threads_ and indexing_. Both are filled before Resume, so the end handler finds its entry
// however short the read is.
void TFrmRSMain::StartIndexThread(engine::TDiskObject* volume, bool again) {
  auto* thread = new engine::TLoadFileThread(volume, this);
  if (again) thread->SetReadAgain();
  thread->SetOnTerminate([this, volume, again](base::TThread* t) {
    // The runner is told of the end whether or not the read was complete, since a search may have
    // started while this volume was still in indexing_.
    runner_.VolumeIndexed(volume);
    // A first read that completes leaves the captions as they were; a repeated or incomplete one
    // may change what they say of the volume.
    if (again || !volume->ReadComplete()) RetranslateDriveBox();
    WorkerTerminated(t);
  });
  index_threads_.push_back(thread);
  indexing_.push_back(volume);
  thread->Resume();
}

void TFrmRSMain::WorkerTerminated(base::TThread* thread) {
  auto it = std::find(index_threads_.begin(), index_threads_.end(), thread);
  if (it == index_threads_.end()) return;
  // The position is taken from the iterator, so this erase has to come before the one that
  // invalidates it. If the second of three threads ends, element 1 leaves both vectors and the
  // remaining pairs still match.
  indexing_.erase(indexing_.begin() + (it - index_threads_.begin()));
  index_threads_.erase(it);
  // Only the last thread to end reports the index as ready, and during shutdown the status line is
  // left alone.
  if (!index_threads_.empty() || shut_down_) return;
  ShowStatus([] { return IndexedRuns(); });
  base::DebugOutput("index built");
}

std::vector<base::String> TFrmRSMain::RootsWhere(
    const std::function<bool(const engine::TDiskObject&)>& which) const {
  std::vector<base::String> roots;
  // The loop stops at the shorter of the box and roots_, and the result keeps the item order.
  for (int i = 0; i < cbbDrive->GetCount() && i < static_cast<int>(roots_.size()); ++i) {
    const engine::TDiskObject* volume = VolumeOf(cbbDrive->GetItem(i));
    if (volume && which(*volume)) roots.push_back(roots_[static_cast<size_t>(i)]);
  }
  return roots;
}

void TFrmRSMain::AppendVolumeStates(std::vector<TStatusRun>& runs) const {
  // While volumes are read, what their reads will find is not known yet.
  if (!index_threads_.empty()) return;
  // The conditions keep a gone volume out of the incomplete list and a replaced one out of the
  // gone list, so a replaced volume is not reported as merely gone.
  AppendVolumeRuns(
      runs, RootsWhere([](const engine::TDiskObject& v) { return !v.ReadComplete() && !v.Gone(); }),
      RootsWhere([](const engine::TDiskObject& v) { return v.Gone() && !v.Replaced(); }),
      RootsWhere([](const engine::TDiskObject& v) { return v.Replaced(); }));
  for (int i = 0; i < cbbDrive->GetCount() && i < static_cast<int>(roots_.size()); ++i) {
    const engine::TDiskObject* volume = VolumeOf(cbbDrive->GetItem(i));
    // A count of zero adds nothing. With 3 unwatched folders, the volume's root and the 3 go into
    // one run.
    if (size_t unwatched = volume && !volume->Gone() ? volume->UnwatchedFolders() : 0)
      AppendFollowedInPartRun(runs, roots_[static_cast<size_t>(i)], unwatched);
  }
}

void TFrmRSMain::NoteVolumesGone() {
  for (int i = 0; i < cbbDrive->GetCount(); ++i) {
    engine::TDiskObject* volume = VolumeOf(cbbDrive->GetItem(i));
    // A volume being read holds its lock for the read: it is looked at by the next search.
    if (volume && std::find(indexing_.begin(), indexing_.end(), volume) == indexing_.end())
      volume->CheckGone();
  }
}

void TFrmRSMain::CheckVolumeIdentities() {
  // Without a helper, a served volume cannot be opened to be looked at.
  if (identity_check_ || shut_down_ || helper_ended_ || helper_ask_) return;
  std::vector<engine::TDiskObject*> unmounted;
  for (int i = 0; i < cbbDrive->GetCount(); ++i) {
    engine::TDiskObject* volume = VolumeOf(cbbDrive->GetItem(i));
    // An empty DrivePath is what marks a volume as not mounted here. Volumes being read are left
    // out, as in NoteVolumesGone.
    if (Supported(volume) && volume->DrivePath.empty() && !volume->Gone() &&
        std::find(indexing_.begin(), indexing_.end(), volume) == indexing_.end())
      unmounted.push_back(volume);
  }
  if (unmounted.empty()) return;
  identity_check_ = new engine::TIdentityCheckThread(std::move(unmounted));
  identity_check_->SetOnTerminate([this](base::TThread* thread) {
    // The pointer is cleared before anything else, even during shutdown, so it never outlives the
    // thread's run and a later search can start a new check.
    identity_check_ = nullptr;
    if (!shut_down_)
      ApplyIdentityFindings(static_cast<engine::TIdentityCheckThread*>(thread)->Found());
  });
  identity_check_->Resume();
}

void TFrmRSMain::ApplyIdentityFindings(
    const std::vector<engine::TIdentityCheckThread::Finding>& found) {
  bool replaced = false;
  for (const auto& [volume, identity] : found) {
    // Any finding other than kChanged is handled as a replacement, so the list must hold only
    // volumes whose identity no longer matches what was read.
    if (identity == engine::TDiskObject::TIdentity::kChanged) {
      volume->MarkChanged();
    } else {
      volume->DropReplaced();
      replaced = true;
    }
  }
  // This comes after the marking above, because it picks volumes by NeedsReadingAgain. The search
  // that began the check does not wait for it.
  ReadVolumesAgain();
  if (replaced) {
    RetranslateDriveBox();
    if (status_runs_) ShowStatus(status_runs_);
  }
}

void TFrmRSMain::ReadVolumesAgain() {
  bool started = false;
  for (int i = 0; i < cbbDrive->GetCount(); ++i) {
    engine::TDiskObject* volume = VolumeOf(cbbDrive->GetItem(i));
    // A volume already in indexing_ is passed over, so no volume has two index threads at once.
    if (!Supported(volume) || !volume->NeedsReadingAgain() ||
        std::find(indexing_.begin(), indexing_.end(), volume) != indexing_.end())
      continue;
    StartIndexThread(volume, true);
    started = true;
  }
  // The indexing text is shown only if a thread was started, since it is the end of the last
  // thread that replaces it.
  if (started) ShowStatus(IndexingRuns);
}

void TFrmRSMain::cbbDriveItemCheck(direct::TVellCboxItem* item) {
  std::vector<TDriveEntry> entries = DriveEntries(*cbbDrive, roots_);
  const size_t index = ItemIndex(*cbbDrive, item);
  // The item already carries its new tick when this runs, so a refusal takes the tick back. The
  // box's text then still fits and is not worked out again.
  if (index < entries.size() && !MayTick(entries[index], item->Checked)) {
    item->Checked = false;
    return;
  }
  cbbDriveChange();
}

void TFrmRSMain::cbbDriveItemClick(direct::TVellCboxItem* item) {
  std::vector<TDriveEntry> entries = DriveEntries(*cbbDrive, roots_);
  const size_t index = ItemIndex(*cbbDrive, item);
  // The rule works on a copy of the box's state, and only the clicked item's tick is written back
  // from it.
  KeepOneTicked(entries, index);
  if (index < entries.size()) item->Checked = entries[index].Ticked;
}

// The captions of the volumes that cannot be searched, and the box's text, in the language.
void TFrmRSMain::RetranslateDriveBox() {
  for (int i = 0; i < cbbDrive->GetCount() && i < static_cast<int>(roots_.size()); ++i) {
    direct::TVellCboxItem* item = cbbDrive->GetItem(i);
    if (engine::TDiskObject* volume = VolumeOf(item)) {
      volume->Label = DriveLabel(*volume);
      item->Caption = DriveItemCaption(*volume, roots_[static_cast<size_t>(i)]);
    }
  }
  cbbDriveChange();
}

// Works out the box's text and the two values StartSearch uses to refuse a search, all from the
// current ticks. Code that changes ticks or volume states has to come through here, or a search
// may be judged by old values.
void TFrmRSMain::cbbDriveChange() {
  TDriveBoxText text = DriveBoxText(DriveEntries(*cbbDrive, roots_));
  no_volume_ticked_ = text.NoVolumeTicked;
  // Emptied as soon as some volume is readable, so that StartSearch falls back to the general
  // message about ticking a volume.
  no_readable_text_ = text.NoReadableVolume ? text.Text : base::String();
  cbbDrive->SetText(text.Text);
}

std::vector<engine::TDiskObject*> TFrmRSMain::TickedVolumes() const {
  std::vector<engine::TDiskObject*> volumes;
  for (int i = 0; i < cbbDrive->GetCount(); ++i) {
    direct::TVellCboxItem* item = cbbDrive->GetItem(i);
    if (item->Checked && VolumeOf(item)) volumes.push_back(VolumeOf(item));
  }
  return volumes;
}

std::vector<base::String> TFrmRSMain::DirListToSave() const {
  // The namespace is needed: the bare name would find this member function, which takes no
  // arguments.
  return app::DirListToSave(DriveEntries(*cbbDrive, roots_), saved_dir_list_);
}

// The keyword box.

void TFrmRSMain::FillKeywordPresets() {
  if (!cbbkeyword) return;
  cbbkeyword->ClearItems();
  // The items must keep the order of KeywordPresets, as cbbkeywordChange looks a preset's patterns
  // up by the box's index.
  for (const TKeywordPreset& preset : KeywordPresets()) {
    auto item = std::make_unique<direct::TVellCboxItem>();
    item->Caption = PresetCaption(preset);
    item->ImageIndex = preset.ImageIndex;
    // The item is owned by the pointer while it is filled in, and release hands it to the box.
    cbbkeyword->AppendItem(item.release());
  }
}

void TFrmRSMain::ShowPlaceholder() {
  // The placeholder is ordinary text in the box, told apart by its colour, so colour and text are
  // set together.
  cbbkeyword->FontColorNormal = cbbkeyword->FontColorOver = kGrey;
  cbbkeyword->SetText(KeywordPlaceholder());
  cbbkeyword->SetExtraBtn(false);
}

void TFrmRSMain::SetKeywordPlaceholder(const base::String& text) {
  // A language change replaces the text only while the placeholder is showing; keywords the user
  // entered stay.
  if (cbbkeyword->FontColorNormal == kGrey) cbbkeyword->SetText(text);
}

void TFrmRSMain::cbbkeywordChange() {
  // An index that has no patterns leaves the text untouched.
  if (auto patterns = PresetPatterns(cbbkeyword->GetIndex())) cbbkeyword->SetText(*patterns);
}

void TFrmRSMain::cbbkeywordItemClick(direct::TVellCboxItem* item) {
  // Leaving grey marks the text as a real keyword. Otherwise the next focus would clear the preset
  // just picked.
  cbbkeyword->FontColorNormal = cbbkeyword->FontColorOver = 0;
  cbbkeyword->SetExtraBtn(true);
  cbbkeyword->SetText(item->Caption);
  cbbkeyword->CloseUp();
}

void TFrmRSMain::cbbkeywordKeyPress(char16_t key) {
  // Return (13) starts the search. Any other key drops the selected preset, because the edited
  // text need no longer match it.
  if (key == 13)
    StartSearch();
  else
    cbbkeyword->SetIndex(-1);
}

void TFrmRSMain::cbbkeywordEditkeyUp() {
  // The extra button, which clears the box, is offered only while there is text. Testing its state
  // first avoids setting it again at each key.
  if (cbbkeyword->Text().empty()) {
    cbbkeyword->CloseUp();
    cbbkeyword->SetExtraBtn(false);
  } else if (!cbbkeyword->ExtraBtn()) {
    cbbkeyword->SetExtraBtn(true);
  }
}

void TFrmRSMain::cbbkeywordExtraBtnClick() {
  cbbkeyword->SetText(u"");
  // The focus leaves the box before the placeholder goes in, since typing in a box that still had
  // the focus would add to the placeholder. If the list cannot take the focus, the placeholder is
  // shown all the same.
  if (lstFile->CanFocus()) lstFile->SetFocus();
  ShowPlaceholder();
}

void TFrmRSMain::cbbkeywordGetFocus() {
  // Only the placeholder is cleared on entry; text in another colour is kept for editing.
  if (cbbkeyword->FontColorNormal != kGrey) return;
  cbbkeyword->FontColorNormal = cbbkeyword->FontColorOver = 0;
  cbbkeyword->SetText(u"");
  cbbkeyword->SetExtraBtn(false);
}

void TFrmRSMain::cbbkeywordLostFocus() {
  if (cbbkeyword->Text().empty()) ShowPlaceholder();
}

// Searching.

void TFrmRSMain::HelperEnded() {
  // Nothing is asked for here: the flag makes the next StartSearch do it. The status line is drawn
  // again only if it already has runs.
  helper_ended_ = true;
  env_.VolumeNote = ReadLangString(u"Message", u"HelperEnded", kHelperEndedText);
  base::DebugOutput(base::ToUtf8(env_.VolumeNote));
  if (status_runs_) ShowStatus(status_runs_);
}

void TFrmRSMain::AskForHelperAgain() {
  if (!helper_ended_ || !env_.AskForHelperAgain || helper_ask_ || shut_down_) return;
  // Cleared before the thread starts, so an end reported from now on is noticed. If the ask fails,
  // its note stays on the status line and the flag stays false, so later searches do not ask again
  // until HelperEnded runs once more.
  helper_ended_ = false;
  env_.VolumeNote =
      ReadLangString(u"Message", u"HelperAsking", u"Asking for the volume helper again...");
  helper_ask_ = new THelperAskThread(env_.AskForHelperAgain);
  helper_ask_->SetOnTerminate([this](base::TThread* thread) {
    helper_ask_ = nullptr;
    if (shut_down_) return;
    env_.VolumeNote = static_cast<THelperAskThread*>(thread)->Note();
    // Back: what the ended helper served is read, and followed, again.
    if (env_.VolumeNote.empty()) ReadVolumesAgain();
    if (status_runs_) ShowStatus(status_runs_);
  });
  helper_ask_->Resume();
  if (status_runs_) ShowStatus(status_runs_);
}

void TFrmRSMain::StartSearch() {
  // The order matters: a running ask holds back the identity check, and volumes found gone are
  // left out of it. All three steps come before the refusals, so even a refused search brings the
  // volumes' states up to date.
  AskForHelperAgain();
  NoteVolumesGone();
  CheckVolumeIdentities();
  if (no_volume_ticked_) {
    ShowMessage(!no_readable_text_.empty() ? no_readable_text_
                                           : RefusalText(TSearchRefusal::kNoVolumeTicked));
    return;
  }
  cbbkeyword->CloseUp();
  std::vector<engine::TDiskObject*> volumes = TickedVolumes();
  TSearchRefusal refusal =
      CheckSearch(false, cbbkeyword->Text(), KeywordPlaceholder(), volumes.size());
  if (refusal != TSearchRefusal::kNone) {
    ShowMessage(RefusalText(refusal));
    return;
  }
  base::StringList patterns;
  SplitKeywords(cbbkeyword->Text(), patterns);
  lstFile->Clear();
  lstFile->Invalidate();
  // No row is left, and the earlier searches' batches are dropped unread as this one starts:
  // nothing reads the indexes that rescans replaced. Before the start, as this search's threads
  // may read an index that a rescan replaces meanwhile.
  for (int i = 0; i < cbbDrive->GetCount(); ++i)
    if (engine::TDiskObject* volume = VolumeOf(cbbDrive->GetItem(i))) volume->DropRetired();
  tmr1->SetEnabled(true);
  // The volumes still being read are handed over as they stand now; StartIndexThread's end handler
  // reports each one to the runner later.
  runner_.Start(patterns, volumes, indexing_);
}

void TFrmRSMain::SearchFinished() {
  // The timer stops before the image is reset, as another tick would put an animation frame back
  // on the button.
  tmr1->SetEnabled(false);
  btnsearch->SetImgindex(-1);
  ShowRowCount();
  btnsearch->Onclick = [this](classlib::TObject*) { StartSearch(); };
  btnsearch->SetCaption(ReadLangString(u"Message", u"Search", u"Search"));
  // From here on lstFileDrawBackGround may write the no-result text, which the repaint requested
  // below shows if the list is empty.
  search_finished_ = true;
  lstFile->Invalidate();
  ReportSearch();
  // The heap gives its free memory back in a turn of its own.
  base::Dispatcher::Main().Post([] { TrimWorkingSet(); });
}

void TFrmRSMain::tmr1Timer() {
  btnsearch->SetImgindex(NextAnimationFrame(btnsearch->Imgindex()));
}

// Writes the finished search to the debug output: the count and, for a short list, the rows.
void TFrmRSMain::ReportSearch() const {
  constexpr int kListed = 100;
  int count = lstFile->GetCount();
  base::DebugOutput("search finished: " + std::to_string(count) + " found");
  // The limit is all or nothing: 100 rows are all written, while 101 give just the count.
  for (int i = 0; i < count && count <= kListed; ++i) {
    const engine::TFileInfo* r = RecordOf(*lstFile->GetItem(i));
    if (r) base::DebugOutput(u"  found: " + r->Path.Str() + u"\t" + r->Name.Str());
  }
}

// The result list.

void TFrmRSMain::lstFileHeadClickEvent(direct::TVellLbHeadItem* head, int index) {
  if (head) SortForHeaderClick(*lstFile, *head, index);
}

void TFrmRSMain::lstFileDrawBackGround(classlib::TCanvas& canvas, const classlib::TRect& rect,
                                       bool& default_draw) {
  // The language's font is set before the early return, so the canvas has it when the list holds
  // rows too.
  canvas.font().face = GetLangFontName();
  canvas.font().SetPoints(GetLangFontSize());
  // Before the first search has finished, an empty list says nothing about results.
  if (lstFile->GetCount() > 0 || !search_finished_) return;
  base::String text = NoResultText();
  canvas.font().SetPoints(GetLangFontSize() + 1);
  canvas.font().color = 0;
  canvas.brush().style = gdi::BrushStyle::kClear;  // the text alone, on the list's ground
  int width = canvas.TextWidth(text);
  // Centred across, and 4 pixels below the middle: for a list 400 wide and 300 high at 0,0, a text
  // 100 wide is drawn at 150,154.
  canvas.TextOut(rect.left + (rect.Width() - width) / 2, rect.top + rect.Height() / 2 + 4, text);
  default_draw = false;
}

// Links and the online services.

void TFrmRSMain::OpenLink(const base::String& url) {
  TellActionFault(*this, OpenURL(Handle(), url, TellLater(*this)));
}

void TFrmRSMain::CheckForUpdate(bool manual) {
  if (update_running_ || !env_.Services) return;
  // Stays set until UpdateChecked is done, message boxes included, so a second check asked for
  // meanwhile is ignored.
  update_running_ = true;
  manual_check_ = manual;
  env_.Services->CheckUpdate(BuildNumber(version_),
                             services::UpdateServerUrl(services::kUpdateInfoPath),
                             [this](const TUpdateOffer& offer) { UpdateChecked(offer); });
}

void TFrmRSMain::UpdateChecked(const TUpdateOffer& offer) {
  // An automatic check also fetches the news, and does so before the question below can hold this
  // method up.
  if (!manual_check_ && settings_->GetNews) FetchNews();
  // Only a higher build is offered: with build 10 running, 11 brings the question and 10 does not.
  if (BuildNumber(version_) < offer.Build) {
    int answer =
        wmsg1->Execute(ReadLangString(u"Translation", u"Confirm", u"Confirmation"),
                       ReadLangString(u"Message", u"NewVer",
                                      u"A new version is available! Do you want upgrade it now?"),
                       skin::TMessageKind::mtConfirmation,
                       {skin::TMessageButton::mbYes, skin::TMessageButton::mbNo});
    // The address comes with the offer, so it is opened only if it passes as a web address.
    if (answer == 6 && services::IsWebAddress(offer.DownloadUrl)) OpenLink(offer.DownloadUrl);
  } else if (manual_check_ && offer.Failed) {
    ShowMessage(ReadLangString(u"Message", u"UpdateCheckFailed",
                               u"The update check failed. Please check the network connection."));
  } else if (manual_check_) {
    ShowMessage(ReadLangString(u"Message", u"NoNewVer", u"No effective update found."));
  }
  manual_check_ = false;
  update_running_ = false;
}

void TFrmRSMain::FetchNews() {
  if (news_started_ || !settings_->GetNews || !env_.Services) return;
  // Set before the request, so that only one fetch is under way at a time.
  news_started_ = true;
  env_.Services->FetchNews(services::UpdateServerUrl(services::kNewsInfoPath),
                           [this](const TNewsOffer& news) { NewsReceived(news); });
}

void TFrmRSMain::NewsReceived(const TNewsOffer& news) {
  // Returning here leaves news_started_ set, so no further fetch is started; it is cleared only
  // after news has been shown.
  if (!NewsWanted(news, settings_->MsgID) || !env_.CreateWebView) return;
  ShowNewsWindow(news);
  news_started_ = false;
}

void TFrmRSMain::ShowNewsWindow(const TNewsOffer& news) {
  // The window and its browser are made once and reused for later news. CreateWebView must be set,
  // as calling an empty function throws; NewsReceived has tested it.
  if (!news_window_) news_window_ = new Tfrmnew(this, env_.CreateWebView());
  const TNewsPlacement place =
      PlaceNewsWindow(win::GetWorkArea(), news_window_->Width(), news_window_->Height(),
                      news.FormWidth, news.FormHeight);
  // The page size, the window's bounds and the address are all in place before StartNews is
  // called.
  news_window_->PageWidth = place.PageWidth;
  news_window_->PageHeight = place.PageHeight;
  news_window_->VellForm1->SetFormSize(place.Width, place.Height);
  news_window_->SetBounds(place.Left, place.Top, place.Width, place.Height);
  news_window_->Url = news.Url;
  news_window_->StartNews();
  // Remembered once the news is shown, so that NewsWanted can compare later news with it.
  settings_->MsgID = news.MsgID;
}

}  // namespace vt::app
