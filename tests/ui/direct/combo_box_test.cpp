#include "ui/direct/combo_box.h"

#include <gtest/gtest.h>

#include "classlib/bitmap.h"
#include "classlib/form_loader.h"
#include "list_box_fixture.h"
#include "platform/win/window.h"
#include "ui/direct/direct_classes.h"
#include "ui/direct/direct_edit.h"
#include "ui/direct/scroll_bar_control.h"

namespace vt::direct::test {
namespace {

// A combo box of 150 x 24 at (20, 40) of the direct form. Box frames are 24 high, the
// drop-down button 16 x 16, the extra button 12 x 12, rows 20 high (so 22 a row), check boxes
// 10 x 10, the drop-down frame the nine-region frame of the fixture.
class ComboTest : public DirectTest {
 protected:
  static constexpr int kLeft = 20, kTop = 40;

  void SetUp() override {
    DirectTest::SetUp();
    host_->SetBounds(100, 100, 300, 200);
    box_ = new TVellDirectCombobox(host_);
    box_->SetBounds(kLeft, kTop, 150, 25);
    box_->SetParent(form_);
    box_->SetImgBox(Strip(4, 20, 24, 30).get());
    box_->Boxsplit()->SetLeft(4), box_->Boxsplit()->SetRight(16);
    box_->SetImgBtn(Strip(4, 16, 16, 40).get());
    box_->SetImgExtraBtn(Strip(4, 12, 12, 45).get());
    box_->SetImgitem(Strip(2, 8, 20, 100).get());
    box_->SetItemStateCount(2);
    box_->SetImgCheck(Strip(4, 10, 10, 90).get());
    box_->SetImgForm(FramePng().get());
    box_->Formsplit()->SetLeft(8), box_->Formsplit()->SetTop(8);
    box_->Formsplit()->SetRight(16), box_->Formsplit()->SetBottom(16);
    box_->SetImgEditInput(Solid(2, 14, {0, 0, 0, 255}).get());
    box_->SetVerScrollRes(BarSkin(host_));
    box_->OnItemClick = [this](classlib::TObject* sender, TVellCboxItem* item) {
      Log("item " + Name(item) + (sender == box_ ? "" : " ?") + " text " +
          base::ToUtf8(box_->Text()));
    };
    box_->OnChange = [this](classlib::TObject* sender) {
      Log("change " + Name(dynamic_cast<TVellCboxItem*>(sender)));
    };
    box_->OnItemCheck = [this](classlib::TObject*, TVellCboxItem* item) {
      Log("check " + Name(item) + (item->Checked ? " on" : " off"));
    };
  }
  // A fresh window system and box for the next case of a table.
  void Restart() {
    TearDown();
    log_.clear();
    SetUp();
  }
  void Start(int count) {
    for (int i = 0; i < count; ++i) box_->AddItem()->Caption = base::IntToStr(i);
    box_->Loaded();
    Show();
  }

  std::string Name(const TVellCboxItem* item) {
    return item ? base::ToUtf8(item->Caption) : "none";
  }
  void Log(const std::string& s) { log_.push_back(s); }

  // The pointer at a point of the box, of the drop-down window.
  void MoveInBox(int x, int y) { MoveTo(kLeft + x, kTop + y); }
  void ClickBox(int x, int y) {
    MoveInBox(x, y);
    hb_->Press();
    hb_->Release();
  }
  void ClickButton() {
    const TRect b = box_->BtnRect();
    ClickBox(b.left + 4, b.top + 4);
  }
  TVellListForm* Drop() { return box_->DropDownWindow(); }
  void MoveInDrop(int x, int y) { hb_->MoveMouse(Drop()->Left() + x, Drop()->Top() + y); }
  // The middle of laid-out row k.
  void MoveToRow(int k, int dx = 30) {
    const TRect r = box_->List().Rows().at(static_cast<size_t>(k))->ItemRect;
    MoveInDrop(r.left + dx, r.top + 10);
  }
  void ClickRow(int k, int dx = 30) {
    MoveToRow(k, dx);
    hb_->Press();
    hb_->Release();
  }

