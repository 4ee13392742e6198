#include "app/vision/find_expressions.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/shell/trace_format.h"
#include "app/vision/measurement_program.h"
#include "shared/text_utils.h"
#include "shared/tokenizer.h"
#include "shared/variables.h"

const char* const expression_functions[EXPRESSION_FUNCTION_COUNT] = {"in_range", "Value", "Var"};

namespace {

constexpr int TEXT = MEZ_TEXT_SIZE;

void set_error(char* error_text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void set_error(char* error_text, const char* format, ...) {
  if (error_text == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(error_text, TEXT, format, args);
  va_end(args);
}

// A text being built, cut at 899 characters.
struct text_builder {
  char* out;
  int n = 0;
  explicit text_builder(char* buffer) : out(buffer) { out[0] = 0; }
  void put(char c) {
    if (n < TEXT - 1) out[n++] = c;
    out[n] = 0;
  }
  void put(const char* s, int length) {
    for (int i = 0; i < length && s[i] != 0; i++) put(s[i]);
  }
  void put(const char* s) { put(s, INT_MAX); }
  void put_value(double v) {
    char number[400];
    std::snprintf(number, sizeof number, "%f", v);
    put(number);
  }
};

// Whole numbers of the texts' values, truncated toward zero and kept inside
// the range of an int.
int whole(double v) {
  if (!(v > INT_MIN)) return v != v ? 0 : INT_MIN;
  if (!(v < INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

// The working text with its characters first .. last replaced by the value
// ("%s%f%s").
void replace_by_value(char* work, int first, int last, double value) {
  char rebuilt[TEXT];
  text_builder out(rebuilt);
  out.put(work, first);
  out.put_value(value);
  out.put(work + last + 1);
  str_set(work, rebuilt, TEXT);
}

// Appends the value of the reference "find.property" to the rewritten text.
// false when the evaluation ends (the referenced find failed).
bool resolve_reference(const char* reference, text_builder* rewritten, char* error_text) {
  breakpars(reference, '.');
  char find_word[PARS_WORD_SIZE], property_word[PARS_WORD_SIZE];
  str_set(find_word, npari > 0 ? pars[0] : "", sizeof find_word);
  str_set(property_word, npari > 1 ? pars[1] : "", sizeof property_word);
  const int count = num_in_buffer(&tx_FIND);
  for (int i = 0; i < count; i++) {
    const auto* f = static_cast<const mez_find*>(position_in_buffer(&tx_FIND, i));
    if (!strings_compare(f->name, find_word)) continue;
    if (f->error_text[0] != 0) {
      set_error(error_text, "Referanced Result Failure [%s]", f->name);
      return false;
    }
    const mezure_tool* tool = find_tool_by_type(f);
    for (int k = 0; k < tool->n_props && k < MEZ_PROPERTY_VALUES; k++) {
      const sLangText& label = tool->prop_labels[k];
      if ((label.text != nullptr && strings_compare(label.text, property_word)) ||
          strings_compare(label.tag, property_word)) {
        // A result the find's tool did not write in this run is not found.
        if (!prop_is_current(f, k)) {
          set_error(error_text, "Referanced Result Not Found [%s]", reference);
          return false;
        }
        rewritten->put_value(f->prop_values[k]);
        return true;
      }
    }
    set_error(error_text, "Referanced Property [%s] Invalid ", property_word);
    return true;
  }
  set_error(error_text, "Referanced Search Not Found [%s]", find_word);
  return true;
}

// Step one of an evaluation: the references of the working text replaced
// by their values. false when the evaluation ends with the value 0.
bool replace_references(char* work, const char* given, char* error_text) {
  if (std::strchr(work, '{') == nullptr && std::strchr(work, '}') == nullptr) return true;
  char rewritten[TEXT], reference[TEXT];
  text_builder out(rewritten), ref(reference);
  int depth = 0;
  for (const char* p = work; *p != 0; p++) {
    if (*p == '{') {
      depth++;
      ref = text_builder(reference);
    } else if (*p == '}') {
      // A closing brace without its opening is dropped; the depth shows it.
      if (depth > 0 && !resolve_reference(reference, &out, error_text)) return false;
      depth--;
    } else if (depth > 0) {
      ref.put(*p);
    } else {
      out.put(*p);
    }
  }
  if (depth != 0) {
    set_error(error_text, "Unclosed Bracket in astring - %s", given);
    return false;
  }
  str_set(work, rewritten, TEXT);
  return true;
}

// Step two: the calls of the built-in functions replaced by their values,
// pass after pass until a pass replaces nothing. false when the evaluation
// ends with the value 0.
bool replace_calls(char* work, char* error_text) {
  for (bool replaced = true; replaced;) {
    replaced = false;
    for (int f = 0; f < EXPRESSION_FUNCTION_COUNT; f++) {
      int start, open, close;
      if (!scan_expression_call(work, expression_functions[f], &start, &open, &close)) continue;
      char arguments[TEXT];
      text_builder args(arguments);
      args.put(work + open + 1, close - open - 1);
      breakpars(arguments, ',');
      double a[3] = {0, 0, 0};
      for (int i = 0; i < 3 && i < npari; i++) a[i] = decimal_value(pars[i]);
      double value = 0;
      if (f == 0) {
        value = a[1] <= a[0] && a[0] < a[1] + a[2] ? 1 : 0;
      } else if (f == 1) {
        value = a[0] == a[1] ? 1 : 0;
      } else {
        char name[PARS_WORD_SIZE];
        str_set(name, npari > 0 ? pars[0] : "", sizeof name);
        const int index = whole(a[1]);
        const sVar* v = get_pnt_variable(name, index);
        if (v == nullptr) {
          set_error(error_text, "Err Var [%s,%d]", name, index);
          return false;
        }
        // A find's result that its tool did not write in this run.
        if (v->failed != 0) {
          set_error(error_text, "Var Not Measured [%s,%d]", name, index);
          return false;
        }
        value = v->value;
      }
      replace_by_value(work, start, close, value);
      replaced = true;
    }
  }
  return true;
}

double evaluate(const char* text, char* error_text, int depth);

// The value of the text of one group, or of one side of " and ": false
// when it left a message, which then becomes the error text.
bool evaluate_nested(const char* text, int depth, double* value, char* error_text) {
  char nested_error[TEXT] = "";
  *value = evaluate(text, nested_error, depth);
  if (nested_error[0] == 0) return true;
  str_set(error_text, nested_error, TEXT);
  return false;
}

// Step three: the outermost group, left to right, replaced by its value,
// pass after pass. false when the evaluation ends with the value 0.
bool replace_groups(char* work, char* error_text, int depth) {
  if (std::strchr(work, '(') == nullptr && std::strchr(work, ')') == nullptr) return true;
  for (;;) {
    int level = 0, open = -1, close = -1;
    for (int i = 0; work[i] != 0; i++) {
      if (work[i] == '(') {
        if (++level == 1) open = i;
      } else if (work[i] == ')') {
        if (--level == 0 && open >= 0) {
          close = i;
          break;
        }
      }
    }
    if (close < 0) {
      if (level == 0) return true;
      set_error(error_text, "Unclosed Bracket in astring - %s", work);
      return false;
    }
    char group[TEXT];
    text_builder inner(group);
    inner.put(work + open + 1, close - open - 1);
    double value;
    if (!evaluate_nested(group, depth + 1, &value, error_text)) return false;
    replace_by_value(work, open, close, value);
  }
}

// The number of a word after an operator run: the run's first character is
// the operation, and each further '-' in it changes the number's sign (a
// negative value put in after an operator keeps its sign).
double signed_word(const char* run, const char* word) {
  double v = decimal_value(word);
  for (int i = 1; run[i] != 0; i++)
    if (run[i] == '-') v = -v;
  return v;
}

bool is_factor(const char* run) { return run[0] == '*' || run[0] == '/'; }

// Step five: a sum of terms, each a number with any number of factors.
// Only the first 60 pieces of the split count.
double evaluate_sum(const char* work) {
  breakpars(work, '+');
  const int pieces = nany;
  double sum = 0;
  for (int i = fword == 2 ? 1 : 0; i < pieces; ) {
    const char* before = i > 0 ? anystr[i - 1] : "+";
    double v = signed_word(before, anystr[i]);
    if (before[0] == '-') v = -v;
    int j = i + 1;
    // A "*" or "/" at the very end has no factor: the term stays as it is.
    while (j + 1 < pieces && is_factor(anystr[j])) {
      const double factor = signed_word(anystr[j], anystr[j + 1]);
      if (anystr[j][0] == '*')
        v *= factor;
      else if (factor != 0)
        v /= factor;
      j += 2;
    }
    sum += v;
    i = j + 1;
  }
  return sum;
}

// Step four: conditions. Each side of " and " holds no group, reference or
// call any more (those were replaced), so the sides are taken in turn
// rather than nested.
bool evaluate_conditions(char* work, char* error_text, int depth, double* value) {
  for (char* p = work; *p != 0; p++)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  if (std::strstr(work, " and ") == nullptr) return false;
  bool all = true;
  const char* side = work;
  for (int n = 0; side != nullptr; n++) {
    const char* end = std::strstr(side, " and ");
    char text[TEXT];
    text_builder part(text);
    part.put(side, end != nullptr ? static_cast<int>(end - side) : INT_MAX);
    double v;
    if (!evaluate_nested(text, depth, &v, error_text)) {
      tracef("%s =%6.8f", n == 0 ? "Error V0" : "Error V1", v);
      *value = 0;
      return true;
    }
    if (v == 0) all = false;
    side = end != nullptr ? end + 5 : nullptr;
  }
  *value = all ? 1 : 0;
  return true;
}

double evaluate(const char* text, char* error_text, int depth) {
  if (text == nullptr) return 0;
  if (!is_find_expression(text)) return decimal_value(text);
  if (depth > EXPRESSION_MAX_DEPTH) {
    set_error(error_text, "Nesting Too Deep in astring - %s", text);
    return 0;
  }
  char work[TEXT];
  str_set(work, text, TEXT);
  if (!replace_references(work, text, error_text)) return 0;
  if (!replace_calls(work, error_text)) return 0;
  if (!replace_groups(work, error_text, depth)) return 0;
  double value;
  if (evaluate_conditions(work, error_text, depth, &value)) return value;
  return evaluate_sum(work);
}

}  // namespace

double eval_find_expression(const char* text, char* error_text) {
  return evaluate(text, error_text, 0);
}

int eval_find_properties(mez_find* find) {
  if (find == nullptr) return 0;
  find->error_text[0] = 0;
  const mezure_tool* tool = find_tool_by_type(find);
  for (int k = 0; k < tool->n_inputs && k < MEZ_FIND_PROPERTIES; k++)
    find->prop_values[k] = eval_find_expression(find->prop_texts[k], find->error_text);
  return 0;
}

int is_find_expression(const char* text) {
  if (text == nullptr) return 0;
  for (int i = 0; i < TEXT && text[i] != 0; i++)
    switch (text[i]) {
      case '+': case '-': case '*': case '/': case '(': case ')': case '{': case '}': return 1;
      default: break;
    }
  return search_insensitive(text, " and ") ? 1 : 0;
}

int scan_expression_call(const char* text, const char* name, int* start, int* open, int* close) {
  if (text == nullptr || name == nullptr || !search_insensitive(text, name)) return 0;
  const int at = thepos;
  int depth = 0, opening = -1;
  for (int i = at; text[i] != 0; i++) {
    if (text[i] == '(') {
      if (++depth == 1) opening = i;
    } else if (text[i] == ')' && opening >= 0) {
      if (--depth == 0) {
        if (start != nullptr) *start = at;
        if (open != nullptr) *open = opening;
        if (close != nullptr) *close = i;
        return 1;
      }
    }
  }
  return 0;
}
