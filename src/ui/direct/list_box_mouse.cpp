// The list box's mouse: hot tracking of titles, splitters, rows and check boxes; presses and
// releases with the selection rules and the sort-state cycle; splitter drags; the rubber band;
// double and right clicks; leaving, focus loss and the wheel.
#include "classlib/application.h"
#include "classlib/messages.h"
#include "ui/direct/list_box_control.h"
#include "ui/direct/list_box_rules.h"

namespace vt::direct {

using classlib::TMouseButton;
using classlib::TShiftState;
using classlib::TShiftStateItem;

namespace {

// Matches by address. A column the model does not hold, null included, gives -1.
int IndexOf(const ListBoxModel& model, const TVellLbHeadItem* column) {
  for (int i = 0; i < model.HeadCount(); ++i)
    if (model.GetHeadItem(i) == column) return i;
  return -1;
}

}  // namespace

// With the left button down a splitter drag comes first, then the rubber band. Otherwise the
// header is tracked, and the rows only when no title or splitter holds the point. The inherited
// handler runs once on each path.
void TVellDirectListBox::MouseMove(TShiftState shift, int x, int y) {
  gdi::Point p{x, y};
  if (shift.Contains(TShiftStateItem::ssLeft)) {
    if (DragSplitter(x)) return TVellDirectParentControl::MouseMove(shift, x, y);
    if (MultiSelect) {
      // The paint does the rest: PaintRubberBand selects the rows between the two corners, and
      // MouseUp takes a y of 0 or more here as a band drag.
      band_current_ = p;
      Invalidate();
      return TVellDirectParentControl::MouseMove(shift, x, y);
    }
  } else if (TrackHeader(p)) {
    return TVellDirectParentControl::MouseMove(shift, x, y);
  }
  TrackRows(p);
  TVellDirectParentControl::MouseMove(shift, x, y);
}

// Returns true while the point is on a title or a splitter, which keeps MouseMove from tracking
// the rows beneath.
bool TVellDirectListBox::TrackHeader(gdi::Point p) {
  if (!have_header_ || model_.HeadCount() == 0) return false;
  bool over = false;
  bool redraw = false;
  for (int i = 0; i < model_.HeadCount(); ++i) {
    TVellLbHeadItem* column = model_.GetHeadItem(i);
    if (!column->Visible || !column->Enabled) continue;
    if (column->HeadRect.Contains(p)) {
      over = true;
      if (columns_.hot_title != column) {
        // A newly entered title ends the walk at once; its check box and splitter are tested from
        // the next move on.
        columns_.hot_title = column;
        Invalidate();
        return true;
      }
      TVellLbHeadItem* check = column->CheckRect.Contains(p) ? column : nullptr;
      if (columns_.hot_title_check != check) {
        columns_.hot_title_check = check;
        redraw = true;
      }
    } else if (columns_.hot_title == column) {
      // The check box lies in the title, so both references go together.
      columns_.hot_title = columns_.hot_title_check = nullptr;
      redraw = true;
    }
    if (column->SplitRect.Contains(p)) {
      over = true;
      // Redraws only when the hot splitter changes, not on each move within it.
      redraw |= columns_.hot_splitter != column;
      columns_.hot_splitter = column;
    } else if (columns_.hot_splitter == column) {
      columns_.hot_splitter = nullptr;
      redraw = true;
    }
  }
  if (columns_.hot_splitter)
    SetCursor(classlib::crSizeWE);
  else if (Cursor() == classlib::crSizeWE)
    SetCursor(classlib::crDefault);
  if (redraw) Invalidate();
  return over;
}

// Compares what lies under the point with the references kept in the model and redraws only on a
// change. PressRows and ReleaseRows act on these references, not on coordinates.
void TVellDirectListBox::TrackRows(gdi::Point p) {
  ListBoxItemRefs& refs = model_.Refs();
  bool redraw = false;
  TVellLboxItem* item = model_.ItemAt(p);
  if (item) {
    if (refs.hot != item) {
      // The hint belongs to the row being left, so it goes before HintTest may put up one for the
      // new row.
      if (refs.hot) TakeBackHint();
      refs.hot = item;
      HintTest(item, p);
      // Without HotTrack a hot row is painted like the others, so entering one needs no redraw.
      redraw |= HotTrack;
    }
    if (ShowCheckBox) {
      // CheckRect is the rectangle PaintRow stored when it last drew the box.
      TVellLboxItem* check = item->CheckRect.Contains(p) ? item : nullptr;
      redraw |= refs.hot_check != check;
      refs.hot_check = check;
    }
    if (item->HasSubButton) redraw |= TrackSubButtons(item, p);
  } else if (refs.hot) {
    refs.hot = refs.hot_check = nullptr;
    refs.hot_sub_button = nullptr;
    TakeBackHint();
    redraw |= HotTrack;
  }
  if (redraw) Invalidate();
}

// Runs when the pointer enters another row, and shows the full caption or cell text under the
// pointer when the list cuts it short.
void TVellDirectListBox::HintTest(TVellLboxItem* item, gdi::Point p) {
  TCanvas& canvas = paint_bitmap_.Canvas();
  // The caption must be measured in the font PaintRows draws with, or its width could not be
  // compared with the room.
  canvas.font() = Font()->Gdi();
  const base::String caption(item->Caption());
  const Rect& row = item->ItemRect;
  TVellLbHeadItem* first = model_.GetHeadItem(0);
  // With a header the caption owns only the first column, x from 0 to its Width; without one it
  // owns the whole row.
  Rect area = have_header_ && first ? Rect{0, row.top, first->Width, row.bottom} : row;
  int room = have_header_ && first ? item->TextRect.Width() : row.Width();
  if (area.Contains(p)) {
    if (canvas.TextWidth(caption) > room) ShowCutText(caption, p);
  } else if (Hint() == caption) {
    TakeBackHint();
  }
  if (!have_header_ || !first) return;
  for (int i = 0; i < item->SubItemCount(); ++i) {
    TVelllboxSubitem* cell = item->GetSubItem(i);
    // PaintCells sets TextCut while drawing, so no cell text is measured here.
    if (!cell->TextCut) continue;
    if (cell->CellRect.Contains(p)) return ShowCutText(base::String(cell->Text()), p);
    if (Hint() == cell->Text()) TakeBackHint();
  }
}

void TVellDirectListBox::ShowCutText(const base::String& text, gdi::Point p) {
  // The control's own hint is saved only the first time. Going straight from one cut text to the
  // next would otherwise save the first text as the control's own.
  if (!hint_shown_) {
    saved_hint_ = Hint();
    saved_show_hint_ = ShowHint();
    hint_shown_ = true;
  }
  SetHint(text);
  SetShowHint(true);
  if (classlib::Application) classlib::Application->ActivateHint(ClientToScreen(p));
}

// Does nothing unless ShowCutText has replaced the hint, so callers need not check first.
void TVellDirectListBox::TakeBackHint() {
  if (!hint_shown_) return;
  hint_shown_ = false;
  SetHint(saved_hint_);
  SetShowHint(saved_show_hint_);
  if (classlib::Application) classlib::Application->CancelHint();
}

// Returns whether the hot button or its hot part changed, which TrackRows turns into a redraw.
bool TVellDirectListBox::TrackSubButtons(TVellLboxItem* item, gdi::Point p) {
  ListBoxItemRefs& refs = model_.Refs();
  bool changed = false;
  bool menu = SubBtnType == TVellSubButtonType::VsbMenuBtn;
  for (int i = 0; i < item->SubItemCount(); ++i) {
    TVelllboxSubitem* cell = item->GetSubItem(i);
    if (!cell->IsButton) continue;
    if (!cell->CellRect.Contains(p)) {
      if (refs.hot_sub_button == cell) {
        refs.hot_sub_button = nullptr;
        refs.over_menu_part = false;
        changed = true;
      }
      continue;
    }
    // The menu part starts just past the split: with a cell at x 100 and a MenuBtnSplitX of 40, x
    // 140 is still the button and 141 is the menu.
    bool over_menu = menu && p.x - cell->CellRect.left > MenuBtnSplitX;
    changed |= refs.hot_sub_button != cell || refs.over_menu_part != over_menu;
    refs.hot_sub_button = cell;
    refs.over_menu_part = over_menu;
  }
  return changed;
}

// False when no resizable column is being dragged or no new width results; MouseMove then goes on
// to the rubber band or the rows.
bool TVellDirectListBox::DragSplitter(int x) {
  TVellLbHeadItem* column = columns_.pressed_splitter;
  if (!column || !column->Resizable) return false;
  // Worked out from the width and x at the press, not from the previous move, so rounding or
  // skipped moves cannot add up.
  auto width = DraggedColumnWidth(columns_.drag_start_width, columns_.drag_start_x, x);
  if (!width) return false;
  column->Width = *width;
  Invalidate();
  return true;
}

void TVellDirectListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) {
    // A press on the header ends here: no row is touched, and neither the focus change nor the
    // inherited handler runs.
    if (PressHeader(x)) return;
    PressRows(shift, x, y);
  }
  if (button == TMouseButton::mbRight) {
    TVellDirectParentControl::MouseDown(button, shift, x, y);
    // With two or more rows selected a right press leaves the selection as it is, so a popup menu
    // can act on all of them.
    if (SupportRightSelect && model_.SelectedCount() <= 1) {
      // PressRows goes by the hot references, so they are brought up to date for this point first.
      TrackRows({x, y});
      PressRows(shift, x, y);
    }
    return;
  }
  if (button != TMouseButton::mbLeft) return;
  if (!Focused() && CanFocus()) SetFocus();
  TVellDirectParentControl::MouseDown(button, shift, x, y);
}

