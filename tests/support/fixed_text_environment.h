// Canvases take the default text engine when they are made. Test programs that draw no real text
// include this once, so they all get the fixed-metric engine and never start Pango and fontconfig.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/gdi/fixed_text_engine.h"

namespace vt::test {

class FixedTextEnvironment : public testing::Environment {
 public:
  void SetUp() override { gdi::SetDefaultTextEngine(std::make_shared<gdi::FixedTextEngine>()); }
};

// An inline variable: registered once per program however many files include this.
[[maybe_unused]] inline testing::Environment* const kFixedTextEnvironment =
    testing::AddGlobalTestEnvironment(new FixedTextEnvironment);

}  // namespace vt::test
