// Canvases take the default text engine when they are made; these tests draw no real text, so
// they all get the fixed-metric engine and never start Pango and fontconfig.
#include <gtest/gtest.h>

#include "platform/gdi/fixed_text_engine.h"

namespace {

class FixedTextEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    vt::gdi::SetDefaultTextEngine(std::make_shared<vt::gdi::FixedTextEngine>());
  }
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new FixedTextEnvironment);

}  // namespace
