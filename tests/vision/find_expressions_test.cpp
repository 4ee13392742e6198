/*
 * Checks the evaluation of expression texts that can refer to results of finds completed earlier
 * in a run. The tests whose texts name a find first create a completed_finds, which fills the
 * global buffer tx_FIND that the evaluator looks names up in and resets it on leaving scope.
 * Single texts go through eval_find_expression, which returns a number and reports trouble in a
 * caller's error text; eval_find_properties does this for the property texts of a whole find. The
 * recognition of expressions and the location of calls are tested directly on plain strings.
 */
#include "app/vision/find_expressions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shell/basics.h"
#include "app/vision/measurement_program.h"
#include "shared/variables.h"

namespace {

// tx_FIND holding the completed finds of a run: Edge1 (a Find whose middle
// x is 301.25), Neg (middle x -5), Near3 (middle x 2.9999999), Failed (with
// the message "Not Found"), Stale (whose tool wrote no middle x in this
// run: the value is its row's) and a second Edge1 that completed later.
struct completed_finds {
  // The order of the add calls matters: the two Edge1 entries differ only in their middle x,
  // 301.25 against 999, so a lookup that took the later one would show up in the results.
  completed_finds() {
    quick_allocate_buffer(&tx_FIND);
    add("Edge1", 301.25, "");
    add("Neg", -5, "");
    add("Near3", 2.9999999, "");
    add("Failed", 7, "Not Found");
    add("Stale", 34, "", false);
    add("Edge1", 999, "");
  }
  // tx_FIND is global, so it is reset here too; otherwise these finds would still be there for
  // whichever test runs next.
  ~completed_finds() { quick_allocate_buffer(&tx_FIND); }
  // With written false the number is put straight into prop_values, bypassing set_prop_real. The
  // evaluator must then report the result as not found, although a plausible number is stored
  // there.
  static void add(const char* name, double middle_x, const char* error, bool written = true) {
    mez_find f;
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    std::strcpy(f.name, name);
    std::strcpy(f.type_name, "Find");
    if (written)
      set_prop_real(&f, 14, middle_x);
    else
      f.prop_values[14] = middle_x;
    // Property 0 is what the texts read as fi_xx, so {Edge1.fi_xx} gives 20 and {Stale.fi_xx}+1
    // gives 21.
    f.prop_values[0] = 20;
    std::strcpy(f.error_text, error);
    add_to_buffer(&tx_FIND, &f);
  }
};

// One row of the table. The value is checked even when an error is expected, because a failed
// evaluation still returns a number.
struct expression_case {
  const char* text;
  double value;
  const char* error;  // the whole error text afterwards
};

void expect_case(const expression_case& c) {
  // The evaluator gets a writable copy, so that a change it made to its input would be seen in the
  // comparison with c.text below.
  char text[MEZ_TEXT_SIZE];
  str_set(text, c.text, sizeof text);
  char error[MEZ_TEXT_SIZE] = "";
  const double v = eval_find_expression(text, error);
  EXPECT_NEAR(v, c.value, 1e-9) << c.text;
  EXPECT_STREQ(error, c.error) << c.text;
  EXPECT_STREQ(text, c.text) << "the text given is only read";
  // The second run needs its own empty error text, as the evaluator does not clear an old one. Its
  // result must be exactly equal, which shows that the first run left nothing behind that alters
  // the next.
  char again[MEZ_TEXT_SIZE] = "";
  EXPECT_EQ(eval_find_expression(text, again), v) << "a second evaluation of " << c.text;
}

TEST(FindExpressions, TextsValuesAndMessages) {
  completed_finds finds;
  // The name is stored in lower case and asked for as EXPR_SPEED, so the lookup must ignore case;
  // 4.5 + 1 gives the expected 5.5.
  make_variable("expr_speed", 2, 4.5);
  // Failures do not all end alike: a missing find counts as 0 and the rest is still worked out, so
  // {Later.fi_xx}+5 is 5, while a find that failed makes the whole result 0. Stale's stored 34
  // would lie within 30 plus or minus 10, so the 0 expected from in_range proves it was not used.
  const expression_case cases[] = {
      // The examples and the table of texts.
      {"12.5", 12.5, ""},
      {"{Edge1.fi_middle_x}+10", 311.25, ""},
      {"in_range({Edge1.fi_middle_x},300,5)", 1, ""},
      {"{Stale.fi_middle_x}", 0, "Referanced Result Not Found [Stale.fi_middle_x]"},
      {"in_range({Stale.fi_middle_x},30,10)", 0, "Referanced Result Not Found [Stale.fi_middle_x]"},
      {"{Stale.fi_xx}+1", 21, ""},
      {"(2+3)*4", 20, ""},
      {"2+3*4", 14, ""},
      {"5 And 0", 0, ""},
      {"-5", -5, ""},
      {"1 and 2 and 3", 1, ""},
      {"1 AND 0 and 3", 0, ""},
      {"1+1 and 0", 0, ""},
      {"in_range(3,3,2)", 1, ""},
      {"in_range(4,3,2)", 1, ""},
      {"in_range(5,3,2)", 0, ""},
      {"VALUE(2.5,2.5)", 1, ""},
      {"Value(2.5,2.6)", 0, ""},
      {"10/0", 10, ""},
      {"3*0", 0, ""},
      {"10-6/2", 7, ""},
      {"10/2-1", 4, ""},
      {"((1+1))", 2, ""},
      {"Var(no_such_expr_var,1.9)", 0, "Err Var [no_such_expr_var,1]"},
      {"Var(EXPR_SPEED,2)+1", 5.5, ""},
      {"(1+2", 0, "Unclosed Bracket in astring - (1+2"},
      {"{Edge1.fi_xx", 0, "Unclosed Bracket in astring - {Edge1.fi_xx"},
      {"{Later.fi_xx}+5", 5, "Referanced Search Not Found [Later]"},
      {"{Failed.fi_middle_x}+5", 0, "Referanced Result Failure [Failed]"},
      {"{Edge1.no_such}+1", 1, "Referanced Property [no_such] Invalid "},
      // Tags stored with trailing blanks match, a leading blank does not.
      {"{Edge1 .fi_middle_x}", 301.25, ""},
      {"{ Edge1.fi_middle_x}", 0, "Referanced Search Not Found [ Edge1]"},
      {"{Edge1.fi_xx}", 20, ""},
      // A value of 2.9999999 goes into the text as 3.000000.
      {"Value({Near3.fi_middle_x},3)", 1, ""},
      // The implementer's choices: further factors apply, a sign after an
      // operator is kept, a trailing factor sign leaves the term.
      {"2*3*4", 24, ""},
      {"2*-3", -6, ""},
      {"8/-2+1", -3, ""},
      {"1+{Neg.fi_middle_x}", -4, ""},
      {"1-{Neg.fi_middle_x}", 6, ""},
      {"2*{Neg.fi_middle_x}", -10, ""},
      {"20/{Neg.fi_middle_x}", -4, ""},
      {"2*", 2, ""},
      {"7/", 7, ""},
      {"", 0, ""},
      {"abc", 0, ""},
  };
  for (const expression_case& c : cases) expect_case(c);
}

TEST(FindExpressions, TheFirstOfTwoFindsOfOneNameIsUsed) {
  completed_finds finds;
  char error[MEZ_TEXT_SIZE] = "";
  EXPECT_DOUBLE_EQ(eval_find_expression("{Edge1.fi_middle_x}", error), 301.25);
}

TEST(FindExpressions, OnlyTheFirstSixtyPiecesOfASumCount) {
  std::string text = "1";
  // Numbers and signs both count as pieces. The first sixty are 30 ones and 30 plus signs, and the
  // last sign has no number after it, hence 30 instead of 41.
  for (int i = 0; i < 40; i++) text += "+1";  // 81 pieces, 41 numbers
  char error[MEZ_TEXT_SIZE] = "";
  EXPECT_DOUBLE_EQ(eval_find_expression(text.c_str(), error), 30);
  EXPECT_STREQ(error, "");
}

TEST(FindExpressions, DeepGroupsFailWithAMessageNotAStackOverflow) {
  auto nested = [](int n) { return std::string(n, '(') + "1+1" + std::string(n, ')'); };
  char error[MEZ_TEXT_SIZE] = "";
  // The deepest permitted nesting must still work, which pins the limit from below; 400 levels
  // then have to fail with a message and the value 0.
  EXPECT_DOUBLE_EQ(eval_find_expression(nested(EXPRESSION_MAX_DEPTH).c_str(), error), 2);
  EXPECT_STREQ(error, "");
  const std::string deep = nested(400);
  EXPECT_DOUBLE_EQ(eval_find_expression(deep.c_str(), error), 0);
  EXPECT_EQ(std::string(error).rfind("Nesting Too Deep in astring - ", 0), 0u) << error;
}

TEST(FindExpressions, AnErrorTextIsOnlyWrittenNeverEmptied) {
  char error[MEZ_TEXT_SIZE] = "earlier";
  EXPECT_DOUBLE_EQ(eval_find_expression("1+1", error), 2);
  EXPECT_STREQ(error, "earlier");
}

TEST(FindExpressions, WhatCountsAsAnExpression) {
  const struct {
    const char* text;
    int expression;
  } cases[] = {{"12.5", 0}, {"-5", 1}, {"a/b", 1}, {"(1", 1}, {"x}", 1}, {"1 AnD 2", 1},
               {"band", 0}, {"1 and", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(is_find_expression(c.text), c.expression) << c.text;
  // Only the first 900 characters count.
  std::string long_text(900, '1');
  // The plus sign is character 901, just past the limit, so the text counts as a plain number.
  long_text += "+1";
  EXPECT_EQ(is_find_expression(long_text.c_str()), 0);
}

// Positions count from 0. In "1+in_range(2,(3),4)" the name starts at 2, its bracket opens at 10,
// and the inner pair is skipped so that the closing one is at 18.
TEST(FindExpressions, ScanOfACall) {
  const struct {
    const char* text;
    const char* name;
    int found, start, open, close;
  } cases[] = {
      {"1+in_range(2,(3),4)", "in_range", 1, 2, 10, 18},
      {"x VAR (a,b)", "Var", 1, 2, 6, 10},
      {"value(1,2", "Value", 0, 0, 0, 0},
      // The first occurrence counts; a later one is not looked at.
      {"Var+Var(a,0)", "Var", 1, 0, 7, 11},
      {"Value(1,(2)+Value(3,4)", "Value", 0, 0, 0, 0},
      {"1+2", "Var", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int start = 0, open = 0, close = 0;
    EXPECT_EQ(scan_expression_call(c.text, c.name, &start, &open, &close), c.found) << c.text;
    // Without a match only the return value is checked; the positions in such rows are mere
    // fillers.
    if (!c.found) continue;
    EXPECT_EQ(start, c.start) << c.text;
    EXPECT_EQ(open, c.open) << c.text;
    EXPECT_EQ(close, c.close) << c.text;
  }
}

TEST(FindExpressions, PropertiesOfAFind) {
  completed_finds finds;
  mez_find f;
  std::memset(static_cast<void*>(&f), 0, sizeof f);
  std::strcpy(f.type_name, "No_Such_Tool");  // evaluated as a Find
  std::strcpy(f.error_text, "old");
  std::strcpy(f.prop_texts[0], "{Edge1.fi_middle_x}+10");
  std::strcpy(f.prop_texts[1], "{Missing.fi_xx}+3");
  std::strcpy(f.prop_texts[2], "40");
  // If this text were evaluated, the 77 stored below would turn into 2.
  std::strcpy(f.prop_texts[11], "1+1");  // a result property of the Find tool
  f.prop_values[11] = 77;
  // The return value is 0 even though one property fails; the failure shows only in error_text,
  // where it replaces "old".
  EXPECT_EQ(eval_find_properties(&f), 0);
  EXPECT_DOUBLE_EQ(f.prop_values[0], 311.25);
  EXPECT_DOUBLE_EQ(f.prop_values[1], 3) << "a failed value is stored too";
  EXPECT_DOUBLE_EQ(f.prop_values[2], 40);
  EXPECT_DOUBLE_EQ(f.prop_values[11], 77) << "results are not evaluated";
  EXPECT_STREQ(f.error_text, "Referanced Search Not Found [Missing]");
  EXPECT_STREQ(f.prop_texts[0], "{Edge1.fi_middle_x}+10");
}

}  // namespace
