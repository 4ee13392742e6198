// Under AddressSanitizer: raising "Extras:" between placements, the
// positions list takes as many places as the new capacity without a write
// past its storage (the sanitizer's allocator and copy checks see every
// byte of the ring's heap block, also inside the uninstrumented libraries).
#include <gtest/gtest.h>

#include "app/pick_place/arrange_layout.h"
#include "app/pick_place/arrange_placement.h"
#include "app/shell/trace.h"
#include "shared/ring_buffer.h"
#include "shared/setup_items.h"
#include "shared/text_utils.h"

namespace {

sArrange_Layout small_parts() {
  sArrange_Layout l{};
  l.generic_XX = 1000;
  l.generic_YY = 1000;
  l.Part_XX = 10;
  l.Part_YY = 10;
  apply_part_width_rule(l);
  build_container_frames(l);
  return l;
}

}  // namespace

TEST(RaisedExtrasSanitized, SixHundredPlacesAfterThreeHundred) {
  ongo_trace_on = 0;
  const sArrange_Layout l = small_parts();
  str_set(Plint_Setup_Application.param_slots[14].value, "300", SLOT_VALUE_SIZE);
  arrange_parts_split(l, 30, 30, 1);
  EXPECT_EQ(num_in_buffer(&arrange_positions), 300);
  str_set(Plint_Setup_Application.param_slots[14].value, "600", SLOT_VALUE_SIZE);
  arrange_parts_split(l, 30, 30, 1);
  EXPECT_EQ(num_in_buffer(&arrange_positions), 600);
  EXPECT_EQ(arrange_positions_accepted, 900);
}
