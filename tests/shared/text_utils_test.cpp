/*
 * Checks the helpers for C texts: copying, joining, cutting, trimming, comparing, searching,
 * replacing and splitting into fields. Many tests run a table of cases, and those on bounds write
 * into a Guarded buffer to see that nothing beyond the given size was touched. Several helpers
 * leave results in shared variables: whole, thepos and ser_end, bits and lbit, broke and broke_rr.
 * These have to be read before the next call that sets them, which is why the checks follow each
 * call directly.
 */
#include "shared/text_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A text buffer with guard bytes on both sides. mark() takes a snapshot;
// unchanged_from(pos) tells whether nothing was written before the text or at
// or behind position pos since then.
struct Guarded {
  // The text starts 32 bytes into raw and has another 32 behind it, so a write slightly off either
  // end lands in memory the test owns and can inspect.
  static constexpr int kGuard = 32;
  char raw[kGuard + TEXT_SIZE + kGuard];
  char snapshot[sizeof raw];
  explicit Guarded(const char* initial = "") {
    std::memset(raw, 0x5a, sizeof raw);
    // A filler other than zero makes a stray terminator visible, which a cleared buffer would
    // hide.
    std::memset(text(), 0x7b, TEXT_SIZE);
    std::strcpy(text(), initial);
    mark();
  }
  char* text() { return raw + kGuard; }
  void mark() { std::memcpy(snapshot, raw, sizeof raw); }
  // pos counts from the start of the text. With pos equal to the size given to a helper, bytes 0
  // to size - 1 may have changed, and the rest up to the end of the rear guard may not.
  bool unchanged_from(int pos) const {
    return std::memcmp(raw, snapshot, kGuard) == 0 &&
           std::memcmp(raw + kGuard + pos, snapshot + kGuard + pos, sizeof raw - kGuard - pos) == 0;
  }
};

// The size includes the terminator: 5 leaves room for "abcd", and 1 gives an empty text. A null
// source, a null target or a size of 0 writes nothing, not even a terminator.
TEST(TextCopying, StrSetKeepsItsBound) {
  struct Case {
    const char* src;
    int size;
    const char* expected;
  };
  const Case cases[] = {
      {"abcdefg", 5, "abcd"}, {"abc", 900, "abc"}, {"abc", 1, ""}, {"abc", 4, "abc"},
      {"abcd", 4, "abc"},     {"", 5, ""},
  };
  for (const Case& c : cases) {
    Guarded g("xyz");
    str_set(g.text(), c.src, c.size);
    EXPECT_STREQ(g.text(), c.expected) << c.src << " size " << c.size;
    EXPECT_TRUE(g.unchanged_from(c.size)) << c.src << " size " << c.size;
  }
  Guarded keep("kept");
  str_set(keep.text(), nullptr, 10);
  EXPECT_STREQ(keep.text(), "kept");
  str_set(nullptr, "x", 10);
  str_set(keep.text(), "zzz", 0);
  EXPECT_STREQ(keep.text(), "kept");
  EXPECT_TRUE(keep.unchanged_from(0));
}

TEST(TextCopying, AddStringAppendsWithinTheBufferOnly) {
  Guarded g("12345678");
  add_string(g.text(), "abcdef", 10);
  EXPECT_STREQ(g.text(), "12345678");  // size 10 or less changes nothing
  // The size is that of the whole buffer, not of the piece added: 11 less the terminator and the 8
  // characters present leaves 2, hence "ab".
  add_string(g.text(), "abcdef", 11);
  EXPECT_STREQ(g.text(), "12345678ab");
  EXPECT_TRUE(g.unchanged_from(11));

  Guarded h("ab");
  add_string(h.text(), "cd", 900);
  EXPECT_STREQ(h.text(), "abcd");
  EXPECT_EQ(add_string(nullptr, "x", 900), nullptr);
  add_string(h.text(), nullptr, 900);
  EXPECT_STREQ(h.text(), "abcd");

  // An unterminated destination is cut, not run past.
  char small[16];
  std::memset(small, 'q', sizeof small);
  // No terminator lies within the first 12 bytes, so the last of them, index 11, becomes one, and
  // nothing is appended.
  add_string(small, "zz", 12);
  EXPECT_EQ(small[11], 0);
  EXPECT_EQ(small[12], 'q');
}

