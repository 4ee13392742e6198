/*
 * Checks how breakpars cuts a text into words and separator runs under a one-character mode, and
 * that split_words, split_words_into and is_one_word agree with it. breakpars leaves its result in
 * globals (pars, Lpars and npari for words, rubs and nrubi for runs, anystr and nany for both in
 * text order), so a test has to read or copy them before the next call. One table of cases drives
 * three parameterised tests. Pseudo-random long texts then compare the item modes, and the
 * remaining tests pin the limits and the reset of state between calls.
 */
#include "shared/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Copies the words out of the globals, so the result stays as it is when breakpars runs again.
std::vector<std::string> words() {
  std::vector<std::string> w;
  for (int i = 0; i < npari; i++) w.emplace_back(pars[i]);
  return w;
}

std::vector<std::string> runs() {
  std::vector<std::string> r;
  for (int i = 0; i < nrubi; i++) r.emplace_back(rubs[i]);
  return r;
}

struct SplitCase {
  const char* text;
  char mode;
  std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << "[" << c.text << "] mode " << c.mode; }

class TokenizerSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TokenizerSplit, GivesTheWords) {
  const SplitCase& c = GetParam();
  breakpars(c.text, c.mode);
  EXPECT_EQ(words(), c.words) << "text [" << c.text << "] mode " << c.mode;
  for (int i = 0; i < npari; i++) EXPECT_EQ(Lpars[i], static_cast<int>(c.words[i].size()));
}

