/*
 * Checks that the request queue turns away a name already waiting and any entry past ten, and that
 * the row checksum equals a sum worked out here.
 */
#include "shared/request_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RequestQueue, NamesAreQueuedOnceAndTheQueueHoldsTen) {
  const int before = queued_requests();
  ASSERT_EQ(que_it("Reload Robots", 1, nullptr, 7), 0);
  EXPECT_EQ(que_it("Reload Robots", 2, nullptr, 8), 1);
  EXPECT_EQ(que_them("Reload Robots", 3, nullptr, nullptr, 1, 2), 1);
  EXPECT_EQ(queued_requests(), before + 1);
  EXPECT_EQ(que_ptr("Reload Robots", 4, nullptr, nullptr), 0);  // no name test
  EXPECT_EQ(queued_requests(), before + 2);
  // Starts from the present count, since entries queued before this test also take up places among
  // the ten.
  for (int i = queued_requests(); i < 10; i++)
    ASSERT_EQ(que_it(("Request " + std::to_string(i)).c_str(), i, nullptr, 0), 0);
  EXPECT_NE(que_it("One too many", 0, nullptr, 0), 0);
  EXPECT_EQ(queued_requests(), 10);
}

TEST(RowChecksum, WeightsByDistanceFromTheEnd) {
  const unsigned char one[] = {17};
  EXPECT_EQ(cek_row(one, 1), 0);
  const unsigned char two[] = {0, 255};
  EXPECT_EQ(cek_row(two, 2), 255);
  unsigned char many[300];
  for (int i = 0; i < 300; i++) many[i] = static_cast<unsigned char>(i);
  int expected = 0;
  // The weight wraps at 256: byte 0 gets 299 % 256 = 43, byte 43 gets 0 and byte 44 gets 255.
  for (int k = 0; k < 300; k++) expected += ((299 - k) % 256) * (255 - many[k]);
  EXPECT_EQ(cek_row(many, 300), expected);
  EXPECT_EQ(no_fn(), 0);
}

}  // namespace