  TVellDirectCombobox* box_ = nullptr;
  std::vector<std::string> log_;
};

// Choosing a row whose handler frees the window: the box closes its drop-down on a whole
// window, which goes afterwards.
TEST_F(ComboTest, AnItemClickThatFreesTheWindowFreesItOnceTheChoiceHasEnded) {
  Start(3);
  bool gone = false;
  host_->OnDestroy = [&](classlib::TObject*) { gone = true; };
  box_->OnItemClick = [&](classlib::TObject*, TVellCboxItem*) { host_->Free(); };
  ClickButton();
  ClickRow(1);
  EXPECT_FALSE(gone);
  Settle();
  EXPECT_TRUE(gone);
}

TEST_F(ComboTest, SetIndexSelectsCopiesTheCaptionAndAnnouncesTheItem) {
  struct Case {
    int first;  // selected before
    int index;
    int selected;
    const char* text;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {-1, 1, 1, "1", {"change 1"}},
      {2, 2, 2, "2", {"change 2"}},  // the same index announces again
      {2, -1, -1, "2", {}},          // none: no event, the text stays
      {2, 3, 2, "2", {}},            // past the end: nothing
      {2, -2, 2, "2", {}},           // below -1: nothing
  };
  Start(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    box_->SetIndex(-1);
    box_->SetText(u"2");
    if (c.first >= 0) box_->SetIndex(c.first);
    log_.clear();
    box_->SetIndex(c.index);
    EXPECT_EQ(box_->GetIndex(), c.selected);
    EXPECT_EQ(base::ToUtf8(box_->Text()), c.text);
    EXPECT_EQ(log_, c.log);
  }
}

TEST_F(ComboTest, ThirtyItemsInTwentyFourRowsScrollToTheLastOneAndTheShadowRowIsNeverHit) {
  box_->SetShowitemCount(24);
  Start(30);
  ClickButton();
  ASSERT_TRUE(box_->DroppedDown());
  EXPECT_EQ(Drop()->Height(), 24 * 22 + 2 * 2 + 2);
  EXPECT_EQ(Drop()->Width(), 150);
  TVellDirectScrollBar* bar = box_->ScrollBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->Max(), 29);
  EXPECT_EQ(bar->PageSize(), 24);
  EXPECT_EQ(box_->List().Rows().size(), 25u);  // the last one lies in the margin
  EXPECT_EQ(box_->List().HittableRows(), 24);
  // Rows stop left of the bar.
  EXPECT_EQ(box_->GetItem(0)->ItemRect.right, 150 - 2 - (bar->Width() + 2 + 1));

  // The extra row lies partly inside the window: the pointer there makes nothing hot.
  const TRect extra = box_->List().Rows().back()->ItemRect;
  ASSERT_LT(extra.top, Drop()->Height());
  MoveInDrop(30, extra.top);
  EXPECT_EQ(box_->HotItem(), nullptr);
  MoveToRow(23);
  EXPECT_EQ(Name(box_->HotItem()), "23");

