// One entry of a skinned popup menu (TVellMenuItem): its text, state, shortcut and sub-items,
// and the sizes and rectangle that the menu's measuring and layout write into it.
//
// An item owns its sub-items and frees them, the last first, when it is destroyed. The menu
// owns its first-level items; nothing else owns an item.
#pragma once

#include <memory>
#include <vector>

#include "base/text.h"
#include "classlib/persistent.h"
#include "classlib/shortcut.h"
#include "classlib/types.h"
#include "platform/gdi/geometry.h"

namespace vt::skin {

class TVellMenuItem : public classlib::TPersistent {
 public:
  TVellMenuItem() = default;
  ~TVellMenuItem() override;
  TVellMenuItem(const TVellMenuItem&) = delete;
  TVellMenuItem& operator=(const TVellMenuItem&) = delete;
  std::string ClassName() const override { return "TVellMenuItem"; }

  // Takes ownership of `item` and makes this item its Parent. Index -1 (or any index outside
  // 0..count) appends it; any other index inserts it there.
  void AddItem(TVellMenuItem* item, int index = -1);
  int GetCount() const { return static_cast<int>(items_.size()); }
  // None for an index outside the list.
  TVellMenuItem* GetItem(int index) const;
  bool HasItems() const { return !items_.empty(); }
  TVellMenuItem* Parent() const { return parent_; }
  bool IsSeparator() const { return Caption == u"-"; }

  classlib::TShortCut ShortCut() const { return shortcut_; }
  void SetShortCut(classlib::TShortCut value) { shortcut_ = value; }
  bool Checked() const { return checked_; }
  void SetChecked(bool value) { checked_ = value; }

  // Set by the code that builds or updates a menu.
  base::String Name;
  base::String Caption;  // exactly "-" makes a separator
  int GroupIndex = 0;
  bool Enabled = true;
  bool Visible = true;  // an invisible item takes no room and is never hot
  bool AutoCheck = false;
  bool Selected = false;
  bool RadioItem = false;
  int ImageIndex = -1;
  int OwnHeight = -1;  // -1 takes the menu's ItemHeight
  classlib::TNotifyEvent OnClick;

  // Written by the menu's measuring and layout.
  gdi::Rect Bounds{-1, -1, -1, -1};
  gdi::Size CaptionSize{-1, -1};
  gdi::Size ShortCutSize{-1, -1};

 private:
  friend class TVellPopupMenu;  // holds the first-level items in an item of its own
  void Insert(TVellMenuItem* item, int index);

  TVellMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TVellMenuItem>> items_;
  classlib::TShortCut shortcut_ = classlib::scNone;
  bool checked_ = false;
};

}  // namespace vt::skin