TEST(TextCopying, JoiningAndCutting) {
  Guarded g;
  str_adds(g.text(), "Robot", "_One", 8);
  EXPECT_STREQ(g.text(), "Robot_O");
  EXPECT_TRUE(g.unchanged_from(8));
  std::strcpy(g.text(), "ab");
  str_adds(g.text(), g.text(), "cd", 900);  // dst may be the first text
  EXPECT_STREQ(g.text(), "abcd");
  str_adds(g.text(), "x", g.text(), 900);  // or the second
  EXPECT_STREQ(g.text(), "xabcd");

  Guarded m;
  // The result is the length of the first text, which is where the second one begins.
  EXPECT_EQ(m123str(m.text(), "Line", "_tail", 900), 4);
  EXPECT_STREQ(m.text(), "Line_tail");
  EXPECT_EQ(m123str(m.text(), m.text(), "!", 900), 9);  // appended in place
  EXPECT_STREQ(m.text(), "Line_tail!");
  // A first text that does not fit gives the size, 6, although five characters are stored, so the
  // result is not the length of what was written.
  EXPECT_EQ(m123str(m.text(), "abcdefgh", "xyz", 6), 6);
  EXPECT_STREQ(m.text(), "abcde");

  Guarded j("one");
  // A blank is put between the two texts, and a text that does not fit is left out whole, not cut.
  EXPECT_EQ(join_strings(j.text(), "two", 900), 0);
  EXPECT_STREQ(j.text(), "one two");
  join_strings(j.text(), "three", 12);  // 7 + 5 is not below 10: unchanged
  EXPECT_STREQ(j.text(), "one two");

  char out[TEXT_SIZE];
  // wholestr returns its second argument, and the joined text has to be fetched from whole.
  // makestr writes it to its target and to whole as well.
  EXPECT_STREQ(wholestr("ab", "cd"), "cd");
  EXPECT_STREQ(whole, "abcd");
  makestr(out, "left", "right");
  EXPECT_STREQ(out, "leftright");
  EXPECT_STREQ(whole, "leftright");
  // The joined text is cut to 899 characters and a terminator, even when the first text alone is
  // longer.
  std::string long_text(1200, 'w');
  wholestr(long_text.c_str(), "x");
  EXPECT_EQ(std::strlen(whole), 899u);
}

TEST(TextCopying, PiecesOfTexts) {
  struct Case {
    const char* what;
    int pos;
    int n;
    const char* expected;
  };
  // Positions count from 0, and a count past the end gives what is left. A start at or behind the
  // end, a negative start and a count of 0 give an empty text.
  const Case mids[] = {{"abcdef", 2, 3, "cde"}, {"abcdef", 4, 10, "ef"}, {"abc", 3, 2, ""},
                       {"abc", 7, 2, ""},       {"abc", 0, 0, ""},       {"abc", -1, 2, ""}};
  char out[TEXT_SIZE];
  for (const Case& c : mids) {
    midstr(out, c.what, c.pos, c.n);
    EXPECT_STREQ(out, c.expected) << c.what << " " << c.pos << " " << c.n;
  }
  leftstr(out, "abcdef", 2);
  EXPECT_STREQ(out, "ab");
  leftstr(out, "ab", 9);
  EXPECT_STREQ(out, "ab");
  rightstr(out, "abcdef", 2);
  EXPECT_STREQ(out, "ef");
  rightstr(out, "ab", 9);
  EXPECT_STREQ(out, "ab");

  Guarded o("abcdef");
  // Characters are overwritten, not inserted, so the text grows only when the piece reaches past
  // its old end.
  overstr(o.text(), "XY", 2, 900);
  EXPECT_STREQ(o.text(), "abXYef");
  overstr(o.text(), "123456", 4, 8);  // at most 8 - 4 - 1 characters
  EXPECT_STREQ(o.text(), "abXY123");
  EXPECT_TRUE(o.unchanged_from(8));
  overstr(o.text(), "zz", 7, 8);  // no room: nothing written
  EXPECT_STREQ(o.text(), "abXY123");
}

