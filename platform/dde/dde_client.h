// The client side of the DDE stand-in: what the vision program does with
// the conversation (connect, read an item, poke an item, be told of its
// changes). Used by the client tool and by tests playing the vision program.
#pragma once

#include <string>

class DdeClient {
 public:
  DdeClient() = default;
  ~DdeClient();
  DdeClient(const DdeClient&) = delete;
  DdeClient& operator=(const DdeClient&) = delete;
  // Connects and names the service and topic; false when refused.
  bool Connect(const std::string& path, const std::string& service, const std::string& topic,
               int ms = 2000);
  // The item's text; false when the server refused or did not answer.
  bool Request(const std::string& item, std::string* text, int ms = 2000);
  bool Poke(const std::string& item, const std::string& text, int ms = 2000);
  bool Advise(const std::string& item, int ms = 2000);
  // The next advised change; false when none came within ms.
  bool WaitData(std::string* item, std::string* text, int ms);

 private:
  bool line(std::string* out, int ms);
  bool send(const std::string& text);
  int fd_ = -1;
  std::string in_;
};