// Goes by what TrackHeader last found hot; x serves only as the start of a splitter drag.
bool TVellDirectListBox::PressHeader(int x) {
  if (!have_header_ || model_.HeadCount() == 0) return false;
  // Tested before the title, because a title is hot as well while its check box is.
  if (columns_.hot_title_check) {
    columns_.pressed_title_check = columns_.hot_title_check;
  } else if (columns_.hot_title) {
    columns_.pressed_title = columns_.hot_title;
  } else if (columns_.hot_splitter) {
    columns_.pressed_splitter = columns_.hot_splitter;
    columns_.drag_start_x = x;
    columns_.drag_start_width = columns_.hot_splitter->Width;
  } else {
    return false;
  }
  Invalidate();
  return true;
}

// One target takes the press: sub-button, then check box, then row. Only a press on the row itself
// goes through the selection rules.
void TVellDirectListBox::PressRows(TShiftState shift, int x, int y) {
  ListBoxItemRefs& refs = model_.Refs();
  // Only the fixed corner is set. The moving one waits for MouseMove, so a click without movement
  // is no band drag.
  if (MultiSelect) band_start_ = {x, y};
  if (refs.hot_sub_button) {
    refs.pressed_sub_button = refs.hot_sub_button;
  } else if (refs.hot_check) {
    refs.pressed_check = refs.hot_check;
  } else if (refs.hot) {
    refs.pressed = refs.hot;
    SelectOnPress(model_, refs.hot, MultiSelect, shift.Contains(TShiftStateItem::ssShift),
                  shift.Contains(TShiftStateItem::ssCtrl));
  } else {
    // A press beside the rows clears the selection and reports a click with a null item.
    DeselectAll(model_);
    refs.focused = refs.hot = refs.hot_check = nullptr;
    Invalidate();
    if (OnItemClick) OnItemClick(this, nullptr);
    return;
  }
  Invalidate();
}

void TVellDirectListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TVellDirectParentControl::MouseUp(button, shift, x, y);
  ReleaseHeader();
  // Every release drops every pressed box, so a box released elsewhere cannot swallow the
  // clicks that follow.
  bool band_dragged = MultiSelect && band_current_.y >= 0;
  // Reset before any handler below runs, so that a repaint from there finds no band and selects
  // nothing again.
  if (MultiSelect) band_start_ = {-1, -1}, band_current_ = {-1, -1};
  if (band_dragged) {
    ListBoxItemRefs& refs = model_.Refs();
    // The band has already made its selection, so the press that started it must not also count as
    // a click on a row.
    refs.pressed = refs.pressed_check = nullptr;
    refs.pressed_sub_button = nullptr;
    Invalidate();
    if (OnItemClick) OnItemClick(this, nullptr);
  } else {
    ReleaseRows();
  }
  // Comes last, so the popup menu opens after the release has been settled and its events raised.
  if (button == TMouseButton::mbRight) RightRelease(x, y);
}

// A press counts as a click only when the same part is still hot at the release; moving off first
// cancels it.
void TVellDirectListBox::ReleaseHeader() {
  if (!have_header_ || model_.HeadCount() == 0) return;
  if (TVellLbHeadItem* column = columns_.pressed_title_check) {
    columns_.pressed_title_check = nullptr;
    if (columns_.hot_title_check == column) {
      // Switched before the event, so the handler reads the new state.
      column->Checked = !column->Checked;
      if (OnHeadCheckedEvent) OnHeadCheckedEvent(this, column, IndexOf(model_, column));
    }
    Invalidate();
  } else if (TVellLbHeadItem* title = columns_.pressed_title) {
    columns_.pressed_title = nullptr;
    if (columns_.hot_title == title) {
      int index = IndexOf(model_, title);
      // The handler sees the state from before the click.
      if (OnHeadClickEvent) OnHeadClickEvent(this, title, index);
      AdvanceSortState(model_, index);
    }
    Invalidate();
  } else if (columns_.pressed_splitter) {
    // DragSplitter has already applied the width during the drag; the release only ends it.
    columns_.pressed_splitter = nullptr;
    Invalidate();
  }
}