  // The bottom button steps a line at a time and stops where the last item is the last row.
  const int bottom_button_y = bar->Top() + bar->Height() - 4;
  for (int i = 0; i < 10; ++i) {
    MoveInDrop(bar->Left() + 4, bottom_button_y);
    hb_->Press();
    hb_->Release();
  }
  EXPECT_EQ(Name(box_->TopItem()), "6");
  EXPECT_EQ(Name(box_->List().Rows().at(23)), "29");
  EXPECT_EQ(box_->List().HittableRows(), 24);
  EXPECT_TRUE(box_->DroppedDown());  // presses on the bar keep it open
  EXPECT_TRUE(box_->Focused());      // and the bar never took the focus
}

TEST_F(ComboTest, TheDropDownOpensBelowOrAboveByTheWorkArea) {
  struct Case {
    int host_top;
    bool above;
  };
  // The work area ends at 1040; five rows make a drop-down of 5 * 22 + 6 = 116 pixels.
  bool first = true;
  for (const Case c : {Case{100, false}, Case{860, false}, Case{861, true}, Case{1000, true}}) {
    SCOPED_TRACE(c.host_top);
    if (!first) Restart();
    first = false;
    host_->SetTop(c.host_top);
    Start(5);
    box_->DropDown();
    const int box_bottom = c.host_top + kTop + box_->Height();
    EXPECT_EQ(Drop()->Height(), 116);  // five rows and no scroll bar
    EXPECT_EQ(box_->ScrollBar(), nullptr);
    EXPECT_EQ(box_->List().HittableRows(), 5);
    EXPECT_EQ(Drop()->Left(), 100 + kLeft);
    EXPECT_EQ(Drop()->Top(), c.above ? box_bottom - 116 - box_->Height() : box_bottom);
  }
}

// A caption wider than the box widens the drop-down until it shows whole; near the work area's
// right edge the drop-down ends there.
TEST_F(ComboTest, ALongCaptionWidensTheDropDownWithinTheWorkArea) {
  const base::String caption = u"Backup volume of the whole office(/media/backup-of-the-office/)";
  const win::RECT work = win::GetWorkArea();
  for (int host_left : {100, static_cast<int>(work.right) - 200}) {
    SCOPED_TRACE(host_left);
    Restart();
    host_->SetLeft(host_left);
    box_->AddItem()->Caption = u"short";
    box_->AddItem()->Caption = caption;
    box_->Loaded();
    Show();
    box_->DropDown();
    classlib::TBitmap scratch;
    scratch.Canvas().font() = box_->Font()->Gdi();
    const TRect row = box_->List().Rows().at(1)->ItemRect;
    EXPECT_LE(box_->BtnOffSet() + 6 + scratch.Canvas().TextWidth(caption), row.right - 2)
        << "the caption is drawn whole";
    EXPECT_GT(Drop()->Width(), box_->Width());
    EXPECT_EQ(Drop()->Left(), std::min<int>(host_left + kLeft, work.right - Drop()->Width()));
  }
}

TEST_F(ComboTest, TheDropDownNeverTakesTheActivationOrTheFocus) {
  Start(5);
  ClickButton();
  ASSERT_TRUE(box_->DroppedDown());
  EXPECT_EQ(win::GetActiveWindow(), host_->Handle());
  EXPECT_EQ(win::GetFocus(), box_->Handle());
  ClickRow(2);
  EXPECT_EQ(win::GetActiveWindow(), host_->Handle());
  EXPECT_EQ(win::GetFocus(), box_->Handle());
  const auto* native = hb_->Native(Drop()->Handle());
  ASSERT_NE(native, nullptr);
  EXPECT_GT(native->presents, 0);
  EXPECT_TRUE(native->per_pixel);
}

TEST_F(ComboTest, TheDropDownShowsItsFrameTheHighlightsAndTheCheckBoxes) {
  box_->SetShowCheckBox(true);
  Start(4);
  box_->GetItem(3)->Checked = true;
  box_->SetIndex(1);
  ClickButton();
  MoveToRow(2, 60);
  const TBitmap& b = box_->DropDownBitmap();
  ASSERT_EQ(b.Width(), 150);
  ASSERT_EQ(b.Height(), 4 * 22 + 6);
  const auto colour = [&](TRect r, int dx, int dy) { return At(b, r.left + dx, r.top + dy); };
  EXPECT_EQ(At(b, 1, 1).b, RegionColour(0, 0).b);               // the frame's corner
  EXPECT_EQ(colour(box_->GetItem(0)->ItemRect, 40, 5).a, 255);  // the body under no highlight
  EXPECT_EQ(colour(box_->GetItem(1)->ItemRect, 40, 5).r, 11);   // selected: frame 1
  EXPECT_EQ(colour(box_->GetItem(2)->ItemRect, 40, 5).r, 10);   // hot: frame 0
  EXPECT_EQ(colour(box_->GetItem(0)->CheckRect, 5, 5).r, 10);   // unchecked
  EXPECT_EQ(colour(box_->GetItem(3)->CheckRect, 5, 5).r, 11);   // checked
  // A handler that takes the tick back shows at once, on the hot check box.
  box_->OnItemCheck = [](classlib::TObject*, TVellCboxItem* item) { item->Checked = false; };
  const TRect check = box_->GetItem(2)->CheckRect;
  MoveInDrop(check.left + 3, check.top + 3);
  hb_->Press();
  hb_->Release();
  EXPECT_FALSE(box_->GetItem(2)->Checked);
  EXPECT_EQ(colour(check, 5, 5).r, 12);  // unchecked hot
}

TEST_F(ComboTest, AReleaseOnAnotherRowChoosesTheRowUnderThePointer) {
  Start(5);
  ClickButton();
  MoveToRow(1);
  hb_->Press();
  EXPECT_EQ(Name(box_->PressedItem()), "1");
  MoveToRow(3);
  hb_->Release();
  EXPECT_EQ(box_->GetIndex(), 3);
  EXPECT_EQ(base::ToUtf8(box_->Text()), "3");
  EXPECT_FALSE(box_->DroppedDown());
  EXPECT_EQ(box_->PressedItem(), nullptr);
}

TEST_F(ComboTest, AReleaseOutsideEveryRowChoosesNothing) {
  Start(5);
  ClickButton();
  MoveToRow(1);
  hb_->Press();
  MoveInDrop(-20, 10);
  hb_->Release();
  EXPECT_EQ(box_->GetIndex(), -1);
  EXPECT_EQ(box_->PressedItem(), nullptr);
  EXPECT_TRUE(box_->DroppedDown());
}

TEST_F(ComboTest, ACheckBoxTogglesOnlyWhenReleasedOnItAndTheNextRowClickChoosesNormally) {
  box_->SetShowCheckBox(true);
  Start(5);
  ClickButton();
  const TRect check = box_->GetItem(1)->CheckRect;
  ASSERT_NE(check, kNoRect);
  EXPECT_EQ(check.left, 6);
  EXPECT_EQ(check.Width(), 10);
  // Pressed on the check box, released on the row's text: nothing.
  MoveInDrop(check.left + 4, check.top + 4);
  EXPECT_EQ(Name(box_->HotCheckItem()), "1");
  hb_->Press();
  EXPECT_EQ(Name(box_->PressedCheckItem()), "1");
  MoveToRow(1, 60);
  hb_->Release();
  EXPECT_FALSE(box_->GetItem(1)->Checked);
  EXPECT_EQ(box_->PressedCheckItem(), nullptr);
  EXPECT_TRUE(log_.empty());
  // Pressed and released on it: toggled before the handler hears.
  MoveInDrop(check.left + 4, check.top + 4);
  hb_->Press();
  hb_->Release();
  EXPECT_EQ(log_, (std::vector<std::string>{"check 1 on"}));
  EXPECT_TRUE(box_->DroppedDown());
  // The next click on a row's text chooses it.
  log_.clear();
  ClickRow(2, 60);
  EXPECT_EQ(box_->GetIndex(), 2);
  EXPECT_EQ(log_, (std::vector<std::string>{"item 2 text 2", "change 2"}));
}

TEST_F(ComboTest, ChoosingFiresItemClickThenChangeThenTheItemsClickThenCloses) {
  Start(5);
  box_->GetItem(2)->OnClick = [this](classlib::TObject* sender) {
    Log("click " + Name(dynamic_cast<TVellCboxItem*>(sender)) +
        (box_->DroppedDown() ? " open" : " closed"));
  };
  for (int round = 0; round < 2; ++round) {  // the second time it is already selected
    SCOPED_TRACE(round);
    log_.clear();
    ClickButton();
    ClickRow(2);
    EXPECT_EQ(log_, (std::vector<std::string>{"item 2 text 2", "change 2", "click 2 open"}));
    EXPECT_FALSE(box_->DroppedDown());
    EXPECT_EQ(box_->GetIndex(), 2);
  }
}

// The keyword box's handlers: the item click shows the caption and closes up, the change puts
// the preset's pattern in its place; the box and its edit end with the pattern.
TEST_F(ComboTest, APresetsPatternReplacesItsCaptionInTheBoxAndTheEdit) {
  box_->SetCanInput(true);
  Start(3);
  box_->OnItemClick = [this](classlib::TObject*, TVellCboxItem* item) {
    box_->SetExtraBtn(true);
    box_->SetText(item->Caption);
    box_->CloseUp();
  };
  box_->OnChange = [this](classlib::TObject*) {
    if (box_->GetIndex() == 1) box_->SetText(u"*.mp3|*.ogg");
  };
  ClickBox(30, 12);  // typing starts
  ASSERT_TRUE(box_->Edit()->Focused());
  hb_->Type(u"x");
  ClickButton();
  ClickRow(1);
  EXPECT_EQ(base::ToUtf8(box_->Text()), "*.mp3|*.ogg");
  EXPECT_EQ(base::ToUtf8(box_->Edit()->Text()), "*.mp3|*.ogg");
  EXPECT_TRUE(box_->ExtraBtn());
  EXPECT_FALSE(box_->DroppedDown());
}

// The drive box's handlers: a volume in each item's Data, the text built from the ticked ones.
TEST_F(ComboTest, TheDriveBoxKeepsItsDataAndBuildsItsTextFromTheTickedItems) {
  box_->SetShowCheckBox(true);
  Start(0);
  int volumes[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    TVellCboxItem* item = box_->AddItem();
    item->Caption = base::FromUtf8(std::string(1, static_cast<char>('C' + i)) + ":");
    item->SetData(&volumes[i]);
  }
  const auto rebuild = [this] {
    base::String text;
    for (int i = 0; i < box_->GetCount(); ++i)
      if (box_->GetItem(i)->Checked) text += box_->GetItem(i)->Caption;
    box_->SetText(text);
  };
  box_->OnItemClick = [this](classlib::TObject*, TVellCboxItem* item) {
    bool any = false;
    for (int i = 0; i < box_->GetCount(); ++i) any = any || box_->GetItem(i)->Checked;
    if (!any) item->Checked = true;
  };
  box_->OnChange = [&](classlib::TObject*) { rebuild(); };
  box_->OnItemCheck = [&](classlib::TObject*, TVellCboxItem*) { rebuild(); };
  ClickButton();
  ClickRow(1);  // nothing ticked: the clicked one is
  EXPECT_EQ(base::ToUtf8(box_->Text()), "D:");
  ClickButton();
  const TRect check = box_->GetItem(2)->CheckRect;
  MoveInDrop(check.left + 3, check.top + 3);
  hb_->Press();
  hb_->Release();
  EXPECT_EQ(base::ToUtf8(box_->Text()), "D:E:");
  EXPECT_TRUE(box_->DroppedDown());
  EXPECT_EQ(box_->GetItem(2)->Data(), &volumes[2]);
}

TEST_F(ComboTest, AHandlerThatClearsTheItemsEndsTheRound) {
  Start(5);
  box_->OnItemClick = [this](classlib::TObject*, TVellCboxItem*) {
    Log("item");
    box_->ClearItems();
  };
  ClickButton();
  ClickRow(1);
  EXPECT_EQ(log_, (std::vector<std::string>{"item"}));
  EXPECT_EQ(box_->GetCount(), 0);
  EXPECT_FALSE(box_->DroppedDown());
}

TEST_F(ComboTest, AClickOnTheTextTogglesAPlainBoxAndEditsAnEditableOne) {
  struct Case {
    bool can_input;
    bool on_button;
    bool dropped;
    bool editing;
  };
  const Case cases[] = {
      {false, false, true, false},
      {false, true, true, false},
      {true, false, false, true},
      {true, true, true, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.can_input << c.on_button);
    if (!first) Restart();
    first = false;
    box_->SetCanInput(c.can_input);
    Start(3);
    box_->SetIndex(1);
    if (c.on_button)
      ClickButton();
    else
      ClickBox(30, 12);
    EXPECT_EQ(box_->DroppedDown(), c.dropped);
    const bool editing = box_->Edit() && box_->Edit()->Visible();
    EXPECT_EQ(editing, c.editing);
    if (editing) {
      EXPECT_TRUE(box_->Edit()->Focused());
      EXPECT_EQ(box_->Edit()->SelText(), u"1");
    }
    // The same click again: a drop-down closes.
    if (c.on_button)
      ClickButton();
    else
      ClickBox(30, 12);
    EXPECT_FALSE(box_->DroppedDown());
  }
}

TEST_F(ComboTest, TypingInTheEditSetsTheTextAndTheKeysReachTheBox) {
  box_->SetCanInput(true);
  Start(3);
  int got = 0, lost = 0;
  box_->OnGetFocus = [&](classlib::TObject*) { ++got; };
  box_->OnLostFocus = [&](classlib::TObject*) { ++lost; };
  box_->OnKeyPress = [this](classlib::TObject* sender, char16_t& key) {
    Log(std::string("press ") + static_cast<char>(key) + (sender == box_->Edit() ? " edit" : " ?") +
        " text " + base::ToUtf8(box_->Text()));
  };
  box_->OnEditkeyUp = [this](classlib::TObject* sender, uint16_t&, classlib::TShiftState) {
    Log("up" + std::string(sender == box_ ? "" : " ?") + " text " + base::ToUtf8(box_->Text()));
  };
  ClickBox(30, 12);
  ASSERT_TRUE(box_->Edit()->Focused());
  hb_->KeyDown('A');
  hb_->Type(u"a");
  hb_->KeyUp('A');
  EXPECT_EQ(base::ToUtf8(box_->Text()), "a");
  EXPECT_EQ(log_, (std::vector<std::string>{"press a edit text ", "up text a"}));
  EXPECT_EQ(got, 1);
  EXPECT_EQ(lost, 0);
  // The focus leaves: the edit hides, the box keeps the text and hears once.
  auto* other = new classlib::TForm(app_);
  other->SetBounds(600, 600, 50, 50);
  other->Show();
  Settle();
  EXPECT_FALSE(box_->Edit()->Visible());
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(base::ToUtf8(box_->Text()), "a");
}

TEST_F(ComboTest, TheBoxShowsTheSelectedItemsIconUnlessItHasItsOwn) {
  auto* icons = new classlib::TImageList(host_, 16, 16);
  for (int i = 0; i < 3; ++i) icons->Add(*Solid(16, 16, {50 * i, 0, 0, 255}));
  box_->SetImagelist(icons);
  Start(3);
  for (int i = 0; i < 3; ++i) box_->GetItem(i)->ImageIndex = 2 - i;
  struct Case {
    int img_index;
    int select;
    int icon;
  };
  const Case cases[] = {{-1, 0, 2}, {-1, 1, 1}, {-1, -1, -1}, {0, 1, 0}, {0, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.img_index << " " << c.select);
    box_->SetImgIndex(c.img_index);
    box_->SetIndex(c.select);
    box_->Redraw();
    EXPECT_EQ(box_->DrawnIcon(), c.icon);
    // The text follows the icon.
    EXPECT_EQ(box_->TextRect().left, kLeft + 6 + (c.icon >= 0 ? 20 : 0));
  }
}

TEST_F(ComboTest, TheExtraButtonClicksOnItsOwnAndMovesTheText) {
  Start(3);
  int extra = 0, button = 0;
  box_->OnExtraBtnClick = [&](classlib::TObject*) { ++extra; };
  box_->OnbtnClick = [&](classlib::TObject*) { ++button; };
  EXPECT_EQ(box_->ExtraBtnRect(), kNoRect);
  box_->SetExtraBtn(true);
  const TRect btn = box_->BtnRect();
  EXPECT_EQ(btn, (TRect{150 - 1 - 16, 4, 150 - 1, 20}));
  EXPECT_EQ(box_->ExtraBtnRect(), (TRect{btn.left - 2 - 12, 6, btn.left - 2, 18}));
  box_->Redraw();
  EXPECT_EQ(box_->TextRect().right, kLeft + btn.left - 2 - 12 - 2);
  ClickBox(box_->ExtraBtnRect().left + 3, 10);
  EXPECT_EQ(extra, 1);
  EXPECT_EQ(button, 0);
  EXPECT_FALSE(box_->DroppedDown());
  ClickButton();
  EXPECT_EQ(button, 1);
  EXPECT_TRUE(box_->DroppedDown());
  // At the left end the text starts after it.
  box_->SetExtraBtnLeft(true);
  EXPECT_EQ(box_->ExtraBtnRect(), (TRect{2, 6, 14, 18}));
  box_->Redraw();
  EXPECT_EQ(box_->TextRect().left, kLeft + 16);
}

TEST_F(ComboTest, WithoutAButtonPictureTheTextReachesTheRightEnd) {
  box_->SetImgBtn(nullptr);
  Start(3);
  box_->SetIndex(1);
  EXPECT_EQ(box_->BtnRect(), (TRect{149, 0, 149, 0}));
  EXPECT_EQ(box_->TextRect().right, kLeft + 149 - 2);
  EXPECT_GT(box_->TextRect().bottom, box_->TextRect().top);  // the text was drawn
  ClickBox(146, 12);
  EXPECT_FALSE(box_->BtnHot());
  EXPECT_TRUE(box_->DroppedDown());  // a plain box opens anywhere
}

// A text longer than the box (the drive box's note in place of the volumes' names) is drawn cut
// short; its hint then holds it whole, and the box's own hint comes back once the text fits.
TEST_F(ComboTest, ATextCutShortCanBeReadWholeInTheHint) {
  Start(3);
  box_->SetHint(u"The volumes");
  const base::String note =
      u"No drive can be read: reading NTFS and FAT drives needs the volume helper, "
      u"velltarvik-volumes, and the status line says why it gives none.";
  const struct {
    base::String text;
    bool cut;
    base::String hint;
  } cases[] = {{note, true, note}, {u"0", false, u"The volumes"}, {u"", false, u"The volumes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(base::ToUtf8(c.text));
    box_->SetText(note);
    Settle();
    box_->SetText(c.text);
    box_->Invalidate();
    Settle();
    EXPECT_EQ(box_->TextTruncated(), c.cut);
    EXPECT_EQ(box_->Hint(), c.hint);
    EXPECT_EQ(box_->ShowHint(), c.cut);
  }
}

TEST_F(ComboTest, DeactivationAndAPressElsewhereCloseTheDropDown) {
  Start(3);
  int before = 0;
  app_->OnDeactivate = [&](classlib::TObject*) { ++before; };
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"switch away", [&] { hb_->SwitchAway(); }},
      {"press on the form", [&] { hb_->Click(host_->Left() + 250, host_->Top() + 150); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hb_->SwitchBack(host_->Handle());
    ClickButton();
    ASSERT_TRUE(box_->DroppedDown());
    box_->DropDown();  // the toggle closes it
    EXPECT_FALSE(box_->DroppedDown());
    ClickButton();
    MoveToRow(1);
    ASSERT_EQ(Name(box_->HotItem()), "1");
    c.act();
    EXPECT_FALSE(box_->DroppedDown());
    EXPECT_EQ(box_->HotItem(), nullptr);
    EXPECT_EQ(box_->PressedItem(), nullptr);
  }
  // The handler that was set before still hears, and is set again once the drop-down closed.
  EXPECT_EQ(before, 1);
  Settle();
  ASSERT_TRUE(app_->OnDeactivate);
  EXPECT_FALSE(app_->OnMessage);
  hb_->SwitchBack(host_->Handle());
  hb_->SwitchAway();
  EXPECT_EQ(before, 2);
}

TEST_F(ComboTest, APressOnTheButtonOrAPlainBoxIsLeftToTheToggle) {
  Start(3);
  ClickButton();
  ASSERT_TRUE(box_->DroppedDown());
  ClickBox(30, 12);  // a plain box: the click toggles it shut, once
  EXPECT_FALSE(box_->DroppedDown());
  ClickBox(30, 12);
  EXPECT_TRUE(box_->DroppedDown());
  ClickButton();
  EXPECT_FALSE(box_->DroppedDown());
}

TEST_F(ComboTest, NoHandlerIsLeftBehindOnADestroyedBox) {
  Start(3);
  int before = 0;
  app_->OnDeactivate = [&](classlib::TObject*) { ++before; };
  auto* second = new TVellDirectCombobox(host_);
  second->SetParent(form_);
  second->AddItem()->Caption = u"x";
  second->Loaded();
  ClickButton();
  second->DropDown();
  ASSERT_TRUE(box_->DroppedDown());
  ASSERT_TRUE(second->DroppedDown());
  delete box_;
  box_ = nullptr;
  hb_->SwitchAway();  // reaches the second box only
  EXPECT_FALSE(second->DroppedDown());
  EXPECT_EQ(before, 1);
  hb_->SwitchBack(host_->Handle());
  delete second;
  Settle();
  hb_->SwitchAway();
  EXPECT_EQ(before, 2);
  EXPECT_FALSE(app_->OnMessage);
}

TEST_F(ComboTest, ClearItemsForgetsEveryReferenceIntoTheList) {
  box_->SetShowitemCount(3);
  Start(6);
  box_->SetIndex(4);
  ClickButton();
  TVellDirectScrollBar* bar = box_->ScrollBar();
  ASSERT_NE(bar, nullptr);
  MoveInDrop(bar->Left() + 4, bar->Top() + bar->Height() - 4);
  hb_->Press();
  hb_->Release();
  ASSERT_NE(box_->TopItem(), nullptr);
  MoveToRow(0);
  const TRect first_row = box_->List().Rows().at(0)->ItemRect;
  hb_->Press();
  ASSERT_NE(box_->PressedItem(), nullptr);
  box_->ClearItems();
  EXPECT_EQ(box_->SelectedItem(), nullptr);
  EXPECT_EQ(box_->TopItem(), nullptr);
  EXPECT_EQ(box_->HotItem(), nullptr);
  EXPECT_EQ(box_->PressedItem(), nullptr);
  EXPECT_EQ(box_->GetIndex(), -1);
  EXPECT_TRUE(box_->List().Rows().empty());
  // The release and moves over the old rows reach nothing.
  hb_->Release();
  MoveInDrop(first_row.left + 30, first_row.top + 10);
  EXPECT_EQ(box_->HotItem(), nullptr);
  box_->CloseUp();
  box_->AddItem()->Caption = u"new";
  box_->DropDown();
  ClickRow(0);
  EXPECT_EQ(base::ToUtf8(box_->Text()), "new");
}

TEST_F(ComboTest, TheBoxDrawsTheFrameOfItsState) {
  Start(3);
  EXPECT_EQ(box_->BoxState(), 0);
  EXPECT_EQ(Back(kLeft + 2, kTop + 2).r, 10);  // frame 0 of the box strip
  MoveInBox(30, 12);
  EXPECT_EQ(box_->BoxState(), 1);
  EXPECT_EQ(Back(kLeft + 2, kTop + 2).r, 11);
  hb_->Press();
  EXPECT_EQ(box_->BoxState(), 2);
  hb_->Release();
  MoveTo(250, 150);
  EXPECT_EQ(box_->BoxState(), 2);  // focused
  EXPECT_EQ(box_->Height(), 24);
}

TEST_F(ComboTest, FormResourcesNameTheBoxAndItsSettings) {
  RegisterDirectClasses();
  auto* form = new classlib::TForm(app_);
  classlib::ReadComponentText(*form, R"(object Frm: TForm
  object VellDirectForm1: TVellDirectForm
    object cbbDrive: TVellDirectCombobox
      Left = 10
      Top = 40
      Width = 200
      ShowCheckBox = True
      CanInput = True
      ShowitemCount = 24
      ImgIndex = 0
      ExtraBtnHint = 'Clear'
      FontColorNormal = $00808080
      Boxsplit.Left = 5
      Boxsplit.Right = 9
      Formsplit.Bottom = 12
      AlphaWidth = 8
      Alpha = 230
    end
  end
end
)",
                              "combo.form");
  auto* box = dynamic_cast<TVellDirectCombobox*>(form->FindComponent(u"cbbDrive"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->ShowCheckBox());
  EXPECT_TRUE(box->CanInput());
  EXPECT_EQ(box->ShowitemCount(), 24);
  EXPECT_EQ(box->ImgIndex(), 0);
  EXPECT_EQ(box->ExtraBtnHint(), u"Clear");
  EXPECT_EQ(box->FontColorNormal, 0x808080u);
  EXPECT_EQ(box->Boxsplit()->Left(), 5);
  EXPECT_EQ(box->Boxsplit()->Right(), 9);
  EXPECT_EQ(box->Formsplit()->Bottom(), 12);
  EXPECT_EQ(box->AlphaWidth(), 8);
  EXPECT_EQ(box->Alpha(), 230);
  EXPECT_EQ(box->Width(), 200);
}

}  // namespace
}  // namespace vt::direct::test
