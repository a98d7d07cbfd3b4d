// Points the store at a fresh folder for each test.
#pragma once

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/store/registry.h"

namespace vt::store {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRoot(dir_.UPath("registry")); }
  void TearDown() override { SetRoot(u""); }

  test::TempDir dir_;
};

}  // namespace vt::store