TEST(TextFilling, BlanksCaseAndTrimming) {
  Guarded b;
  // The size includes the terminator here too, so 5 gives four blanks, and the result is the
  // number of blanks.
  EXPECT_EQ(blankstr(b.text(), 5), 4);
  EXPECT_STREQ(b.text(), "    ");
  EXPECT_TRUE(b.unchanged_from(5));
  EXPECT_EQ(blankstr(b.text(), 1), 0);
  EXPECT_STREQ(b.text(), "");
  EXPECT_EQ(blankstr(b.text(), 0), 0);

  char s[8] = "a\tb";
  // Works on a count of bytes and does not stop at the terminator: the zero at index 3 turns into
  // a blank as well, while the tab stays. Hence the comparison by bytes.
  EXPECT_EQ(blankspace(s, 5), 5);
  EXPECT_EQ(std::memcmp(s, " \t   ", 5), 0);

  char low[] = "ABC-xyZ\xc3\x84";
  // The second argument limits how many characters are changed; 3 leaves the capital Z further on
  // as it was.
  lowstr(low, 3);
  EXPECT_STREQ(low, "abc-xyZ\xc3\x84");
  lowstr(low, 900);
  EXPECT_STREQ(low, "abc-xyz\xc3\x84");  // bytes of other letters are left alone

  Guarded p;
  press_str(p.text(), " a b\tc  d ", 900);
  EXPECT_STREQ(p.text(), "abcd");
  p.mark();
  press_str(p.text(), "abcdef", 4);  // at most size - 2 characters stored
  EXPECT_STREQ(p.text(), "ab");
  EXPECT_TRUE(p.unchanged_from(4));

  struct Trim {
    const char* before;
    const char* after;
  };
  // Not each control code is trimmed: 1, 2, tab, line feed and carriage return go, 14 stays.
  const Trim trims[] = {{"Robot  ", "Robot"},    {"Robot\r\n", "Robot"}, {"a\t\t", "a"},
                        {"  ", ""},              {"", ""},               {"x\x0e", "x\x0e"},
                        {"tail\x01\x02", "tail"}};
  for (const Trim& t : trims) {
    char text[32];
    std::strcpy(text, t.before);
    rtrail(text);
    EXPECT_STREQ(text, t.after);
  }
  std::string long_text(1999, 'x');
  long_text += ' ';
  rtrail(long_text.data());  // 2,000 characters are left untouched
  EXPECT_EQ(long_text.back(), ' ');
  rtrail(nullptr);
}

TEST(TextTests, Lengths) {
  EXPECT_EQ(lengthstr("abc"), 3);
  EXPECT_EQ(lengthstr(nullptr), 0);
  EXPECT_EQ(length_word("Robot One"), 5);
  EXPECT_EQ(length_word("ab\x05" "cd"), 2);
  // The octets 5 and 21 are both control codes, yet only the first ends a word.
  EXPECT_EQ(length_word("ab\x15" "cd"), 5);  // codes 21 to 31 are word characters
  EXPECT_EQ(length_word(nullptr), 0);
  // Line ends are left out of the count, but the blank before them is part of it.
  EXPECT_EQ(length_real("ab \r\n"), 3);
  // Tells whether a text holds anything besides blanks, tabs and line ends; null counts as holding
  // nothing.
  EXPECT_EQ(test_string(" \t\r\n"), 0);
  EXPECT_EQ(test_string(" x "), 1);
  EXPECT_EQ(test_string(nullptr), 0);
}

// 1 means equal here, the reverse of compare_strings below, where equal texts give 0. Blanks and
// tabs at the end do not count, but those at the beginning and the case of letters do.
TEST(TextComparisons, StringsCompare) {
  struct Case {
    const char* a;
    const char* b;
    int equal;
  };
  const Case cases[] = {
      {"Robot", "Robot", 1},   {"Robot", "Robot  ", 1}, {"Robot\t", "Robot", 1},
      {"Robot", "robot", 0},   {" Robot", "Robot", 0},  {"Robot", "Robot x", 0},
      {"", "", 1},             {"", "  ", 1},           {"Rob", "Robot", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strings_compare(c.a, c.b), c.equal) << "[" << c.a << "] [" << c.b << "]";
    EXPECT_EQ(strings_compare(c.b, c.a), c.equal) << "[" << c.b << "] [" << c.a << "]";
  }
  // A null text equals nothing, not even an empty text.
  EXPECT_EQ(strings_compare(nullptr, ""), 0);
  EXPECT_EQ(strings_compare("", nullptr), 0);
  // Texts that agree over the first 900 positions are equal.
  std::string a(1000, 'a');
  std::string b = a;
  // Index 950 lies behind the 900 positions compared, so this difference goes unnoticed.
  b[950] = 'b';
  EXPECT_EQ(strings_compare(a.c_str(), b.c_str()), 1);
}

