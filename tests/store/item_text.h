// The text of one item file, built field by field as the store writes it:
// the head (name, set-up version, object id), plain fields, and table
// fields with their column heading and rows. Tests write these into a
// store folder and load them through the program's own loader.
#pragma once

#include <string>
#include <vector>

namespace store_test {

using Row = std::vector<std::string>;

class Item_Text {
 public:
  explicit Item_Text(const std::string& name, int id = 1);
  Item_Text(const std::string& name, const std::string& version, int id = 1);
  Item_Text& field(const std::string& key, const std::string& value);
  // A table field: its key line, the column heading and the rows (the
  // store writes no block for a table without rows).
  Item_Text& table(const std::string& key, const std::vector<std::string>& columns,
                   const std::vector<Row>& rows);
  std::string text() const;

 private:
  std::string body_;
};

}  // namespace store_test
