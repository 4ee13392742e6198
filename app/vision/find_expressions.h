// Find property expressions: the text of an input property is a plain
// number or an expression over the results of the finds that completed
// earlier in the run (references "{find.property}", resolved in tx_FIND),
// three built-in functions, groups in parentheses, conditions joined with
// " and ", sums of terms with factors. Every working text is a 900-character
// buffer; a text that grows past 899 characters while it is rewritten is cut.
#pragma once

#include "app/vision/measurement_records.h"

// The built-in functions, in the order each pass of the calls tries them:
// "in_range", "Value", "Var".
constexpr int EXPRESSION_FUNCTION_COUNT = 3;
extern const char* const expression_functions[EXPRESSION_FUNCTION_COUNT];

// Groups nested deeper than this fail with "Nesting Too Deep in astring -
// %s" and the value 0, before the stack could run out.
constexpr int EXPRESSION_MAX_DEPTH = 100;

// The value of the text. The text is only read; a failure writes its
// message into error_text (900 characters, the caller's; never emptied
// here), so an empty error text afterwards means success.
double eval_find_expression(const char* text, char* error_text);
// Empties the find's error text and evaluates the texts of its tool's
// input properties into their values (the Find tool for a type name no
// tool bears); every value is stored, failed or not, and the error text
// keeps the last failure. 0.
int eval_find_properties(mez_find* find);
// 1 when the text holds one of + - * / ( ) { } within its first 900
// characters, or " and " in any letter case; else 0.
int is_find_expression(const char* text);
// The first call of the function in the text (name compared without regard
// to case): the index of its name, of the '(' that opens its arguments and
// of the ')' that closes them. 0 when the name does not occur or the text
// ends before that first call is closed.
int scan_expression_call(const char* text, const char* name, int* start, int* open, int* close);