TEST(TextComparisons, OrderingComparisons) {
  EXPECT_EQ(compare_strings("abc", "abd"), -1);
  EXPECT_EQ(compare_strings("abd", "abc"), 1);
  EXPECT_EQ(compare_strings("abc", "abc"), 0);
  EXPECT_EQ(compare_strings("ab", "abc"), -1);
  EXPECT_EQ(compare_strings("abc", "ab"), 1);
  EXPECT_EQ(compare_strings("\xc3", "a"), -1);  // signed codes: 0xC3 orders first
  std::string x(300, 'x');
  std::string y = x;
  // Index 260 is behind the 250 positions that count here, so the two texts are reported as equal.
  y[260] = 'y';
  EXPECT_EQ(compare_strings(x.c_str(), y.c_str()), 0);  // only 250 positions count

  // Writable arrays, because cmpstr_it trims its arguments. Only the blanks at the end are
  // removed; those at the beginning stay in the text but are passed over in comparing, so "  Name"
  // and "\tName" are equal.
  char a[] = "  Name  ";
  char b[] = "\tName";
  EXPECT_EQ(cmpstr_it(a, b), 0);
  EXPECT_STREQ(a, "  Name");  // trimmed in place
  char c[] = "Alpha";
  char d[] = "Beta";
  EXPECT_LT(cmpstr_it(c, d), 0);
  EXPECT_GT(cmpstr_it(d, c), 0);
}

TEST(TextSearching, FindsAndReportsPositions) {
  // pos is the index of the first matching character and end the index just behind the last:
  // "ROBOT" in "xROBOTx" gives 1 and 6. With search_low the pattern has to be in small letters
  // already, since only the text is lowered. flexi_search reports positions in the text without
  // its blanks: "x R O B" becomes "xROB", which gives 1 and 4.
  struct Case {
    int (*fn)(const char*, const char*);
    const char* text;
    const char* pattern;
    int found;
    int pos;
    int end;
  };
  const Case cases[] = {
      {search, "xROBOTx", "ROBOT", 1, 1, 6},
      {search, "xROBOTx", "robot", 0, 0, 0},
      {search, "abc", "", 0, 0, 0},
      {search_last, "abab", "ab", 1, 2, 4},
      {search_last, "aaaa", "aa", 1, 2, 4},  // overlapping: every start is tried
      {search_low, "xROBOTx", "robot", 1, 1, 6},
      {search_low, "xROBOTx", "Robot", 0, 0, 0},
      {search_insensitive, "xROBOTx", "robot", 1, 1, 6},
      {search_insensitive, "a@b", "`", 1, 1, 2},  // 32 apart
      {search_insensitive, "ab", "b ", 0, 0, 0},  // the terminator never matches a blank
      {flexi_search, "x R O B", "ROB", 1, 1, 4},
  };
  for (const Case& c : cases) {
    // -7 is a value no search produces, so a failed search that wrote to either variable would be
    // noticed.
    thepos = -7;
    ser_end = -7;
    EXPECT_EQ(c.fn(c.text, c.pattern), c.found) << c.text << " / " << c.pattern;
    if (c.found) {
      EXPECT_EQ(thepos, c.pos) << c.text << " / " << c.pattern;
      EXPECT_EQ(ser_end, c.end) << c.text << " / " << c.pattern;
    } else {
      EXPECT_EQ(thepos, -7);  // a failed search leaves the results alone
      EXPECT_EQ(ser_end, -7);
    }
  }
  EXPECT_EQ(search(nullptr, "a"), 0);
  EXPECT_EQ(search("a", nullptr), 0);
}

