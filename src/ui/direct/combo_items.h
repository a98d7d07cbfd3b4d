// The items of a combo box (TVellCboxItem) and what its drop-down knows of them without a
// window (TComboList): the owned list, the selected, top, hot and pressed references, the row
// layout, the rows a pointer can reach and the pointer's effect on them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/text.h"
#include "classlib/canvas.h"
#include "classlib/types.h"
#include "ui/direct/direct_control.h"

namespace vt::direct {

using classlib::TPoint;

class TVellDirectCombobox;
class TVellCboxItem;

using TVellCboxDrawItemEvent = std::function<void(TCanvas& Canvas, TVellCboxItem* Item)>;

// An item is the Sender of OnChange and of its own OnClick, so it is an object.
class TVellCboxItem : public classlib::TObject {
 public:
  std::string ClassName() const override { return "TVellCboxItem"; }

  TVellDirectCombobox* Owner = nullptr;  // not owned
  base::String Caption;
  base::String Text2;
  int ImageIndex = -1;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  TRect ItemRect = kNoRect;
  TRect CheckRect = kNoRect;
  // What the caller keeps with the item; never read, never freed by the combo box.
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  TVellCboxDrawItemEvent OnDrawItem;
  classlib::TNotifyEvent OnClick;

 private:
  void* data_ = nullptr;
};

// What the row layout needs of the drop-down.
struct TComboRowMetrics {
  int width = 0;        // of the drop-down window
  int height = 0;       // of the drop-down window
  int alpha_width = 2;  // the margin before the rows
  int right_inset = 2;  // 2, or the scroll bar's width + alpha_width + 1
  int item_height = 22;
  int show_count = 8;  // rows of the drop-down
};

// What a release on the drop-down does.
enum class TComboRelease { kNothing, kRepaint, kToggleCheck, kChoose };

class TComboList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TVellCboxItem* Get(int index) const;
  int IndexOf(const TVellCboxItem* item) const;
  TVellCboxItem* Append(std::unique_ptr<TVellCboxItem> item);
  // Frees every item, last to first, and forgets every reference into the list.
  void Clear();

  // The selected item's index; -1 when none or when it is no longer in the list.
  int SelectedIndex() const { return IndexOf(Selected); }
  // The index of the first row: TopItem's, 0 without one, -1 when it is no longer listed.
  int FirstRow() const;

  // Lays the visible items out from the first row: ShowitemCount rows and one more, which
  // lies under the frame's bottom edge. Returns the laid-out items in order.
  const std::vector<TVellCboxItem*>& Layout(const TComboRowMetrics& m);
  const std::vector<TVellCboxItem*>& Rows() const { return rows_; }
  // The rows the pointer can reach: those laid out whole inside the drop-down, never the
  // extra one in the shadow margin.
  int HittableRows() const { return hittable_; }
  // The enabled, hittable row under the point; null when none.
  TVellCboxItem* RowAt(TPoint p) const;

  // The pointer over the drop-down; true when the hot row or check box changed.
  bool Move(TPoint p, bool check_boxes);
  bool Leave();
  void Down();
  // The release: which item to act on is `acted`.
  TComboRelease Up(TVellCboxItem*& acted);
  // The drop-down closed: nothing is hot or pressed any more.
  void DropHover() { Hot = Pressed = HotCheck = PressedCheck = nullptr; }

  TVellCboxItem* Selected = nullptr;
  TVellCboxItem* Top = nullptr;
  TVellCboxItem* Hot = nullptr;
  TVellCboxItem* Pressed = nullptr;
  TVellCboxItem* HotCheck = nullptr;
  TVellCboxItem* PressedCheck = nullptr;

 private:
  std::vector<std::unique_ptr<TVellCboxItem>> items_;
  std::vector<TVellCboxItem*> rows_;
  int hittable_ = 0;
};

}  // namespace vt::direct