// Apostrophes stay in the word and hide separators: in it's a 'b'c d the first one pairs with the
// one before b, and the one after b stays open to the end, so no space splits the text. In mode x
// a leading comma gives an empty word but a trailing one gives none, so ,a, has two words, not
// three.
INSTANTIATE_TEST_SUITE_P(
    Modes, TokenizerSplit,
    ::testing::Values(
        SplitCase{"  robot   one|two ", 'w', {"robot", "one", "two"}},
        SplitCase{"a 'b c' d", 'w', {"a", "'b c'", "d"}},
        SplitCase{"1,\"a,b\",,3", 'x', {"1", "\"a,b\"", "", "3"}},
        SplitCase{",a,", 'x', {"", "a"}},
        SplitCase{"[Robot 1] x", '[', {"Robot 1", "x"}},
        SplitCase{"ab@cd@ef", '@', {"ab", "ef"}},
        SplitCase{"a*b+c-d/e", '+', {"a", "b", "c", "d", "e"}},
        SplitCase{"Key: v1|v2", ':', {"Key", " v1", "v2"}},
        SplitCase{"12.05.26 10:30", 'D', {"12", "05", "26", "10", "30"}},
        SplitCase{"C:\\a b\\c", 'O', {"C:", "a b", "c"}},
        SplitCase{"x(1)+y[2]", 's', {"x", "1", "y", "2"}},
        SplitCase{"a&b.c:d", 'a', {"a", "b", "c", "d"}},
        SplitCase{"a, b;c", 'z', {"a", "b", "c"}},
        SplitCase{" a | b |", '|', {" a ", " b "}},
        SplitCase{"a~b", '~', {"a", "b"}},
        SplitCase{"a\tb c", '\t', {"a", "b c"}},
        SplitCase{"a b", '?', {"a b"}},
        SplitCase{"'a|b' c|'d", '|', {"'a|b' c", "'d"}},
        SplitCase{"x\t y\x01z|", 'w', {"x", "y", "z"}},
        SplitCase{"a 'b c", 'w', {"a", "'b c"}},
        SplitCase{"it's a 'b'c d", 'w', {"it's a 'b'c d"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::to_string(info.index); });

// split_words has no limits of its own but finds the same words, less the
// empty ones; the item reader's modes take a path of their own.
TEST_P(TokenizerSplit, SplitWordsFindsTheSameWords) {
  const SplitCase& c = GetParam();
  std::vector<std::string> expected;
  for (const std::string& w : c.words)
    if (!w.empty()) expected.push_back(w);
  std::vector<std::string> got;
  for (std::string_view w : split_words(c.text, c.mode)) got.emplace_back(w);
  EXPECT_EQ(got, expected) << "text [" << c.text << "] mode " << c.mode;
}

// is_one_word answers exactly when breakpars gives the text back whole.
TEST_P(TokenizerSplit, OneWordWhenTheTextComesBackWhole) {
  const SplitCase& c = GetParam();
  // Just two rows are whole: a b in mode ? and it's a 'b'c d in mode w.
  const bool whole = c.words.size() == 1 && c.words[0] == c.text;
  EXPECT_EQ(is_one_word(c.text, c.mode), whole) << "text [" << c.text << "] mode " << c.mode;
}

TEST(Tokenizer, OneWordInTheFieldKeysMode) {
  // Declared ahead of the table, which keeps a pointer into it; PARS_WORD_SIZE characters are
  // already too many for one word.
  const std::string too_long(PARS_WORD_SIZE, 'k');
  const struct {
    const char* text;
    bool one;
  } cases[] = {
      {"Count:", true},        {"O_Lines[2]:", true},  {"it's", true},        {"'a b'", true},
      {"Count: x", false},     {"Count:,Tool:", false}, {"\"Count:\"", false}, {"<Count:>", false},
      {"a\tb", false},         {"", false},             {too_long.c_str(), false},
  };
  // Leaves two known words in the globals; is_one_word must answer without disturbing them, so
  // they are put back after each breakpars call below.
  breakpars("left alone", 'w');
  for (const auto& c : cases) {
    EXPECT_EQ(is_one_word(c.text, 'F'), c.one) << "[" << c.text << "]";
    if (c.one) {
      breakpars(c.text, 'F');
      ASSERT_EQ(npari, 1) << c.text;
      EXPECT_STREQ(pars[0], c.text);
      breakpars("left alone", 'w');
    }
  }
  EXPECT_EQ(is_one_word(nullptr, 'F'), false);
  EXPECT_EQ(npari, 2) << "the tokenizer's words are not touched";
  EXPECT_STREQ(pars[1], "alone");
}

TEST(Tokenizer, SplitWordsStopsAfterTheWordsAsked) {
  std::vector<std::string_view> words;
  for (int mode : {'w', '|', ','}) {
    split_words_into("one two|three,four", mode, &words, 1);
    ASSERT_EQ(words.size(), 1u) << static_cast<char>(mode);
    split_words_into("one two|three,four", mode, &words);
    EXPECT_EQ(words[0], split_words("one two|three,four", mode)[0]);
  }
  split_words_into("a b c", 'w', &words, 2);
  EXPECT_EQ(words, (std::vector<std::string_view>{"a", "b"}));
  split_words_into("a b c", 'w', &words, 0);
  EXPECT_TRUE(words.empty());
}

// The item reader's modes find the words of longer texts as breakpars does,
// wherever a word, an apostrophe or a 0 stands against the sixteen-byte steps,
// also when the split stops after a few words.
TEST(Tokenizer, ItemModesSplitLongTextsAsBreakpars) {
  const std::string word_bytes = "ab:;.-\xE8\xC3";
  const std::map<int, std::string> separators = {{'w', " \t|\x01\r"}, {'|', "|"}};
  // A fixed seed repeats the same texts on every run; the high bits are used because the low ones
  // of such a generator repeat quickly.
  unsigned seed = 12345;
  const auto next = [&seed](unsigned below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  std::vector<std::string_view> got;
  for (const auto& [mode, between] : separators)
    for (size_t length = 0; length <= 140; length++)
      for (int variant = 0; variant < 6; variant++) {
        std::string text;
        while (text.size() < length) {
          // Words take 2 to 13 bytes and runs 1 to 3, so 140 bytes hold at most 47 words, below
          // the sixty that breakpars stores.
          const size_t word = 2 + next(12);
          for (size_t k = 0; k < word; k++) text += word_bytes[next(word_bytes.size())];
          const size_t run = 1 + next(3);
          for (size_t k = 0; k < run; k++) text += between[next(between.size())];
        }
        text.resize(length);
        // Some texts hold an apostrophe or a 0 somewhere.
        if (length > 0 && variant >= 3) text[next(length)] = variant == 5 ? '\0' : '\'';
        // breakpars stops at the first 0, while split_words_into gets the whole string and has to
        // stop there by itself.
        breakpars(text.c_str(), mode);
        std::vector<std::string> expected;
        for (const std::string& w : words())
          if (!w.empty()) expected.push_back(w);
        for (const size_t most : {size_t{1}, size_t{2}, SIZE_MAX}) {
          split_words_into(text, mode, &got, most);
          const std::vector<std::string> first(
              expected.begin(), expected.begin() + std::min(most, expected.size()));
          EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), first)
              << "mode " << static_cast<char>(mode) << " length " << length << " variant "
              << variant << " most " << most;
        }
      }
}

TEST(Tokenizer, CountsRunsAndOrdersEverythingInAnystr) {
  breakpars("  robot   one|two ", 'w');
  EXPECT_EQ(npari, 3);
  EXPECT_EQ(nrubi, 4);
  // fword matches the one-based place of the first word in anystr: 2 after leading spaces, 1 when
  // the text starts with a word.
  EXPECT_EQ(fword, 2);
  ASSERT_EQ(nany, 7);
  const char* expected[] = {"  ", "robot", "   ", "one", "|", "two", " "};
  for (int i = 0; i < 7; i++) EXPECT_STREQ(anystr[i], expected[i]) << i;
  EXPECT_EQ(cnum, 900);
  breakpars("word", 'w');
  EXPECT_EQ(fword, 1);
}

TEST(Tokenizer, EmptyAndNullTextsGiveNothing) {
  // Filled first, so that the empty text has old words to clear.
  breakpars("a b c", 'w');
  breakpars("", 'w');
  EXPECT_EQ(npari, 0);
  EXPECT_EQ(nrubi, 0);
  EXPECT_EQ(fword, 0);
  EXPECT_STREQ(pars[0], "");
  breakpars(nullptr, 'w');
  EXPECT_EQ(npari, 0);
}

TEST(Tokenizer, LongWordIsSplitAndOnlyTheFirstThousandCharactersAreRead) {
  const std::string text(1500, 'k');
  breakpars(text.c_str(), 'w');
  ASSERT_EQ(npari, 2);
  // 899 and 101 make the 1,000 characters read; the other 500 are dropped, and an empty run parts
  // the two pieces.
  EXPECT_EQ(Lpars[0], 899);
  EXPECT_EQ(Lpars[1], 101);
  ASSERT_EQ(nrubi, 1);
  EXPECT_STREQ(rubs[0], "");
}

TEST(Tokenizer, LongSeparatorRunIsSplitWithAnEmptyWord) {
  const std::string text = "a" + std::string(150, ' ') + "b";
  breakpars(text.c_str(), 'w');
  // The 150 spaces are stored as runs of 99 and 51, with an empty word between them to keep words
  // and runs alternating.
  EXPECT_EQ(words(), (std::vector<std::string>{"a", "", "b"}));
  ASSERT_EQ(nrubi, 2);
  EXPECT_EQ(std::string(rubs[0]).size(), 99u);
  EXPECT_EQ(std::string(rubs[1]).size(), 51u);
}

TEST(Tokenizer, StoresAtMostSixtyWords) {
  std::string text;
  for (int i = 0; i < 200; i++) text += "w" + std::to_string(i) + " ";
  breakpars(text.c_str(), 'w');
  EXPECT_EQ(npari, 60);
  EXPECT_STREQ(pars[59], "w59");
  EXPECT_LE(nrubi, 60);
  // Sixty words and the runs between them exceed sixty pieces, so anystr fills up before the last
  // stored word.
  EXPECT_LE(nany, 60);
}

TEST(Tokenizer, HighBytesAreWordCharacters) {
  // Bytes above 0x7F are negative where char is signed and must not pass for control characters or
  // blanks.
  breakpars("\xc3\xa9t\xc3\xa9 \xff\x80", 'w');
  EXPECT_EQ(words(), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "\xff\x80"}));
}

TEST(Tokenizer, StateOfBracketsAndQuotesDoesNotCarryOver) {
  // Were the open bracket remembered, the space in the next text would be kept inside one word, as
  // in [Robot 1].
  breakpars("[open", '[');
  breakpars("a b", '[');
  EXPECT_EQ(words(), (std::vector<std::string>{"a", "b"}));
  breakpars("\"open,", 'x');
  breakpars("a,b", 'x');
  EXPECT_EQ(words(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(runs(), (std::vector<std::string>{","}));
}

}  // namespace
