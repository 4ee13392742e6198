// The simulated controller's counting of a running palletising job, read
// over the host-control link: it counts only while the line is switched on
// (D 40 of its variable block), and each box once, the boxes of a split
// pick (a pick alone, then the place cycles that put its boxes down) too.
#include <gtest/gtest.h>
#include <poll.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "tests/robot_link/link_fixture.h"

using namespace link_test;

namespace {

// One layer of four boxes: a pick of two put down by two place cycles of
// one each, then a pick-and-place of two.
const char* const SPLIT_PICK_JOB =
    "/JOB\n//NAME PAL\n*LAYER00\n*PLACES00\n"
    "*L00P00\nSET I023 1\nSET I032 2\nSET I038 1\n"
    "*L00P01\nSET I023 2\nSET I032 1\nSET I038 1\n"
    "*L00P02\nSET I023 2\nSET I032 1\nSET I038 1\n"
    "*L00P03\nSET I023 3\nSET I032 2\nSET I038 1\nEND\n";
constexpr int BOXES_A_PALLET = 4;

class ControllerPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    link.preset("MODE 2\nHOLD 0\nSERVO 1\nJOB PAL\nLINE 1\nVAR 2 40 0\n");
    mkdir((link.root + "/robot/JOBS").c_str(), 0755);
    std::ofstream(link.root + "/robot/JOBS/PAL.JBI") << SPLIT_PICK_JOB;
    ASSERT_TRUE(link.start({"--play", "0:0:0:0:20"}));
    ASSERT_EQ(link.connect(), 0);
  }
  // D 48 pallets finished, D 49 boxes placed.
  std::pair<int, int> counts() {
    int v[2] = {-1, -1};
    EXPECT_EQ(link.table.read_d_vars(0, 48, 2, v), 0);
    return {v[0], v[1]};
  }
  // The pallet number and the boxes on it in network output bytes 10..13.
  std::pair<int, int> pallet() {
    unsigned short bits[32] = {};
    EXPECT_EQ(link.table.read_io(0, 35010 + 100, 32, bits), 0);
    auto word = [&](int byte) {
      int w = 0;
      for (int k = 0; k < 16; k++) w |= bits[8 * byte + k] ? 1 << k : 0;
      return w;
    };
    return {word(0), word(2)};
  }
  // Holds while the condition does not, at most ms; true when it came.
  static bool within(int ms, const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) return false;
      poll(nullptr, 0, 10);
    }
    return true;
  }
  Link link{Transport::udp};
};

TEST_F(ControllerPlay, CountsEachBoxOnceAndOnlyWhileTheLineIsOn) {
  // Ten box intervals with the line off: nothing placed.
  EXPECT_FALSE(within(200, [&] { return counts().second != 0; })) << "counted with the line off";
  ASSERT_EQ(link.table.write_d_var(0, 40, 1), 0);
  ASSERT_TRUE(within(10000, [&] { return counts().second > BOXES_A_PALLET + 1; }));
  ASSERT_EQ(link.table.write_d_var(0, 40, 0), 0);
  const std::pair<int, int> stopped = counts();
  EXPECT_FALSE(within(200, [&] { return counts() != stopped; })) << "counted after the line went off";
  // Every box once: the pallets begun and the boxes on the last one add up
  // to the boxes placed, four a pallet.
  const auto [number, on_pallet] = pallet();
  EXPECT_EQ(stopped.second, BOXES_A_PALLET * (number - 1) + on_pallet) << "pallet " << number;
  EXPECT_EQ(stopped.first, stopped.second / BOXES_A_PALLET);
}

}  // namespace
