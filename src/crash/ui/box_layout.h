// Where the exception box puts its icon, message, buttons, link and details, from the button
// plan, the caption widths and the measured message.
#pragma once

#include <array>
#include <functional>

#include "crash/ui/box_rules.h"
#include "platform/gdi/geometry.h"

namespace vt::crash {

inline constexpr int kDetailsWidth = 664;
inline constexpr int kDetailsExtraHeight = 491;

struct BoxMetrics {
  std::array<int, kBtnCount> caption_widths{};  // by button code
  bool has_icon = false;
  // The message's size when broken into lines at most `width` pixels wide.
  std::function<gdi::Size(int width)> measure_message;
  gdi::Size screen{1024, 768};
  int caption_height = 18;
};

struct BoxLayout {
  std::array<int, kBtnCount> widths{};  // each button's slot width; its window is 4 narrower
  int right_max = 0;
  int right_count = 0;  // the rows of the right-hand group ("E")
  bool column = false;
  int buttons_top = 0;
  std::array<gdi::Rect, kBtnCount> buttons{};  // empty for hidden buttons
  gdi::Rect icon;                              // empty without the icon
  gdi::Rect message;
  gdi::Size client;
  int link_y = -1;  // -1: no link row
  gdi::Rect tabs;   // empty when the report is not shown
  int face_bitmap_width = 0;
};

BoxLayout LayoutBox(const ButtonPlan& plan, BoxMode mode, const BoxMetrics& metrics);

}  // namespace vt::crash