// Settles the one pressed target, in the same order as PressRows. Each pressed reference is
// cleared before its handler is called.
void TVellDirectListBox::ReleaseRows() {
  ListBoxItemRefs& refs = model_.Refs();
  if (TVelllboxSubitem* cell = refs.pressed_sub_button) {
    refs.pressed_sub_button = nullptr;
    refs.pressed = refs.pressed_check = nullptr;
    if (refs.hot_sub_button == cell) {
      TVellLboxItem* item = cell->OwnerItem;
      if (refs.over_menu_part) {
        // The menu's corner is at the split, one button image below the cell's top. For a cell at
        // (100, 50), a split of 40 and an image 20 high that is (140, 70), turned into screen
        // coordinates.
        classlib::TPoint at = ClientToScreen(
            {cell->CellRect.left + MenuBtnSplitX, cell->CellRect.top + ThridBtnImage()->Height()});
        if (OnThirdMenuButtonClick) OnThirdMenuButtonClick(at.x, at.y, item);
      } else if (OnThirdButtonClick) {
        OnThirdButtonClick(item, cell);
      }
    }
    Invalidate();
  } else if (TVellLboxItem* item = refs.pressed_check) {
    refs.pressed_check = nullptr;
    refs.pressed = nullptr;
    if (refs.hot_check == item) {
      // Switched before OnItemCheck, so the handler reads the new state.
      item->Checked = !item->Checked;
      if (OnItemCheck) OnItemCheck(this, item);
    }
    Invalidate();
  } else if (refs.pressed) {
    refs.pressed = nullptr;
    refs.pressed_sub_button = nullptr;
    // The row under the pointer at the release takes the focus and the click, even when the press
    // was on another. With no hot row the focused one stays and no click is reported.
    TVellLboxItem* hot = refs.hot;
    if (hot) refs.focused = hot;
    Invalidate();
    if (hot && OnItemClick) OnItemClick(this, hot);
  }
}

void TVellDirectListBox::RightRelease(int x, int y) {
  if (!PopupMenu) return;
  classlib::TPoint screen = ClientToScreen({x, y});
  PopupMenu->Popup(screen.x, screen.y);
}

void TVellDirectListBox::DoubleClick() {
  TVellLboxItem* hot = model_.Refs().hot;
  // TrackRows does not run while the pointer is on the header, so the last hot row may still be
  // set; the title test keeps a double click there from opening it.
  if (hot && !columns_.hot_title && OnItemDbClick) OnItemDbClick(this, hot);
}

void TVellDirectListBox::MouseLeft() {
  ListBoxItemRefs& refs = model_.Refs();
  if (!refs.hot && !columns_.hot_title) return;
  refs.hot = refs.hot_check = nullptr;
  refs.hot_sub_button = nullptr;
  columns_.hot_title = nullptr;
  Invalidate();
  if (!Hint().empty()) TakeBackHint();
}

void TVellDirectListBox::FocusLost() {
  ListBoxItemRefs& refs = model_.Refs();
  // A list box that is no tab stop keeps its focused row marked when the focus goes.
  if (!TabStop() || !refs.focused) return;
  refs.focused = refs.hot = nullptr;
  Invalidate();
}

bool TVellDirectListBox::DoMouseWheel(TShiftState shift, int delta, classlib::TPoint mouse_pos) {
  // The wheel goes to the control under the pointer, so the list steps once per notch itself.
  if (VerticalBarShown()) {
    if (!v_bar_->Focused() && v_bar_->CanFocus()) v_bar_->SetFocus();
    int position = ListWheelPosition(v_bar_->Values(), delta);
    // At either end of the range the position does not change, and no scroll event is raised.
    if (position != v_bar_->Position()) {
      v_bar_->SetPosition(position);
      // Read back, so OnScroll reports the position the bar really took.
      position = v_bar_->Position();
      if (v_bar_->OnScroll) v_bar_->OnScroll(v_bar_, position);
    }
  } else if (h_bar_ && h_bar_->Visible() && !h_bar_->Focused() && h_bar_->CanFocus()) {
    // Without a vertical bar the wheel only moves the focus to the horizontal one.
    h_bar_->SetFocus();
  }
  TVellDirectParentControl::DoMouseWheel(shift, delta, mouse_pos);
  // Reported as handled whether or not the list moved.
  return true;
}

void TVellDirectListBox::WndProc(classlib::TMessage& message) {
  switch (message.Msg) {
    case classlib::CM_MOUSELEAVE:
      MouseLeft();
      break;
    case win::WM_LBUTTONDBLCLK:
      // The inherited handling comes first, and the return keeps the message from reaching it a
      // second time below.
      TVellDirectParentControl::WndProc(message);
      DoubleClick();
      return;
    case win::WM_KILLFOCUS:
      TVellDirectParentControl::WndProc(message);
      FocusLost();
      return;
    default:
      break;
  }
  TVellDirectParentControl::WndProc(message);
}

}  // namespace vt::direct
