// Plays the external vision program on the program's DDE conversation.
//
//   dde_client [--socket PATH] [--service NAME] [--topic NAME] COMMAND...
//     request ITEM             print the item's text
//     poke ITEM TEXT           poke the text into the item
//     watch ITEM [COUNT]       print the item's next COUNT changes (default 1)
//     answer OUT IN TEXT [N]   for each of the next N requests on OUT
//                              (default 1), poke TEXT into IN; a "%r" in
//                              TEXT becomes the request's text
//   --timeout MS               how long to wait for each answer (5000)
//
// Exit code 0 when every step succeeded, 1 when the server refused or did
// not answer, 2 for a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dde/dde_client.h"
#include "platform/dde/dde_items.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: dde_client [--socket PATH] [--service NAME] [--topic NAME] "
               "[--timeout MS] request ITEM | poke ITEM TEXT | watch ITEM [COUNT] | "
               "answer OUT IN TEXT [N]\n");
  return 2;
}

std::string fill(const std::string& reply, const std::string& request) {
  std::string out;
  for (size_t i = 0; i < reply.size(); i++) {
    if (reply.compare(i, 2, "%r") == 0) {
      out += request;
      i++;
    } else {
      out += reply[i];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string socket_path, service = "durovazod", topic = "DdeServerConv1";
  int timeout = 5000;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (!std::strcmp(argv[i], "--socket")) socket_path = argv[i + 1];
    else if (!std::strcmp(argv[i], "--service")) service = argv[i + 1];
    else if (!std::strcmp(argv[i], "--topic")) topic = argv[i + 1];
    else if (!std::strcmp(argv[i], "--timeout")) timeout = std::atoi(argv[i + 1]);
    else return usage();
  }
  if (i >= argc) return usage();
  if (socket_path.empty()) socket_path = dde_socket_path(service, topic);
  const std::string command = argv[i];
  const int left = argc - i - 1;
  char** args = argv + i + 1;
  DdeClient client;
  if (!client.Connect(socket_path, service, topic, timeout)) {
    std::fprintf(stderr, "dde_client: no conversation %s|%s at %s\n", service.c_str(),
                 topic.c_str(), socket_path.c_str());
    return 1;
  }
  std::string item, text;
  if (command == "request" && left == 1) {
    if (!client.Request(args[0], &text, timeout)) return 1;
    std::printf("%s\n", text.c_str());
    return 0;
  }
  if (command == "poke" && left == 2) return client.Poke(args[0], args[1], timeout) ? 0 : 1;
  if (command == "watch" && (left == 1 || left == 2)) {
    const int count = left == 2 ? std::atoi(args[1]) : 1;
    if (!client.Advise(args[0], timeout)) return 1;
    for (int n = 0; n < count; n++) {
      if (!client.WaitData(&item, &text, timeout)) return 1;
      std::printf("%s\n", text.c_str());
      std::fflush(stdout);
    }
    return 0;
  }
  if (command == "answer" && (left == 3 || left == 4)) {
    const int count = left == 4 ? std::atoi(args[3]) : 1;
    if (!client.Advise(args[0], timeout)) return 1;
    for (int n = 0; n < count; n++) {
      if (!client.WaitData(&item, &text, timeout)) return 1;
      if (!client.Poke(args[1], fill(args[2], text), timeout)) return 1;
      std::printf("%s\n", text.c_str());
      std::fflush(stdout);
    }
    return 0;
  }
  return usage();
}
