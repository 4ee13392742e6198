// The DDE server conversation and its items, through which the external
// vision program reads and pokes texts. On Linux the conversation is a local
// stream socket (a Unix socket in a folder only its user can enter) that
// carries the same item texts, one line per message:
//   CONNECT <service> <topic>  ->  OK | NO
//   REQUEST <item>             ->  DATA <item> <text> | NO
//   POKE <item> <text>         ->  OK | NO
//   ADVISE <item>              ->  OK, then DATA <item> <text> on each change
// The service is the program's executable name, the topic the
// conversation's name, an item is named by its component name. Only clients
// of the same user are served, and only the configured vision client (its
// executable name) may poke. The socket is served on the window thread
// whenever the owner calls ServeClients; nothing runs in the background.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

class TDdeServerItem;

class TDdeServerConv : public TComponent {
 public:
  using TComponent::TComponent;
  ~TDdeServerConv() override;
  // The socket, the service name and the executable allowed to poke; empty
  // texts take their defaults at the first ServeClients (see dde_socket_path
  // and dde_vision_client).
  std::string SocketPath;
  std::string ServiceName;
  std::string PokeClient;
  // Opens the socket (once); false when it cannot be had, traced on stderr.
  bool Listen();
  // Accepts clients, answers their messages and sends advised changes;
  // never waits.
  void ServeClients();
  void Close();
  bool Listening() const { return listen_fd_ >= 0; }
  // Items that clients have asked to be told of, counted per client.
  int AdviseCount() const;
  // The topic: the conversation's name.
  std::string Topic() const;

 private:
  struct Client {
    int fd = -1;
    bool connected = false;  // CONNECT named this service and topic
    bool may_poke = false;
    std::string in;
    std::vector<std::pair<TDdeServerItem*, std::wstring>> advised;
  };
  TDdeServerItem* item(const std::string& name) const;
  void answer(Client& c, const std::string& line);
  void accept_clients();
  bool send_line(Client& c, const std::string& line);
  int listen_fd_ = -1;
  bool tried_ = false;
  std::vector<Client> clients_;
};

class TDdeServerItem : public TComponent {
 public:
  using TComponent::TComponent;
  TDdeServerConv* ServerConv = nullptr;
  String Text;
  TStrings Lines;
  TNotifyEvent OnPokeData, OnChange;
  // How many pokes the item received; a poke of the same text still counts.
  int PokeCount = 0;
};

// The socket of a service and topic: the environment variable
// DUROVAZOD_DDE_SOCKET when set, else
// "$XDG_RUNTIME_DIR/durovazod-dde-<uid>/<service>.<topic>" (or under /tmp).
std::string dde_socket_path(const std::string& service, const std::string& topic);
// The executable allowed to poke: DUROVAZOD_VISION_CLIENT, else "dde_client".
std::string dde_vision_client();
