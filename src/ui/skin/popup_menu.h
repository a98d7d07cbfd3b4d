// The skinned popup menu (TVellPopupMenu): a tree of TVellMenuItem shown in up to three
// layered windows (the menu and two levels of sub-menus), each level measured, laid out and
// painted from PNG skin images into a 32-bit bitmap with per-pixel alpha, and pushed to its
// window. Keys reach a menu only through IsShortCut.
//
// Levels are numbered 1, 2 and 3. Level 2 shows the Items of the open first-level item
// (OpenItem), level 3 those of the open level-2 item (OpenSubItem).
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "classlib/bitmap.h"
#include "classlib/control.h"
#include "classlib/font.h"
#include "classlib/image_list.h"
#include "classlib/png_image.h"
#include "classlib/timer.h"
#include "ui/skin/menu_item.h"
#include "ui/skin/padding.h"
#include "ui/skin/png_imaging.h"

namespace vt::skin {

class TVellMenuForm;

using TVellMenuPopupEvent = std::function<void(classlib::TObject* Sender, bool& Canshow)>;

// What the menu knows of one level (MenuLevel).
struct TVellMenuLevel {
  int Width = 0;
  int Height = 0;
  bool Scrolling = false;
  int TopIndex = 0;  // first item drawn
  int VisibleCount = 0;
  Rect UpRect{-1, -1, -1, -1};
  Rect DownRect{-1, -1, -1, -1};
  bool UpHot = false, UpPressed = false, DownHot = false, DownPressed = false;
  TVellMenuForm* Form = nullptr;
};

class TVellPopupMenu : public classlib::TPopupMenu {
 public:
  // The owner must be a form: the menu windows take it as their owner.
  explicit TVellPopupMenu(classlib::TComponent* owner);
  ~TVellPopupMenu() override;
  std::string ClassName() const override { return "TVellPopupMenu"; }

  // Skin properties.
  int Alpha() const { return alpha_; }
  void SetAlpha(int value) { alpha_ = value; }
  int AlphaWidth() const { return alpha_width_; }
  void SetAlphaWidth(int value) { alpha_width_ = value; }
  int MenuBarWidth() const { return menu_bar_width_; }
  void SetMenuBarWidth(int value) { menu_bar_width_ = value; }
  classlib::TFont* FontNormal() const { return fonts_[kNormal].get(); }
  classlib::TFont* FontOver() const { return fonts_[kOver].get(); }
  classlib::TFont* FontDown() const { return fonts_[kDown].get(); }
  classlib::TFont* FontDisable() const { return fonts_[kDisable].get(); }
  classlib::TFont* FontSelect() const { return fonts_[kSelect].get(); }
  void SetFontNormal(const classlib::TFont* f) { fonts_[kNormal]->Assign(f); }
  void SetFontOver(const classlib::TFont* f) { fonts_[kOver]->Assign(f); }
  void SetFontDown(const classlib::TFont* f) { fonts_[kDown]->Assign(f); }
  void SetFontDisable(const classlib::TFont* f) { fonts_[kDisable]->Assign(f); }
  void SetFontSelect(const classlib::TFont* f) { fonts_[kSelect]->Assign(f); }
  TPngImage* ImgBack() { return img_back_.get(); }
  TPngImage* ImgItem() { return img_item_.get(); }
  TPngImage* ImgBtnUpDown() { return img_btn_updown_.get(); }
  TPngImage* ImgLine() { return img_line_.get(); }
  TPngImage* ImgSubArrow() { return img_sub_arrow_.get(); }
  TPngImage* ImgCheck() { return img_check_.get(); }
  TPngImage* ImgRadio() { return img_radio_.get(); }
  TPngImage* ImgBar() { return img_bar_.get(); }
  TPngImage* ImgBarLogo() { return img_bar_logo_.get(); }
  TPngImage* ImgBarCaption() { return img_bar_caption_.get(); }
  // Copies of the picture; none (null) empties the property.
  void SetImgBack(const TPngImage* png) { CopyPng(img_back_, png); }
  void SetImgItem(const TPngImage* png) { CopyPng(img_item_, png); }
  void SetImgBtnUpDown(const TPngImage* png) { CopyPng(img_btn_updown_, png); }
  void SetImgLine(const TPngImage* png) { CopyPng(img_line_, png); }
  void SetImgSubArrow(const TPngImage* png) { CopyPng(img_sub_arrow_, png); }
  void SetImgCheck(const TPngImage* png) { CopyPng(img_check_, png); }
  void SetImgRadio(const TPngImage* png) { CopyPng(img_radio_, png); }
  void SetImgBar(const TPngImage* png) { CopyPng(img_bar_, png); }
  void SetImgBarLogo(const TPngImage* png) { CopyPng(img_bar_logo_, png); }
  void SetImgBarCaption(const TPngImage* png) { CopyPng(img_bar_caption_, png); }
  TVellPadding* ImgSplit() const { return img_split_.get(); }
  TVellPadding* ItemSplit() const { return item_split_.get(); }
  int ItemHeight() const { return item_height_; }
  void SetItemHeight(int value) { item_height_ = value; }
  int ItemStateCount() const { return item_state_count_; }
  void SetItemStateCount(int value) { item_state_count_ = value; }
  int MinWidth() const { return min_width_; }
  void SetMinWidth(int value) { min_width_ = value; }
  int SubArrowStateCount() const { return sub_arrow_state_count_; }
  void SetSubArrowStateCount(int value) { sub_arrow_state_count_ = value; }
  bool HaveBar() const { return have_bar_; }
  void SetHaveBar(bool value) { have_bar_ = value; }
  classlib::TImageList* ImageList() const { return image_list_; }
  void SetImageList(classlib::TImageList* list);

