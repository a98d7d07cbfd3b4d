// The objects a list box holds: rows (TVellLboxItem), their cells (TVelllboxSubitem) and the
// header's columns (TVellLbHeadItem). Owners read and write the plain fields directly; the
// setters that change what is drawn or how tall the list is tell the list box.
//
// A row keeps its first four cells inside itself, so a result row of a file search is one slot
// of its list box's row pool, and a cell's address never changes while its row lives. Rows and
// cells exist only inside a list box (AddItem, AddSubItem), whose pools hold their texts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/geometry.h"
#include "ui/direct/compact_text.h"
#include "ui/direct/direct_control.h"

namespace vt::direct {

using gdi::Rect;
class ListBoxModel;
class TVellLboxItem;

class TVelllboxSubitem {
 public:
  TVelllboxSubitem(const TVelllboxSubitem&) = delete;
  TVelllboxSubitem& operator=(const TVelllboxSubitem&) = delete;

  TVellLboxItem* OwnerItem = nullptr;
  bool TextCut = false;  // a paint had to cut the text; the full text shows as a hint
  bool IsButton = false;
  int ImageIndex = -1;
  Rect CellRect = kNoRect;

  base::StringView Text() const { return text_.View(); }
  // Stores and redraws the list box when the text differs.
  void SetText(base::StringView text);

 private:
  friend class TVellLboxItem;
  TVelllboxSubitem() = default;

  CompactText text_;
};

class TVellLboxItem {
 public:
  TVellLboxItem(const TVellLboxItem&) = delete;
  TVellLboxItem& operator=(const TVellLboxItem&) = delete;

  ListBoxModel* Owner() const { return owner_; }
  base::StringView Caption() const { return caption_.View(); }
  void SetCaption(base::StringView text);  // redraws when it differs
  // A second text for the owner; the list box neither draws nor reads it.
  base::StringView ExtraText() const { return extra_text_.View(); }
  void SetExtraText(base::StringView text);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);  // redraws when it differs
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }  // never read, never freed by the list box
  // An invisible row takes no space; the list box counts its height again.
  bool Visible() const { return visible_; }
  void SetVisible(bool value);

  // Cells of columns 1, 2, ...: a new empty cell owned by this row, a button cell when asked.
  TVelllboxSubitem* AddSubItem(bool is_button = false);
  // The cell, or null at or above the count.
  TVelllboxSubitem* GetSubItem(int index) const;
  int SubItemCount() const { return count_; }

  bool Enabled = true;
  bool Checked = false;
  bool Selected = false;
  bool HasSubButton = false;
  Rect ItemRect = kNoRect;
  Rect TextRect = kNoRect;
  Rect CheckRect = kNoRect;

 private:
  friend class ListBoxModel;
  static constexpr int kInlineCells = 4;

  explicit TVellLboxItem(ListBoxModel* owner) : owner_(owner) {}
  // The texts stay in the pool until ReleaseTexts or the pool's reset.
  ~TVellLboxItem();
  void ReleaseTexts(TextPool& pool);

  ListBoxModel* owner_;
  CompactText caption_;
  CompactText extra_text_;
  void* data_ = nullptr;
  int image_index_ = -1;
  int count_ = 0;
  bool visible_ = true;
  TVelllboxSubitem cells_[kInlineCells];
  std::unique_ptr<std::vector<std::unique_ptr<TVelllboxSubitem>>> more_cells_;
};

class TVellLbHeadItem {
 public:
  ListBoxModel* Owner = nullptr;
  base::String Caption;
  bool AutoSize = false;  // the first visible AutoSize column takes every change of width
  bool Visible = true;
  bool Enabled = true;
  int ImageIndex = -1;
  int Width = 100;
  bool ShowCheckBox = false;
  bool Resizable = true;
  bool Checked = false;
  Rect CheckRect = kNoRect;
  bool Sortable = false;
  uint8_t SortState = 0;  // 0 unsorted, 1 and 2 the two directions
  // The owner sorts this column descending in state 1, so its arrows change places.
  bool DescendingFirst = false;
  Rect HeadRect = kNoRect;
  Rect SplitRect = kNoRect;
};

}  // namespace vt::direct