TEST(TextReplacing, ReplacevResumesBehindTheReplacement) {
  char text[TEXT_SIZE] = "aXXb";
  // After the X at index 1 is replaced, the scan goes on at index 3, one past the end of the
  // replacement. The X at index 2 is skipped and takes a second call.
  EXPECT_EQ(replacev(text, "X", "Y", 900), 1);
  EXPECT_STREQ(text, "aYXb");
  EXPECT_EQ(replacev(text, "X", "Y", 900), 1);
  EXPECT_STREQ(text, "aYYb");
  EXPECT_EQ(replacev(text, "X", "Y", 900), 0);

  struct Case {
    const char* before;
    const char* pattern;
    const char* replacement;
    int size;
    const char* after;
  };
  // In the last case the first "a" becomes "aa", giving "aaa", and the scan goes on at index 3,
  // the end. It never looks at what it has just inserted.
  const Case cases[] = {
      {"Line # of #", "#", "12", 900, "Line 12 of 12"},
      {"abcabc", "abc", "", 900, "abc"},  // the scan steps one past the empty insert
      {"path/NAME.txt", "NAME", "Robot_Long_Name", 900, "path/Robot_Long_Name.txt"},
      {"x-NAME-y", "NAME", "Robot", 12, "x-Robot-y"},
      {"x-NAME-yyyy", "NAME", "Robot", 12, "x-Robot-yyy"},  // cut at size - 1
      {"keep NAME", "NAME", "v", 10, "keep "},              // cut at the match
      {"aa", "a", "aa", 900, "aaa"},                        // no endless loop
  };
  for (const Case& c : cases) {
    Guarded g(c.before);
    replacev(g.text(), c.pattern, c.replacement, c.size);
    EXPECT_STREQ(g.text(), c.after) << c.before;
    EXPECT_TRUE(g.unchanged_from(c.size));
  }
  char mixed[TEXT_SIZE] = "Robot ROBOT robot";
  // All three names are replaced, yet the result is 1: it tells that something was replaced, not
  // how often.
  EXPECT_EQ(replacev_insensitive(mixed, "robot", "R1", 900), 1);
  EXPECT_STREQ(mixed, "R1 R1 R1");
  char line[TEXT_SIZE] = "Line#";
  EXPECT_STREQ(replace_excla(line, 900, 12), "Line12");
}

// The replacement is written over the match and the rest of the text is not moved, so both should
// have the same length. In "aaa" the scan goes on behind the first match, and the single "a" left
// over no longer matches "aa".
TEST(TextReplacing, SameLengthReplace) {
  struct Case {
    const char* before;
    const char* pattern;
    const char* replacement;
    int result;
    const char* after;
  };
  const Case cases[] = {
      {"a-b-c", "-", "+", 1, "a+b+c"},
      {"aaa", "aa", "bb", 1, "bba"},
      {"abcdef", "cd", "X", 1, "abX"},  // a shorter replacement ends the text
      {"ab", "abc", "xyz", 0, "ab"},
      {"none", "x", "y", 0, "none"},
  };
  for (const Case& c : cases) {
    char text[32];
    std::strcpy(text, c.before);
    EXPECT_EQ(replace(text, c.pattern, c.replacement), c.result) << c.before;
    EXPECT_STREQ(text, c.after) << c.before;
  }
}

// The result points into the text given, so it lasts as long as that text. Number 0 is the whole
// text, and a number beyond the last comma gives the terminator, not null.
TEST(TextReplacing, NthComma) {
  char text[] = "a,b,c";
  EXPECT_STREQ(nth_comma_string(text, 0), "a,b,c");
  EXPECT_STREQ(nth_comma_string(text, 2), "c");
  char short_text[] = "a,b";
  char* end = nth_comma_string(short_text, 5);
  EXPECT_EQ(end, short_text + 3);
  EXPECT_EQ(*end, 0);
}

TEST(TextFields, TypeAndRemnant) {
  // The colon is part of the result and is added when the text has none, so even an empty text
  // gives ":".
  EXPECT_STREQ(get_type("[Robot:xyz]"), "Robot:");
  EXPECT_STREQ(get_type("[Robot]"), "Robot:");
  EXPECT_STREQ(get_type(""), ":");
  std::string long_key = "[" + std::string(150, 'k') + ":v]";
  // The 150 characters are cut to 100, and the colon makes 101.
  EXPECT_EQ(std::strlen(get_type(long_key.c_str())), 101u);

  // The value is what stands behind the colon, up to the closing bracket. Its first blank is
  // dropped wherever it stands, and blanks at its end are trimmed: "  value  " keeps one of its
  // two leading blanks.
  EXPECT_STREQ(get_remnant("[Robot: R1 left]"), "R1 left");
  EXPECT_STREQ(get_remnant("[Robot:R1 left]"), "R1left");  // the first blank is dropped
  EXPECT_STREQ(get_remnant("[Robot:  value  ]"), " value");
  EXPECT_STREQ(get_remnant("[NoColon]"), "");
  EXPECT_STREQ(get_remnant("Key:abc"), "abc");
}

