// The list box a chat viewer writes into. The library holds no window code:
// the program's HTML list box implements this small interface.
#pragma once

class sChat_List {
 public:
  virtual ~sChat_List() = default;
  // Adds one item of mini-HTML markup at the end of the list.
  virtual void chat_add_item(const char* markup) = 0;
  virtual void chat_clear() = 0;
  virtual void chat_refresh() = 0;
};
