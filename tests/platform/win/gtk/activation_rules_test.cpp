// The GTK backend's activation rules, below the X server: the facts of an event as X and the
// layer would give them, and what the layer must hear.
#include "platform/win/gtk/activation_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace vt::win::gtk {
namespace {

// One event, the facts that hold at that moment, and the answer the rules must give to it.
struct Step {
  FocusEvent event;
  FocusFacts facts;
  Activation expected;
};

// The steps of a case run in order against one set of rules, so what an earlier step leaves behind
// can change a later answer.
struct Case {
  const char* name;
  std::vector<Step> steps;
};

// The three flags are all bool, so swapping two arguments still compiles and silently tests
// another situation.
FocusFacts Facts(XFocus x_focus, bool window_live, bool layer_has_active, bool native_active) {
  return FocusFacts{x_focus, window_live, layer_has_active, native_active};
}

constexpr auto kNone = Activation::kNone;
constexpr auto kActivate = Activation::kActivate;
constexpr auto kDeactivate = Activation::kDeactivate;
constexpr auto kKeyDown = FocusEvent::kKeyDown;
constexpr auto kFocusIn = FocusEvent::kFocusIn;
constexpr auto kFocusGone = FocusEvent::kFocusGone;
constexpr auto kPressInside = FocusEvent::kPressInside;
// Covers a press outside only while a grab is on, as the full enumerator name says.
constexpr auto kPressOutside = FocusEvent::kPressOutsideDuringGrab;

// The cases with several steps show that the answer depends on history as well as on facts. A key
// with X's focus on ours, a live window, no active window in the layer and a native active one
// gives kActivate by itself. The same key after a press outside gives kNone, and gives kActivate
// again once a press inside has come between. A focus-in with those facts is likewise ignored
// after the press outside, until a focus-gone finds X's focus elsewhere or on the root.
TEST(GtkActivationRules, DecideWhatTheLayerHearsFromEachEvent) {
  const Case cases[] = {
      {"a key while the program is active with X's focus on its window",
       {{kKeyDown, Facts(XFocus::kOurs, true, true, true), kNone}}},
      {"a key X hands over with its focus on the root (the focused window closed, no window "
       "manager)",
       {{kKeyDown, Facts(XFocus::kPointerRoot, true, true, false), kActivate}}},
      {"a key X hands over with its focus on the root window, while the layer has an active "
       "window",
       {{kKeyDown, Facts(XFocus::kRoot, true, true, false), kActivate}}},
      {"a key X hands over with its focus nowhere",
       {{kKeyDown, Facts(XFocus::kNone, true, true, false), kActivate}}},
      {"a key while the layer has no active window",
       {{kKeyDown, Facts(XFocus::kOurs, true, false, true), kActivate}}},
      {"a key to a window the layer no longer has",
       {{kKeyDown, Facts(XFocus::kPointerRoot, false, false, false), kNone}}},
      {"the active window closes over a disabled owner: the focus check after its focus-out "
       "finds no window of ours active, and a key then typed over the owner activates it",
       {{kFocusGone, Facts(XFocus::kPointerRoot, true, true, false), kDeactivate},
        {kKeyDown, Facts(XFocus::kPointerRoot, true, false, false), kActivate}}},
      {"the active window closes and a window manager gives the focus to the owner",
       {{kFocusGone, Facts(XFocus::kOurs, true, false, true), kNone},
        {kFocusIn, Facts(XFocus::kOurs, true, false, true), kActivate}}},
      {"after a press outside under a menu's grab, the focus goes to the root",
       {{kPressOutside, FocusFacts{}, kDeactivate},
        {kFocusGone, Facts(XFocus::kRoot, true, false, false), kDeactivate},
        {kFocusIn, Facts(XFocus::kOurs, true, false, true), kActivate}}},
      {"the focus goes to another program",
       {{kFocusGone, Facts(XFocus::kElsewhere, true, true, false), kDeactivate}}},
      {"a focus-in of a window the layer no longer has",
       {{kFocusIn, Facts(XFocus::kOurs, false, true, true), kNone}}},
      {"a press outside the program under a menu's grab: the focus events around the grab's "
       "end and keys mean nothing while X's focus stays with us",
       {{kPressOutside, FocusFacts{}, kDeactivate},
        {kFocusIn, Facts(XFocus::kOurs, true, false, true), kNone},
        {kKeyDown, Facts(XFocus::kOurs, true, false, true), kNone},
        {kFocusGone, Facts(XFocus::kOurs, true, false, true), kNone},
        {kFocusIn, Facts(XFocus::kOurs, true, false, true), kNone}}},
      {"after such a press, the focus really leaves and comes back",
       {{kPressOutside, FocusFacts{}, kDeactivate},
        {kFocusGone, Facts(XFocus::kElsewhere, true, false, false), kDeactivate},
        {kFocusIn, Facts(XFocus::kOurs, true, false, true), kActivate}}},
      {"after such a press, a press in a window of ours",
       {{kPressOutside, FocusFacts{}, kDeactivate},
        {kPressInside, FocusFacts{}, kNone},
        {kKeyDown, Facts(XFocus::kOurs, true, false, true), kActivate}}},
  };
  for (const Case& c : cases) {
    // Fresh rules for each case, so a press outside remembered from one case cannot silence the
    // keys of the next.
    ActivationRules rules;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      // Decide must run for every step even when an earlier one failed, since it also moves the
      // state forward; EXPECT_EQ lets the loop go on.
      EXPECT_EQ(rules.Decide(s.event, s.facts), s.expected) << c.name << ", step " << i;
    }
  }
}

// The root is passed as known and must still come out as kRoot, so the comparison with the root
// has to win over the known flag. For other windows the flag alone separates kOurs from
// kElsewhere.
TEST(GtkActivationRules, TellWhereXSaysTheFocusIs) {
  constexpr uint64_t kRoot = 0x50d;
  struct {
    uint64_t focus;
    bool known;
    XFocus expected;
  } const cases[] = {{kXFocusNone, false, XFocus::kNone},
                     {kXFocusPointerRoot, false, XFocus::kPointerRoot},
                     // Where the focus reverts when the window holding it closes; GDK wraps it.
                     {kRoot, true, XFocus::kRoot},
                     {0x1200007, true, XFocus::kOurs},
                     {0x800003, false, XFocus::kElsewhere}};
  // The id is printed in decimal on failure: 0x50d shows as 1293.
  for (const auto& c : cases) EXPECT_EQ(XFocusOf(c.focus, kRoot, c.known), c.expected) << c.focus;
}

}  // namespace
}  // namespace vt::win::gtk
