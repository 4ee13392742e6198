/*
 * Builds an item file's text by appending to one string. The constructor writes the opening line
 * and the head, field() and table() add to it in the order of the calls and return the object for
 * chaining, and text() adds the closing line to a copy, so more fields may follow.
 */
#include "tests/store/item_text.h"

namespace store_test {

namespace {

constexpr const char* rule = "----------------------------------------------------";

// A key or column heading without its closing ':' or '.'.
std::string trimmed(const std::string& key) {
  // back() needs a character, so an empty key is returned as it is. Only one sign goes: "No.:"
  // becomes "No.".
  return !key.empty() && (key.back() == ':' || key.back() == '.') ? key.substr(0, key.size() - 1)
                                                                  : key;
}

}  // namespace

Item_Text::Item_Text(const std::string& name, int id) : Item_Text(name, "3.5", id) {}

Item_Text::Item_Text(const std::string& name, const std::string& version, int id) {
  body_ = "-{-----------------------------------------------------\n";
  body_ += "Name:  " + name + "\n";
  body_ += "Setup_Version:  " + version + "\n";
  body_ += "Obj_ID:  " + std::to_string(id) + "\nNotes: \n";
}

Item_Text& Item_Text::field(const std::string& key, const std::string& value) {
  body_ += key + " " + value + "\n";
  return *this;
}

Item_Text& Item_Text::table(const std::string& key, const std::vector<std::string>& columns,
                            const std::vector<Row>& rows) {
  field(key, "");
  if (rows.empty()) return *this;
  body_ += std::string(rule) + "\n" + trimmed(key) + "; ";
  for (const std::string& c : columns) body_ += trimmed(c) + ". ";
  body_ += "\n" + std::string(rule) + "\n";
  for (const Row& r : rows) {
    // A short row is filled with empty cells, and cells beyond the columns are dropped.
    for (size_t c = 0; c < columns.size(); c++) body_ += (c < r.size() ? r[c] : "") + " | ";
    body_ += "\n";
  }
  body_ += std::string(rule) + "\n";
  return *this;
}

std::string Item_Text::text() const {
  return body_ + "-}-----------------------------------------------------\n\n";
}

}  // namespace store_test
