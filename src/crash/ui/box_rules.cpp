/*
 * Holds the box's decisions as plain functions of their arguments. PlanButtons turns settings and
 * failure facts into a ButtonPlan, which CloseAction later reads to answer a close request;
 * ButtonAction gives the final say on Continue. The message breaking and the countdown arithmetic
 * stand apart from the plan.
 */
#include "crash/ui/box_rules.h"

namespace vt::crash {

ButtonPlan PlanButtons(const BoxFacts& facts) {
  ButtonPlan plan;
  const bool full = facts.mode == BoxMode::kFull;
  plan.message_box = !full;
  plan.report_shown = full && facts.auto_show_bug_rep;
  plan.button_height = plan.message_box ? 23 : facts.ugly_buttons ? 26 : 22;
  std::array<bool, kBtnCount> setting = facts.visible_setting;
  if (plan.report_shown) setting[kBtnShow] = false;  // the report is open already

  plan.focused_button = facts.focused_button;
  // Close wins over Restart, and Restart over Continue. The automatic button chosen below follows
  // the same order, so the focus and the countdown meet on one button.
  if (facts.auto_close && setting[kBtnClose])
    plan.focused_button = kBtnClose;
  else if (facts.auto_restart && setting[kBtnRestart])
    plan.focused_button = kBtnRestart;
  else if (facts.auto_continue && setting[kBtnContinue] && facts.can_continue)
    plan.focused_button = kBtnContinue;

  if (full) {
    plan.visible = setting;
  } else {
    plan.visible[kBtnContinue] = true;
    plan.visible[kBtnShow] = facts.mode == BoxMode::kMessageWithDetails;
  }

  if (plan.message_box) {
    plan.focus = kBtnContinue;
  } else {
    // Only the low seven bits name the button, so 0x84 means code 4. The mask also makes a
    // negative setting a valid non-negative number for the range test.
    const int wanted = plan.focused_button & 0x7F;
    if (wanted < kBtnCount && plan.visible[wanted]) plan.focus = wanted;
  }

  if (full) {
    if (facts.auto_close && plan.visible[kBtnClose])
      plan.auto_button = kBtnClose;
    else if (facts.auto_restart && plan.visible[kBtnRestart])
      plan.auto_button = kBtnRestart;
    else if (facts.auto_continue && plan.visible[kBtnContinue] && facts.can_continue)
      plan.auto_button = kBtnContinue;
  }
  // Continue is greyed only when Restart or Close offers another way out. Otherwise it stays
  // enabled and ButtonAction turns its click into Close.
  plan.continue_disabled = plan.visible[kBtnContinue] && !facts.can_continue &&
                           (plan.visible[kBtnRestart] || plan.visible[kBtnClose]);
  return plan;
}

int ButtonAction(int button, bool can_continue) {
  if (button == kBtnContinue && !can_continue) return kBtnClose;
  return button;
}

int CloseAction(const ButtonPlan& plan, bool can_continue) {
  switch (plan.focused_button) {
    case kBtnContinue:
    case kBtnRestart:
    case kBtnClose:
      // Continuing a failure that cannot be continued would run on in a broken state.
      return ButtonAction(plan.focused_button, can_continue);
    default:
      break;
  }
  // With no exit button as the focused setting, the mildest available exit is taken: Continue,
  // then Close, then Restart.
  if (plan.visible[kBtnContinue] && can_continue) return kBtnContinue;
  if (plan.visible[kBtnClose]) return kBtnClose;
  if (plan.visible[kBtnRestart]) return kBtnRestart;
  if (plan.message_box) return kBtnClose;
  return -1;
}

std::u16string BreakMessage(std::u16string message) {
  const size_t length = message.size();
  // Also keeps the unsigned length - 10 below from wrapping.
  if (length < 11) return message;
  // 0-based index i is 1-based position i + 1; visited from the end so insertions leave the
  // positions still to visit where they were.
  for (size_t i = length - 10; i-- > 19;) {
    if (i + 1 < message.size() && message[i] == u'.' && message[i + 1] == u' ')
      message.replace(i + 1, 1, u"\r\n");
  }
  return message;
}

// Adding delay * 500, half the divisor, rounds to the nearest pixel: 2500 ms of 10 s at width 101
// gives 25. The products are 64-bit because milliseconds times width can exceed 32 bits. With ugly
// buttons the marker runs from 5 to width - 6, where CountdownEnd puts its end.
int CountdownX(uint32_t elapsed_ms, int width, int delay_s, bool ugly_buttons) {
  if (delay_s <= 0) return 0;
  const int64_t delay = delay_s, elapsed = elapsed_ms;
  if (ugly_buttons) return static_cast<int>((elapsed * (width - 11) + delay * 500) / (delay * 1000) + 5);
  return static_cast<int>((elapsed * width + delay * 500) / (delay * 1000));
}

int CountdownEnd(int width, bool ugly_buttons) { return ugly_buttons ? width - 6 : width; }

}  // namespace vt::crash
