// The telegram disk store on real files in a temporary folder: records
// byte for byte as written by hand, drains of ten in the order stored, the
// end of a drain deleting the file, and records kept until delivered so
// that a restart or a dropped link loses none.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/plant_io/telegram_store.h"
#include "shared/folders.h"
#include "shared/text_utils.h"

namespace fs = std::filesystem;

namespace {

class TelegramStore : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("telegram_store_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    str_set(WORKING_DIRECTORY, (root / "work").c_str(), TEXT_SIZE);
    telegram_store = telegram_store_state{};
    open_telegram_store();
  }
  // The store's names point into this case's folder: a later start would
  // make that folder again.
  void TearDown() override {
    fs::remove_all(root);
    telegram_store = telegram_store_state{};
  }

  std::vector<unsigned char> file_bytes() {
    std::ifstream in(root / "BORE_DATA" / "BORE.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Stores telegrams of the given sizes; sub-message n carries barcode "B<n>".
  void store(const std::vector<int>& sizes) {
    for (int size : sizes) {
      telegram_rec t;
      telegram_clear(t);
      telegram_set_header(t, "HWOP", "QDAR", "WT");
      for (int i = 0; i < size; i++) {
        const std::string barcode = "B" + std::to_string(next++);
        telegram_sub_values v;
        v.message_type = "SCAN_IN";
        v.line_in = 1;
        v.barcode = barcode.c_str();
        telegram_add_sub(t, v);
      }
      ASSERT_TRUE(store_telegram_on_disk(t));
    }
  }

  static std::vector<std::string> barcodes(const queued_telegram& q) {
    std::vector<std::string> out;
    for (int i = 0; i < telegram_sub_count(q.telegram); i++) {
      std::string b(telegram_slot(q.telegram, i) + SUB_BARCODE, TELEGRAM_BARCODE_WIDTH);
      out.push_back(b.substr(0, b.find(' ')));
    }
    return out;
  }

  static std::vector<std::string> expected(int from, int count) {
    std::vector<std::string> out;
    for (int i = from; i < from + count; i++) out.push_back("B" + std::to_string(i));
    return out;
  }

  fs::path root;
  int next = 0;
};

TEST_F(TelegramStore, RecordsAreTheFieldTableByteForByte) {
  telegram_rec t;
  telegram_clear(t);
  telegram_set_header(t, "HWOP", "QDAR", "WT");
  telegram_sub_values v;
  v.message_type = "TO_QC";
  v.line_in = 3;
  v.barcode = "4711";
  telegram_add_sub(t, v);
  const double before = stored_record_time();
  ASSERT_TRUE(store_telegram_on_disk(t));
  const std::vector<unsigned char> bytes = file_bytes();
  ASSERT_EQ(bytes.size(), 112u);
  double when = 0;
  std::memcpy(&when, bytes.data(), 8);  // the machine is little-endian, as the file
  EXPECT_NEAR(when, before, 2.0 / 86400);
  EXPECT_GT(when, 40000.0);  // a day after 1999 counted from 30 December 1899
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[9], 1);
  const std::string slot = "TO_QC   " "03" "00" "4711" + std::string(31 + 4 + 30 + 19, ' ');
  EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 110), slot);
  EXPECT_EQ(bytes[110], 0);
  EXPECT_EQ(bytes[111], 0);
}

TEST_F(TelegramStore, AppendsOneRecordPerSubMessage) {
  store({3});
  EXPECT_EQ(file_bytes().size(), 336u);
  store({0});
  EXPECT_EQ(file_bytes().size(), 336u);
}

TEST_F(TelegramStore, DrainsInTensInOrderAndDeletesAtTheEnd) {
  struct Case {
    std::vector<int> stored;
    std::vector<int> drains;  // sub-messages per drain, in order
  } cases[] = {{{10, 10, 5}, {10, 10, 5}}, {{4, 6}, {10}}, {{3, 3, 3, 1}, {10}}};
  for (const Case& c : cases) {
    fs::remove(root / "BORE_DATA" / "BORE.dat");
    open_telegram_store();
    next = 0;
    store(c.stored);
    int from = 0;
    for (int n : c.drains) {
      queued_telegram q;
      ASSERT_TRUE(load_telegrams_from_disk(q));
      EXPECT_EQ(barcodes(q), expected(from, n));
      from += n;
      mark_stored_delivered(q);
    }
    queued_telegram last;
    EXPECT_FALSE(load_telegrams_from_disk(last));
    EXPECT_FALSE(telegram_store_exists());
    EXPECT_FALSE(telegram_store.store_mode);
    EXPECT_FALSE(telegram_store.store_pending);
  }
}

TEST_F(TelegramStore, UndeliveredRecordsComeBackAfterADropOrARestart) {
  store({10, 5});
  queued_telegram first;
  ASSERT_TRUE(load_telegrams_from_disk(first));
  mark_stored_delivered(first);
  queued_telegram second;
  ASSERT_TRUE(load_telegrams_from_disk(second));
  EXPECT_EQ(barcodes(second), expected(10, 5));
  // The link drops before the second telegram is confirmed.
  rewind_telegram_store();
  queued_telegram again;
  ASSERT_TRUE(load_telegrams_from_disk(again));
  EXPECT_EQ(barcodes(again), expected(10, 5));
  // A restart: the read position begins at 0 and passes over taken records.
  telegram_store = telegram_store_state{};
  open_telegram_store();
  EXPECT_TRUE(telegram_store.store_pending);
  queued_telegram after_restart;
  ASSERT_TRUE(load_telegrams_from_disk(after_restart));
  EXPECT_EQ(barcodes(after_restart), expected(10, 5));
  // Newer sub-messages stored meanwhile follow the older ones.
  store({2});
  mark_stored_delivered(after_restart);
  queued_telegram newer;
  ASSERT_TRUE(load_telegrams_from_disk(newer));
  EXPECT_EQ(barcodes(newer), expected(15, 2));
}

TEST_F(TelegramStore, CounterIsKeptAcrossARestart) {
  EXPECT_EQ(load_telegram_counter(), 0);
  save_telegram_counter(41);
  telegram_store = telegram_store_state{};
  EXPECT_EQ(load_telegram_counter(), 41);
}

}  // namespace
