// The external product-selection telegram: framed by its carriage return
// however the bytes arrive, the checksum over the payload only, the codes
// decoded pair by pair, and telegrams too long for the buffer or the
// splitter refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/plant_io/ext_selection.h"

namespace {

std::vector<std::string> frame(ext_selection_framer& f, const std::string& bytes) {
  std::vector<std::string> out;
  char message[EXT_MESSAGE_SIZE];
  int n = 0;
  for (char c : bytes)
    if (ext_selection_add_char(f, c, message, n)) out.emplace_back(message, n);
  return out;
}

TEST(ExternalSelection, TelegramsBackToBackStayApart) {
  ext_selection_framer f;
  // Two telegrams in one read, then one cut across two reads.
  EXPECT_EQ(frame(f, "AB83\rAB83\rAB"), (std::vector<std::string>{"AB83", "AB83"}));
  EXPECT_EQ(frame(f, "83\r"), std::vector<std::string>{"AB83"});
}

TEST(ExternalSelection, ALineFeedEndsATelegramAndACrLfMakesOne) {
  ext_selection_framer f;
  EXPECT_EQ(frame(f, "AB83\r\nAB83\r\nAB83\n"), (std::vector<std::string>{"AB83", "AB83", "AB83"}));
  // Without a line end the telegram waits for the line to go quiet.
  EXPECT_TRUE(frame(f, "AB83").empty());
  char message[EXT_MESSAGE_SIZE];
  int n = 0;
  ASSERT_TRUE(ext_selection_end_quiet(f, message, n));
  EXPECT_EQ(std::string(message, n), "AB83");
  EXPECT_FALSE(ext_selection_end_quiet(f, message, n));
  // A telegram too long for the buffer is refused when the line goes quiet too.
  frame(f, std::string(EXT_MESSAGE_SIZE + 10, '4'));
  EXPECT_FALSE(ext_selection_end_quiet(f, message, n));
  EXPECT_EQ(frame(f, "AB83\r"), std::vector<std::string>{"AB83"});
}

TEST(ExternalSelection, ChecksumCoversThePayloadOnly) {
  struct Case {
    std::string message;
    int check_len;
    bool ok;
  } cases[] = {{"AB83", 2, true}, {"AB84", 2, false}, {"AB", 2, false},
               {"A", 2, false},   {"AB083", 3, true}, {"AB83", 9, false}};
  for (const Case& c : cases)
    EXPECT_EQ(check_hex_sum(c.message.data(), static_cast<int>(c.message.size()), c.check_len),
              c.ok)
        << c.message;
  ext_selection_framer f;
  const std::vector<std::string> got = frame(f, "AB83\r");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(check_hex_sum(got[0].data(), static_cast<int>(got[0].size()), 2));
}

TEST(ExternalSelection, CodesAreDecodedPairByPair) {
  char code[EXT_CODE_SIZE];
  decode_selection_code("4241", 2, code);
  EXPECT_STREQ(code, "AB");
  decode_selection_code("42414443", 4, code);
  EXPECT_STREQ(code, "ABCD");
  decode_selection_code("4241", 6, code);  // the field ends first
  EXPECT_STREQ(code, "AB");
  decode_selection_code("00414443", 4, code);  // a zero byte ends it
  EXPECT_STREQ(code, "A");
  decode_selection_code("42414443", 500, code);  // never beyond the code's room
  EXPECT_STREQ(code, "ABCD");
}

TEST(ExternalSelection, TelegramsAreDecodedPerLineOrRefused) {
  char codes[EXT_MAX_LINES][EXT_CODE_SIZE];
  int decoded = 0;
  const std::string body = "4241,4443,4645";
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  char check[8];
  snprintf(check, sizeof check, "%02X", sum & 0xFF);
  const std::string message = body + check;
  EXPECT_EQ(decode_external_selection(message.data(), static_cast<int>(message.size()), 2, 2,
                                      codes, 2, decoded),
            EXT_DECODED);
  EXPECT_EQ(decoded, 2);  // fields beyond the lines are ignored
  EXPECT_STREQ(codes[0], "AB");
  EXPECT_STREQ(codes[1], "CD");
  std::string bad = message;
  bad[0] = '5';
  EXPECT_EQ(decode_external_selection(bad.data(), static_cast<int>(bad.size()), 2, 2, codes, 2,
                                      decoded),
            EXT_BAD_CHECKSUM);
  EXPECT_EQ(decoded, 0);
  std::string many;
  for (int i = 0; i < PARS_MAX + 1; i++) many += "41,";
  EXPECT_EQ(decode_external_selection(many.data(), static_cast<int>(many.size()), 0, 2, codes, 2,
                                      decoded),
            EXT_TOO_MANY_FIELDS);
  const std::string wide(PARS_WORD_SIZE, '4');
  EXPECT_EQ(decode_external_selection(wide.data(), static_cast<int>(wide.size()), 0, 2, codes, 2,
                                      decoded),
            EXT_TOO_MANY_FIELDS);
}

TEST(ExternalSelection, ATelegramLongerThanTheBufferIsRefusedAndTheNextIsRead) {
  ext_selection_framer f;
  const std::string huge(EXT_MESSAGE_SIZE + 10, '4');
  EXPECT_TRUE(frame(f, huge + "\r").empty());
  EXPECT_EQ(frame(f, "AB83\r"), std::vector<std::string>{"AB83"});
}

}  // namespace
