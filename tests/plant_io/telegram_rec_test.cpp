// The plant telegram record against records written by hand from its field
// tables, and the refusal of values that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/plant_io/telegram_rec.h"

namespace {

std::string blanks(int n) { return std::string(n, ' '); }

std::string text_of(const telegram_rec& t) { return std::string(t.bytes, TELEGRAM_SIZE); }

// Shared starting record: cleared, then given the header ids and type, with no sub-message and
// counter 0000.
telegram_rec fresh() {
  telegram_rec t;
  telegram_clear(t);
  telegram_set_header(t, "HWOP", "QDAR", "WT");
  return t;
}

TEST(TelegramRecord, ClearedHeaderAndBlanks) {
  telegram_rec t = fresh();
  // The header takes 20 characters: two ids of 4, the counter 0000, "D ", "WT", the sub-message
  // count 00 and two blanks. The 1000 blanks after it are ten slots of 100.
  EXPECT_EQ(text_of(t), "HWOPQDAR0000D WT00  " + blanks(1000));
}

TEST(TelegramRecord, SubMessagesMatchHandWrittenSlots) {
  telegram_rec t = fresh();
  telegram_sub_values scan;
  scan.message_type = "SCAN_IN";
  scan.line_in = 2;
  scan.barcode = "ABC123";
  ASSERT_TRUE(telegram_add_sub(t, scan));
  telegram_sub_values pall;
  pall.message_type = "TO_PALL";
  pall.line_in = 1;
  pall.line_out = 3;
  pall.barcode = "XYZ";
  pall.pall_capacity = 12;
  pall.boxs_sofar = 3;
  pall.pall_id = "P-77";
  pall.with_pair = true;
  ASSERT_TRUE(telegram_add_sub(t, pall));
  int counter = 0;
  telegram_next_counter(t, counter);
  // A slot is 8 characters of type, 2 and 2 for the lines, 35 of barcode, 4 for the number pair,
  // 30 of pallet id and 19 blanks, 100 in all. The unset line out reads "00", but without
  // with_pair the number pair stays blank.
  const std::string slot0 = "SCAN_IN " "02" "00" "ABC123" + blanks(29) + blanks(4) + blanks(30) +
                            blanks(19);
  // With with_pair set, capacity 12 and count 3 stand side by side as "1203".
  const std::string slot1 = "TO_PALL " "01" "03" "XYZ" + blanks(32) + "1203" + "P-77" + blanks(26) +
                            blanks(19);
  ASSERT_EQ(slot0.size(), 100u);
  ASSERT_EQ(slot1.size(), 100u);
  EXPECT_EQ(text_of(t), "HWOPQDAR0001D WT02  " + slot0 + slot1 + blanks(800));
  EXPECT_EQ(telegram_sub_b(telegram_slot(t, 1)), 3);
  EXPECT_EQ(telegram_sub_count(t), 2);
  EXPECT_EQ(telegram_counter(t), 1);
}

TEST(TelegramRecord, ReplyExchangesIdsAndKeepsTheRest) {
  telegram_rec t = fresh();
  int counter = 4;
  telegram_next_counter(t, counter);
  telegram_sub_values v;
  v.message_type = "TO_QC";
  v.barcode = "B1";
  telegram_add_sub(t, v);
  telegram_rec reply = t;
  telegram_make_reply(reply);
  // Counter 4 was stepped to 5 before the reply was made. The reply swaps the two ids and turns D
  // into H, while counter 0005 and count 01 stay.
  EXPECT_EQ(std::string(reply.bytes, 20), "QDARHWOP0005H WT01  ");
  EXPECT_EQ(std::memcmp(reply.bytes + 20, t.bytes + 20, 1000), 0);
  EXPECT_EQ(telegram_check_received(reply.bytes, TELEGRAM_SIZE), TELEGRAM_OK);
}

TEST(TelegramRecord, CounterRunsOneToNineThousandNineHundredNinetyEight) {
  // 9998 is followed by 1, so a running counter gives neither 0 nor 9999.
  struct Case {
    int before, after;
  } cases[] = {{0, 1}, {1, 2}, {9997, 9998}, {9998, 1}};
  for (const Case& c : cases) {
    telegram_rec t = fresh();
    int counter = c.before;
    telegram_next_counter(t, counter);
    EXPECT_EQ(counter, c.after);
    EXPECT_EQ(telegram_counter(t), c.after);
  }
}

TEST(TelegramRecord, EleventhSubMessageIsRefused) {
  telegram_rec t = fresh();
  telegram_sub_values v;
  v.message_type = "SCAN_IN";
  for (int i = 0; i < 10; i++) ASSERT_TRUE(telegram_add_sub(t, v));
  // The copy shows that a refused sub-message changes nothing, the count in the header included.
  const telegram_rec before = t;
  EXPECT_FALSE(telegram_add_sub(t, v));
  EXPECT_EQ(text_of(t), text_of(before));
}

TEST(TelegramRecord, NumbersThatDoNotFitAreClampedAndReported) {
  // Too large a value becomes all nines and a negative one all zeros. The digits are written
  // either way, and only the result tells that the value did not fit.
  struct Case {
    int value, width;
    const char* field;
    bool fits;
  } cases[] = {{7, 2, "07", true},  {99, 2, "99", true},   {120, 2, "99", false},
               {-3, 2, "00", false}, {12345, 4, "9999", false}, {0, 4, "0000", true}};
  for (const Case& c : cases) {
    char field[8] = {};
    EXPECT_EQ(int_to_digits(c.value, field, c.width), c.fits) << c.value;
    EXPECT_EQ(std::string(field, c.width), c.field) << c.value;
  }
  telegram_rec t = fresh();
  telegram_sub_values v;
  v.message_type = "TO_PALL";
  v.pall_capacity = 120;
  v.boxs_sofar = 5;
  v.with_pair = true;
  // False does not mean refused here: the sub-message is stored with 120 clamped to 99, hence
  // "9905". A text that is too long, by contrast, leaves the record untouched.
  EXPECT_FALSE(telegram_add_sub(t, v));
  EXPECT_EQ(telegram_sub_count(t), 1);
  EXPECT_EQ(std::string(telegram_slot(t, 0) + SUB_PALL_CAPACITY, 4), "9905");
}

TEST(TelegramRecord, TextsLongerThanTheirFieldAreRefusedNotCut) {
  telegram_rec t = fresh();
  const telegram_rec before = t;
  telegram_sub_values v;
  v.message_type = "SCAN_IN";
  const std::string barcode(40, 'B');
  v.barcode = barcode.c_str();
  EXPECT_FALSE(telegram_add_sub(t, v));
  EXPECT_EQ(text_of(t), text_of(before));
  // 35 characters fill the barcode field to its last position, with no room kept for a terminator.
  const std::string exact(35, 'B');
  v.barcode = exact.c_str();
  EXPECT_TRUE(telegram_add_sub(t, v));
  EXPECT_EQ(std::string(telegram_slot(t, 0) + SUB_BARCODE, 35), exact);
}

TEST(TelegramRecord, ReadingRuleAndReceivedChecks) {
  // A blank counts as the digit 0 in its place, so " 7" is 07 and "7 " is 70.
  EXPECT_EQ(digits_to_int(" 7", 2), 7);
  EXPECT_EQ(digits_to_int("7 ", 2), 70);
  telegram_rec t = fresh();
  // The check wants the ids in the order QDAR, HWOP, so the record is turned into a reply first.
  telegram_make_reply(t);
  EXPECT_EQ(telegram_check_received(t.bytes, TELEGRAM_SIZE), TELEGRAM_OK);
  EXPECT_EQ(telegram_check_received(t.bytes, 100), TELEGRAM_SHORT);
  telegram_rec bad = t;
  std::memcpy(bad.bytes, "XXXX", 4);
  EXPECT_EQ(telegram_check_received(bad.bytes, TELEGRAM_SIZE), TELEGRAM_BAD_IDS);
  bad = t;
  bad.bytes[TLG_KIND] = 'Q';
  EXPECT_EQ(telegram_check_received(bad.bytes, TELEGRAM_SIZE), TELEGRAM_BAD_KIND);
  bad = t;
  // Eleven is one more than the slots a telegram holds.
  std::memcpy(bad.bytes + TLG_SUB_COUNT, "11", 2);
  EXPECT_EQ(telegram_check_received(bad.bytes, TELEGRAM_SIZE), TELEGRAM_BAD_NUMBERS);
  bad = t;
  // digits_to_int would take this blank as 0, but the check of a received counter refuses it.
  std::memcpy(bad.bytes + TLG_COUNTER, "00 1", 4);
  EXPECT_EQ(telegram_check_received(bad.bytes, TELEGRAM_SIZE), TELEGRAM_BAD_NUMBERS);
  const std::string garbage = "xxQDARHWOP";
  EXPECT_EQ(telegram_find_start(garbage.data(), static_cast<int>(garbage.size())), 2);
  // The ids may be cut by the end of the data. The position of the partial "QDA" is returned, so
  // those bytes can be kept until the rest arrives. Without even a partial match the result is the
  // whole length.
  const std::string tail = "xxxQDA";
  EXPECT_EQ(telegram_find_start(tail.data(), static_cast<int>(tail.size())), 3);
  EXPECT_EQ(telegram_find_start("zzzz", 4), 4);
}

}  // namespace
