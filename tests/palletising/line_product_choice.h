// A product chosen in a line's column of the front page as the operator
// chooses it: the list opened (which refills it), the product picked.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>

#include "app/palletising/front_registry.h"
#include "platform/vcl/vcl.h"

namespace pall_test {

inline void choose_line_product(int line, const char* product) {
  TComboBox* combo = line_column(line)->boxes[LINE_BOX_PRODUCT];
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(combo->OnDropDown);
  combo->OnDropDown(combo);
  auto* box = static_cast<QComboBox*>(combo->widget());
  const int i = box->findText(product);
  ASSERT_GE(i, 0) << product;
  box->setCurrentIndex(i);
  emit box->activated(i);
}

}  // namespace pall_test
