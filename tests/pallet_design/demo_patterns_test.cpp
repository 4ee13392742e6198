// Every pattern of the demo, every layout of it as the pallet plan computes
// it: each placing group lies on its pallet base and no two groups of a
// layout share any floor (the groups are filled with boxes, so boxes of two
// groups overlap exactly when the groups do).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/pallet_design/pallet_plan.h"
#include "app/store/item_lookup.h"
#include "app/store/store_groups.h"
#include "tests/object_tab/object_tab_support.h"
#include "tests/vcl/offscreen_app.h"

namespace {

struct Floor {
  double x0, y0, x1, y1;
};

// The floor of a group: its four corners on the pallet.
Floor floor_of(const sPall_Place& p) {
  Floor f{1e9, 1e9, -1e9, -1e9};
  for (int c = CORNER_ORIGIN; c <= CORNER_XY; c++) {
    const double x = p.final[c].elements[0][3], y = p.final[c].elements[1][3];
    f = {std::min(f.x0, x), std::min(f.y0, y), std::max(f.x1, x), std::max(f.y1, y)};
  }
  return f;
}

std::string text_of(const Floor& f) {
  return "x " + std::to_string(f.x0) + ".." + std::to_string(f.x1) + ", y " + std::to_string(f.y0) + ".." +
         std::to_string(f.y1);
}

constexpr double TOLERANCE = 0.01;  // mm

class DemoLayouts : public ::testing::Test {
 protected:
  void SetUp() override { object_tab_test::start_demo_cell(); }
};

TEST_F(DemoLayouts, EveryBoxOfEveryLayoutLiesOnItsPalletAndOnNoOther) {
  const int patterns = num_items_in_group(GRP_PALLETTE);
  ASSERT_GE(patterns, 2);
  auto plan = std::make_unique<sPall_Plan>();
  for (int i = 0; i < patterns; i++) {
    // By its name: the item as the program uses it, its tables in place.
    const sUser* listed = get_item_by_index(GRP_PALLETTE, i);
    ASSERT_NE(listed, nullptr);
    sUser* pattern = get_item_by_name(GRP_PALLETTE, listed->Name);
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(compute_pall_plan(pattern, plan.get(), -1), 0) << pattern->Name;
    int layouts = 0;
    for (int l = 0; l < PALL_MAX_DEFINITIONS; l++) {
      const sPall_Layer& layer = plan->definitions[l];
      if (layer.place_count == 0) continue;
      layouts++;
      for (int a = 0; a < layer.place_count; a++) {
        const sPall_Place& p = layer.places[a];
        if (!(p.cycle_type & CYCLE_PLACE)) continue;
        SCOPED_TRACE(std::string(pattern->Name) + " layout " + std::to_string(l + 1) + " place " +
                     std::to_string(a + 1));
        const Floor f = floor_of(p);
        ASSERT_TRUE(p.final[CORNER_MIDDLE].valid);
        EXPECT_GT(f.x1 - f.x0, 0);
        EXPECT_TRUE(f.x0 >= -TOLERANCE && f.y0 >= -TOLERANCE && f.x1 <= layer.side_x + TOLERANCE &&
                    f.y1 <= layer.side_y + TOLERANCE)
            << text_of(f) << " on a pallet of " << layer.side_x << " x " << layer.side_y;
        for (int b = 0; b < a; b++) {
          if (!(layer.places[b].cycle_type & CYCLE_PLACE)) continue;
          const Floor g = floor_of(layer.places[b]);
          const double w = std::min(f.x1, g.x1) - std::max(f.x0, g.x0);
          const double h = std::min(f.y1, g.y1) - std::max(f.y0, g.y0);
          EXPECT_FALSE(w > TOLERANCE && h > TOLERANCE)
              << text_of(f) << " overlaps place " << b + 1 << " at " << text_of(g);
        }
      }
    }
    EXPECT_GE(layouts, 1) << pattern->Name;
    if (std::string(pattern->Name) == "Cartons_Paper") {
      EXPECT_EQ(layouts, 2);
    }
  }
}

// A plan reads the same byte for byte whatever its memory held before: all
// zero, every byte set, or the plan of another pattern (the clear leaves
// alone only the pages that read as zero already); so does one computed
// into zeroed memory without the clear.
TEST_F(DemoLayouts, EveryPatternsPlanIsTheSameWhateverItsMemoryHeldBefore) {
  const int patterns = num_items_in_group(GRP_PALLETTE);
  ASSERT_GE(patterns, 2);
  auto plan = std::make_unique<sPall_Plan>();
  auto whole = std::make_unique<sPall_Plan>();
  char* bytes = reinterpret_cast<char*>(plan.get());
  for (int i = 0; i < patterns; i++) {
    sUser* pattern = get_item_by_name(GRP_PALLETTE, get_item_by_index(GRP_PALLETTE, i)->Name);
    ASSERT_NE(pattern, nullptr);
    sUser* other = get_item_by_name(GRP_PALLETTE, get_item_by_index(GRP_PALLETTE, (i + 1) % patterns)->Name);
    std::memset(bytes, 0, sizeof(sPall_Plan));
    ASSERT_EQ(compute_pall_plan(pattern, plan.get(), -1), 0) << pattern->Name;
    std::memcpy(static_cast<void*>(whole.get()), bytes, sizeof(sPall_Plan));
    ASSERT_GT(whole->layer_count, 0) << pattern->Name;
    const struct {
      const char* held;
      std::function<void()> fill;
    } before[] = {
        {"every byte set", [&] { std::memset(bytes, 0xAB, sizeof(sPall_Plan)); }},
        {"another pattern's plan", [&] { ASSERT_EQ(compute_pall_plan(other, plan.get(), -1), 0); }},
        {"its own plan", [] {}},
    };
    for (const auto& b : before) {
      b.fill();
      ASSERT_EQ(compute_pall_plan(pattern, plan.get(), -1), 0) << pattern->Name;
      EXPECT_EQ(std::memcmp(bytes, whole.get(), sizeof(sPall_Plan)), 0) << pattern->Name << " after " << b.held;
    }
    // Memory that reads as zero, computed without the clear, reads the same
    // (at the same place: the plan's base item points into itself).
    std::memset(bytes, 0, sizeof(sPall_Plan));
    ASSERT_EQ(compute_fresh_pall_plan(pattern, plan.get(), -1), 0) << pattern->Name;
    EXPECT_EQ(std::memcmp(bytes, whole.get(), sizeof(sPall_Plan)), 0) << pattern->Name << " fresh";
  }
}

}  // namespace
