// What the end-to-end programs of the GTK backend share: the private X server and window
// manager of tests/support/xvfb.h, checks that count failures, and a loop that runs until a
// condition holds.
#pragma once

#include "support/checks.h"
#include "support/xvfb.h"

namespace vt::win::e2e {

using vt::test::failures;
using Clock = std::chrono::steady_clock;
using vt::test::Openbox;
using vt::test::PumpUntil;
using vt::test::ScreenPixel;

// These programs place their windows on a 640 x 480 screen.
class Xvfb : public vt::test::Xvfb {
 public:
  bool Start() { return vt::test::Xvfb::Start("640x480x24"); }
};

}  // namespace vt::win::e2e
