/*
 * Computes the box's geometry in one pass without touching a window. Button widths come first,
 * then the client width they and the message need, then the rows of buttons, and last the height
 * with the link row and the details. Each stage reads what earlier ones left in the BoxLayout, so
 * the order of the steps matters.
 */
#include "crash/ui/box_layout.h"

#include <algorithm>

namespace vt::crash {
namespace {

gdi::Rect At(int x, int y, int w, int h) { return gdi::Rect{x, y, x + w, y + h}; }

// Hidden buttons get width 0, which lets later sums add slots without asking whether they are
// visible.
void MeasureWidths(const ButtonPlan& plan, const BoxMetrics& metrics, BoxLayout& out) {
  for (int b = 0; b < kBtnCount; ++b)
    out.widths[b] = plan.visible[b] ? metrics.caption_widths[b] + 39 : 0;
  out.right_max = std::max({out.widths[kBtnContinue], out.widths[kBtnRestart], out.widths[kBtnClose]});
  // In a message box a slot below 75 becomes 79, which makes the window 75 wide: a caption of 30
  // measures 69 and is raised to 79.
  if (plan.message_box)
    for (int b : {kBtnContinue, kBtnShow})
      if (plan.visible[b] && out.widths[b] < 75) out.widths[b] = 79;
  out.face_bitmap_width = std::max({out.widths[kBtnSend], out.widths[kBtnSave],
                                    out.widths[kBtnPrint], out.widths[kBtnShow], out.right_max}) - 4;
}

// Needs client.cx, buttons_top, right_count, column and the widths to be final. Rows are bh + 4
// apart, counted from buttons_top.
void PlaceButtons(const ButtonPlan& plan, BoxMode mode, BoxLayout& out) {
  const int bh = plan.button_height;
  auto place = [&](int b, int x, int row, int width) {
    out.buttons[b] = At(x, out.buttons_top + row * (bh + 4), width - 4, bh);
  };
  const auto& w = out.widths;
  int x = 6;
  if (plan.message_box) {
    x = mode == BoxMode::kMessageWithDetails
            ? (out.client.cx + 2 - w[kBtnContinue] - w[kBtnShow]) / 2 - 3
            : (out.client.cx + 4 - w[kBtnContinue]) / 2 - 3;
    place(kBtnContinue, x, 1, w[kBtnContinue]);
    if (plan.visible[kBtnShow]) place(kBtnShow, x + w[kBtnContinue] + 2, 1, w[kBtnShow]);
    return;
  }
  for (int b : {kBtnSend, kBtnSave, kBtnPrint, kBtnShow}) {
    if (!plan.visible[b]) continue;
    // The left-hand buttons share the bottom row of the right-hand group.
    place(b, x, out.right_count - 1, w[b]);
    x += w[b];
  }
  if (out.column) {
    x = out.client.cx - out.right_max - 8;
    if (plan.visible[kBtnContinue]) place(kBtnContinue, x, 0, out.right_max);
    // Restart moves up to the top row when Continue is hidden, so the column has no gap.
    if (plan.visible[kBtnRestart]) place(kBtnRestart, x, plan.visible[kBtnContinue] ? 1 : 0, out.right_max);
    if (plan.visible[kBtnClose]) place(kBtnClose, x, out.right_count - 1, out.right_max);
    return;
  }
  x = out.client.cx - w[kBtnContinue] - w[kBtnRestart] - w[kBtnClose] - 8;
  for (int b : {kBtnContinue, kBtnRestart, kBtnClose}) {
    if (!plan.visible[b]) continue;
    place(b, x, 1, w[b]);
    x += w[b];
  }
}

}  // namespace

BoxLayout LayoutBox(const ButtonPlan& plan, BoxMode mode, const BoxMetrics& metrics) {
  BoxLayout out;
  MeasureWidths(plan, metrics, out);
  const auto& w = out.widths;
  const bool any_left = plan.visible[kBtnSend] || plan.visible[kBtnSave] ||
                        plan.visible[kBtnPrint] || plan.visible[kBtnShow];
  int e = plan.visible[kBtnContinue] + plan.visible[kBtnRestart] + plan.visible[kBtnClose];
  // The right-hand buttons are stacked only when there are several and they have left-hand
  // neighbours; otherwise they stand side by side.
  out.column = e > 1 && any_left;
  // One right-hand button, or none beside left-hand ones, still takes the second row.
  if (e == 1 || (e == 0 && any_left)) e = 2;

  int needed = 0, margin = 26;
  if (plan.message_box) {
    needed = mode == BoxMode::kMessageWithDetails ? w[kBtnContinue] + w[kBtnShow] + 28
                                                  : w[kBtnContinue] + 26;
  } else if (out.column) {
    needed = w[kBtnSend] + w[kBtnSave] + w[kBtnPrint] + w[kBtnShow] + out.right_max + 14;
    // The top row of the column starts above the lower edge of the message, so the message must
    // leave the column's width free beside it.
    margin = out.right_max + 40;
  } else {
    for (int b = 0; b < kBtnCount; ++b) needed += w[b];
    needed += 14;
  }
  if (metrics.has_icon) {
    margin += 40;
    out.icon = At(9, 10, 32, 32);
  }

  // The message is wrapped to the preferred width first, and the client then takes only what the
  // result needs: with margin 26, needed 200 and a text 300 wide it becomes 326.
  const gdi::Size text = metrics.measure_message(std::max(needed, kDetailsWidth) - margin);
  out.client.cx = std::max(needed, text.cx + margin);
  const int details_width = std::min(kDetailsWidth, metrics.screen.cx - 5 * metrics.caption_height);
  if (plan.report_shown) out.client.cx = std::max(out.client.cx, details_width);

  const int bh = plan.button_height;
  // Beside the icon a low message counts as 26 high, hence 26 + 5 = 31.
  out.buttons_top = metrics.has_icon && text.cy < 26 ? 31 : text.cy + 5;
  if (e == 3) {
    if (out.column)
      out.buttons_top = std::max(out.buttons_top - (bh + 4), 7);
    else
      e = 2;
  }
  out.right_count = e;
  PlaceButtons(plan, mode, out);

  out.client.cy = plan.message_box ? out.buttons_top + 2 * bh + 21 : e * (bh + 4) + out.buttons_top + 8;
  const int text_x = metrics.has_icon ? 51 : 11;
  const int text_y = metrics.has_icon && text.cy < 26 ? 12 + (26 - text.cy) / 2 : 12;
  out.message = At(text_x, text_y, text.cx, text.cy);

  if (mode != BoxMode::kMessage) {
    // Taken before the height grows, so that the link lies in the strip added below the buttons.
    out.link_y = out.client.cy - 8;
    out.client.cy += plan.report_shown ? 9 : 11;
  }
  const int cap = metrics.screen.cy - 5 * metrics.caption_height;
  if (plan.report_shown) {
    const int before = out.client.cy;
    out.client.cy = std::min(out.client.cy + kDetailsExtraHeight, cap);
    // The tabs fill the height that was really added, so a low screen that caps the client shrinks
    // them too.
    out.tabs = At(5, before - 4, out.client.cx - 15, out.client.cy - before - 6);
  } else {
    out.client.cy = std::min(out.client.cy, cap);
  }
  return out;
}

}  // namespace vt::crash
