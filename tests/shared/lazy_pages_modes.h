// Cases run once for each way the lazily filled pages may work (the
// parameter, a Lazy_Pages_Mode); a way this system cannot give is skipped.
#pragma once

#include <gtest/gtest.h>

#include "shared/lazy_pages.h"

class Lazy_Pages_Modes : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    set_lazy_pages_mode(GetParam());
    if (lazy_pages_mode() != GetParam()) GTEST_SKIP() << "no fault handler of this kind here";
  }
  void TearDown() override { set_lazy_pages_mode(LAZY_PAGES_ANY); }
};