  TVellMenuPopupEvent OnBeforPopup;
  classlib::TNotifyEvent OnMenuClose;  // OnPopup comes from TPopupMenu

  // Items. AddItem takes ownership; Index -1 appends.
  void AddItem(TVellMenuItem* item, int index = -1);
  void ClearItems();
  int GetCount() const { return root_.GetCount(); }
  TVellMenuItem* GetItem(int index) const { return root_.GetItem(index); }

  // Shows the menu at a screen point.
  void Popup(int x, int y) override;
  void CloseMenu();
  // Runs the first visible and enabled item whose shortcut is the key with that shift state;
  // true when one ran.
  bool IsShortCut(classlib::TShiftState shift, uint16_t key);
  // What a click on the item does: toggles AutoCheck and radio groups, closes, fires OnClick.
  void ClickItem(TVellMenuItem* item);

  // Cuts the marks, arrows and scroll buttons out of their strips.
  void Loaded() override;

  // Measuring and layout of a level (1..3); levels 2 and 3 show the Items of `item`.
  void MeasureLevel(int level, TVellMenuItem* item = nullptr);
  void LayoutLevel(int level, TVellMenuItem* item = nullptr);

  // State, for the menu's windows and for tests.
  bool Shown() const { return shown_; }
  const TVellMenuLevel& Level(int level) const { return levels_[Index(level)].state; }
  const TBitmap& LevelBitmap(int level) const { return levels_[Index(level)].bitmap; }
  TVellMenuItem* HotItem() const { return hot_item_; }
  TVellMenuItem* PressedItem() const { return pressed_item_; }
  TVellMenuItem* OpenItem() const { return open_item_; }
  TVellMenuItem* OpenSubItem() const { return open_sub_item_; }
  // Milliseconds of the scroll buttons' first and further repeats.
  static unsigned RepeatDelay();
  static unsigned RepeatRate();

 protected:
  void Notification(classlib::TComponent* component, classlib::TOperation operation) override;

 private:
  friend class TVellMenuForm;
  enum FontIndex { kNormal, kOver, kDown, kDisable, kSelect };
  struct LevelData {
    TVellMenuLevel state;
    TBitmap bitmap;
    std::unique_ptr<TBitmap> back_cache;
    std::array<PngPtr, 3> item_frames;
  };

