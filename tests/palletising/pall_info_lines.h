// The palletising info log as a test reads it: the info window's list,
// attached and emptied, and its lines as the texts they show (the markup of
// each category taken off).
#pragma once

#include <string>
#include <vector>

#include "app/palletising/pall_info_log.h"
#include "app/shell/dialog_forms.h"
#include "tests/vcl/offscreen_app.h"

namespace pall_test {

// Creates the info window when needed and points the log at its empty list.
inline void attach_info_list() {
  ensure_application();
  if (dlog_info == nullptr) Application->CreateForm(dlog_info);
  attach_pall_info(true);
}

// Makes a list of the test's own the log's viewer, with no info window
// (a location line attaches the info window's list when there is one), and
// gives back the viewer and the window as they were when it ends.
class Own_Info_Viewer {
 public:
  explicit Own_Info_Viewer(sChat_List* own) {
    dlog_info = nullptr;
    pall_info_chat.viewer = own;
  }
  ~Own_Info_Viewer() {
    pall_info_chat.viewer = viewer_;
    dlog_info = window_;
  }
  Own_Info_Viewer(const Own_Info_Viewer&) = delete;
  Own_Info_Viewer& operator=(const Own_Info_Viewer&) = delete;

 private:
  sChat_List* viewer_ = pall_info_chat.viewer;
  Tdlog_info* window_ = dlog_info;
};

// The text of each line in the list, in order.
inline std::vector<std::string> info_texts() {
  std::vector<std::string> texts;
  if (dlog_info == nullptr) return texts;
  const int n = dlog_info->List_Texts->Items->Count();
  for (int i = 0; i < n; i++) {
    const std::string item = dlog_info->List_Texts->Items->Strings(i).utf8();
    const size_t open = item.find("\">");
    const size_t close = item.rfind("</font>");
    if (open == std::string::npos || close == std::string::npos || close < open + 2) texts.push_back(item);
    else texts.push_back(item.substr(open + 2, close - open - 2));
  }
  return texts;
}

}  // namespace pall_test