TEST(TextFields, GetTypes) {
  // The result is the index of the last field, not the number of fields, so three fields give 2. A
  // colon just before the bracket opens one more field, which is empty.
  EXPECT_EQ(get_types("[a:b:c]"), 2);
  EXPECT_STREQ(bits[0], "a");
  EXPECT_STREQ(bits[1], "b");
  EXPECT_STREQ(bits[2], "c");
  EXPECT_EQ(get_types("[a:b:]"), 2);
  EXPECT_STREQ(bits[2], "");
  EXPECT_EQ(lbit, 2);
  EXPECT_EQ(get_types("[x[y]"), 0);  // "[" is skipped
  EXPECT_STREQ(bits[0], "xy");

  std::string many = "[";
  for (int i = 0; i < 150; i++) many += "f:";
  // Fields beyond index 99 are dropped. The text without a closing bracket below also gives 99,
  // though its characters all go to field 0, cut at 899.
  EXPECT_EQ(get_types(many.c_str()), 99);
  std::string endless = "[" + std::string(2000, 'z');
  EXPECT_EQ(get_types(endless.c_str()), 99);
  EXPECT_EQ(std::strlen(bits[0]), 899u);
}

TEST(TextFields, GetBroke) {
  // broke is indexed by group and then by field, with comma and colon both separating fields, and
  // broke_rr is the number of groups. The result is 10, the length of this text.
  EXPECT_EQ(get_broke("<a,b:c><d>"), 10);
  EXPECT_EQ(broke_rr, 2);
  EXPECT_STREQ(broke[0][0], "a");
  EXPECT_STREQ(broke[0][1], "b");
  EXPECT_STREQ(broke[0][2], "c");
  EXPECT_STREQ(broke[1][0], "d");
  EXPECT_STREQ(broke[1][1], "");

  // Round brackets protect the comma inside them and stay part of the field.
  get_broke("<Box:(1,2):x>");
  EXPECT_EQ(broke_rr, 1);
  EXPECT_STREQ(broke[0][0], "Box");
  EXPECT_STREQ(broke[0][1], "(1,2)");
  EXPECT_STREQ(broke[0][2], "x");

  // The strict form separates at colons only, and round brackets protect nothing, so "(c:d)" is
  // split.
  get_broke_strict("<a,b:(c:d)>");
  EXPECT_STREQ(broke[0][0], "a,b");
  EXPECT_STREQ(broke[0][1], "(c");
  EXPECT_STREQ(broke[0][2], "d)");

  // Over-long fields and too many groups are cut, never overrun.
  std::string big = "<" + std::string(400, 'q') + ">";
  for (int i = 0; i < 120; i++) big += "<g>";
  get_broke(big.c_str());
  EXPECT_EQ(std::strlen(broke[0][0]), 249u);
  // broke_rr counts the groups met, 1 + 120, including those that were cut, so it must not be used
  // unchecked as a limit for reading broke.
  EXPECT_EQ(broke_rr, 121);
  EXPECT_STREQ(broke[99][0], "g");
  // There are no angle brackets here: the fields still go into group 0.
  std::string fields;
  for (int i = 0; i < 150; i++) fields += "f,";
  get_broke(fields.c_str());
  EXPECT_STREQ(broke[0][99], "f");
}

TEST(TextScratch, RingOfForty) {
  char* first = astr();
  ASSERT_NE(first, nullptr);
  std::strcpy(first, "used");
  char* seen[SCRATCH_TEXTS];
  // The ring may stand anywhere when this test begins, so the sequence is counted from the first
  // text received.
  seen[0] = first;
  for (int i = 1; i < SCRATCH_TEXTS; i++) {
    seen[i] = astr();
    for (int k = 0; k < i; k++) ASSERT_NE(seen[i], seen[k]);
  }
  // The text comes back emptied, so what was written into a scratch text is lost once the ring has
  // gone round. A caller must be done with it by then.
  char* again = astr();  // the 41st call
  EXPECT_EQ(again, first);
  EXPECT_STREQ(again, "");
}

}  // namespace