  static int Index(int level) { return level < 1 ? 0 : level > 3 ? 2 : level - 1; }
  static void CopyPng(std::unique_ptr<TPngImage>& field, const TPngImage* png);
  static bool Has(const std::unique_ptr<TPngImage>& png) { return png && !png->Empty(); }
  LevelData& Data(int level) { return levels_[Index(level)]; }

  // Measuring, layout and painting (menu_layout.cpp, menu_paint.cpp).
  TVellMenuItem* LevelOwner(int level, TVellMenuItem* item) const;
  const classlib::TFont& StateFont(const TVellMenuItem& item, bool open_selects) const;
  int ItemRowHeight(const TVellMenuItem& item) const;
  int ArrowColumn() const;
  // How far a caption stands in from its row's left edge (room for a mark or an icon); a
  // shortcut text keeps the same room at the right, and as much again from the caption.
  int TextInset() const;
  bool BarShown(int level) const;
  int CheckFrameWidth() const;
  void FitToWorkArea(LevelData& data) const;
  void BuildLevelBack(int level, TVellMenuItem* item);
  void DrawBar(TBitmap& cache, int height);
  void CutItemFrames(int level);
  void PaintItem(int level, TVellMenuItem& item);
  void PaintBackground(int level, TVellMenuItem& item);
  int PaintMark(int level, TVellMenuItem& item, int x);
  void PaintText(int level, base::StringView text, const classlib::TFont& font, gdi::Size size,
                 int x, const Rect& bounds);
  void PaintScrollButton(int level, bool down);

  // Windows and interaction (menu_popup.cpp, menu_mouse.cpp).
  TVellMenuForm* MakeLevelForm(int level);
  void ShowLevel(int level);
  void Refresh(int level);
  void OpenSubMenu(int level, TVellMenuItem* item);
  void PlaceSubMenu(int level, TVellMenuItem* item);
  void CloseLevel2();
  void CloseLevel3();
  void DropLevelForm(int level);
  void MouseMoveOn(int level, int x, int y);
  bool ScrollButtonsHover(int level, int x, int y);
  void HoverItem(int level, TVellMenuItem* item);
  void MouseDownOn(int level, classlib::TMouseButton button);
  void MouseUpOn(int level, classlib::TMouseButton button);
  void MouseWheel(int delta);
  bool LevelActive(int level) const;
  bool Step(int level, bool down);
  void StartRepeat(bool first);
  void RepeatTick();
  void RegisterShortCuts(TVellMenuItem* item);

  int alpha_ = 255;
  int alpha_width_ = 8;
  int menu_bar_width_ = 16;
  std::array<std::unique_ptr<classlib::TFont>, 5> fonts_;
  std::unique_ptr<TPngImage> img_back_, img_item_, img_btn_updown_, img_line_, img_sub_arrow_,
      img_check_, img_radio_, img_bar_, img_bar_logo_, img_bar_caption_;
  std::unique_ptr<TVellPadding> img_split_, item_split_;
  int item_height_ = 22;
  int item_state_count_ = 4;
  int min_width_ = 0;
  int sub_arrow_state_count_ = 3;
  bool have_bar_ = false;
  classlib::TImageList* image_list_ = nullptr;

  TVellMenuItem root_;  // holds the first-level items, which keep no Parent
  std::vector<TVellMenuItem*> shortcut_list_;
  std::array<LevelData, 3> levels_;
  std::array<PngPtr, 2> check_frames_, radio_frames_;
  std::array<PngPtr, 3> arrow_frames_;
  std::array<PngPtr, 6> button_frames_;
  TVellMenuItem* hot_item_ = nullptr;
  TVellMenuItem* pressed_item_ = nullptr;
  TVellMenuItem* open_item_ = nullptr;
  TVellMenuItem* open_sub_item_ = nullptr;
  bool shown_ = false;
  classlib::TTimer* repeat_timer_ = nullptr;
};

}  // namespace vt::skin
