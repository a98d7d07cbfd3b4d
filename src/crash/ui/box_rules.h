// The exception box's rules that do not depend on drawing: how the message is broken, which
// buttons show and which has the focus, which action a close request takes, and where the
// countdown marker stands.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vt::crash {

// Button codes: the index of each button everywhere (images, the FocusedBtn setting).
enum BoxButton : int {
  kBtnSend = 0,
  kBtnSave = 1,
  kBtnPrint = 2,
  kBtnShow = 3,      // "Details" in a message box
  kBtnContinue = 4,  // "OK" in a message box
  kBtnRestart = 5,
  kBtnClose = 6,
  kBtnCount = 7,
  kImgCantContinue = 7,
  kImgBig = 8,
};

// 0: the full box; 2: a message box with a Details button; 3: a message box with OK only.
enum class BoxMode { kFull = 0, kMessageWithDetails = 2, kMessage = 3 };

// What the box is told about the settings and the failure.
struct BoxFacts {
  BoxMode mode = BoxMode::kFull;
  std::array<bool, kBtnCount> visible_setting{};  // SendBtnVis … CloseBtnVis, by code
  bool auto_show_bug_rep = false;
  bool auto_continue = false;
  bool ugly_buttons = false;
  bool auto_close = false;    // the AutoClose rule holds now
  bool auto_restart = false;  // the AutoRestart rule holds now
  int32_t focused_button = 0;
  bool can_continue = true;
  bool is_freeze = false;
};

struct ButtonPlan {
  bool message_box = false;
  bool report_shown = false;  // the details are open in the box itself
  std::array<bool, kBtnCount> visible{};
  int32_t focused_button = 0;  // the setting as the box rewrote it
  int focus = -1;              // the button that gets the default style and the focus
  int auto_button = -1;        // the button that counts down and clicks itself
  bool continue_disabled = false;
  int button_height = 22;
};

ButtonPlan PlanButtons(const BoxFacts& facts);

// Which action a close request (Escape, the window's close) takes; -1: none.
int CloseAction(const ButtonPlan& plan, bool can_continue);
// Which action a click on `button` takes.
int ButtonAction(int button, bool can_continue);

// Every ". " whose "." stands (1-based) at position 20 or later and at least 10 characters
// before the end gets its blank replaced by a line break.
std::u16string BreakMessage(std::u16string message);

// The countdown marker's x inside a button `width` pixels wide after `elapsed_ms` of
// `delay_s` seconds, and where it ends.
int CountdownX(uint32_t elapsed_ms, int width, int delay_s, bool ugly_buttons);
int CountdownEnd(int width, bool ugly_buttons);

}  // namespace vt::crash
