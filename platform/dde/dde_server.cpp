/*
 * Turns text lines arriving on a local socket into reads, writes and change notices on the items
 * of one conversation. ServeClients drives it all: it opens the socket if needed, accepts callers,
 * gathers each client's bytes until a line is whole, hands the line to answer, and then compares
 * advised items with the text last sent. Because nothing happens between calls, a client gets its
 * reply only when the owner calls again. All state per client sits in clients_, and whichever code
 * drops a client closes its descriptor first.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dde/dde_items.h"

namespace {

constexpr size_t MAX_LINE = 2048;  // a message longer than this ends the client
constexpr size_t MAX_CLIENTS = 8;

std::string one_line(const std::string& text) {
  std::string out = text;
  // A text holding line breaks would otherwise reach the client as several messages, since a line
  // end closes each one.
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// The executable of the process at the other end of a Unix socket, by name.
std::string peer_executable(int fd, uid_t* uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel supplies these credentials, so the process id and user do not depend on anything
  // the client sends. On failure *uid is left as the caller set it.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return "";
  *uid = cred.uid;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(cred.pid));
  char target[4096];
  // readlink writes no terminating zero, so one byte of the buffer is held back for it. A link to
  // /usr/bin/dde_client gives "dde_client".
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return "";
  target[n] = 0;
  const char* slash = std::strrchr(target, '/');
  return slash ? slash + 1 : target;
}

// The folder of the socket: made for this user only; an existing one must
// be ours and closed to others, so no one else can replace the socket.
bool private_folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string folder = path.substr(0, slash);
  // Only the last folder of the path is made; its parent must exist. A folder that is already
  // there is no error but has to pass the checks below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // With the variable present the folder only has to belong to this user; its permission bits are
  // not looked at.
  if (std::getenv("DUROVAZOD_DDE_SOCKET")) return st.st_uid == getuid();
  return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Takes the next blank-separated word and leaves *at on the blank behind it, or at the end of the
// line. With no word left it returns an empty text.
std::string word(const std::string& line, size_t* at) {
  while (*at < line.size() && line[*at] == ' ') (*at)++;
  const size_t start = *at;
  while (*at < line.size() && line[*at] != ' ') (*at)++;
  return line.substr(start, *at - start);
}

}  // namespace

std::string dde_socket_path(const std::string& service, const std::string& topic) {
  if (const char* set = std::getenv("DUROVAZOD_DDE_SOCKET"); set && *set) return set;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime ? runtime : "/tmp";
  // With neither variable set, user 1000, service "app" and topic "Conv" give
  // /tmp/durovazod-dde-1000/app.Conv.
  return base + "/durovazod-dde-" + std::to_string(getuid()) + "/" + service + "." + topic;
}

std::string dde_vision_client() {
  const char* set = std::getenv("DUROVAZOD_VISION_CLIENT");
  return set && *set ? set : "dde_client";
}

TDdeServerConv::~TDdeServerConv() { Close(); }

std::string TDdeServerConv::Topic() const {
  const std::string name = Name.utf8();
  return name.empty() ? "DdeServerConv1" : name;
}

bool TDdeServerConv::Listen() {
  if (listen_fd_ >= 0) return true;
  // Noted before the outcome is known, so ServeClients does not repeat a failed attempt on each
  // call. Close clears it; a direct call of Listen still tries again.
  tried_ = true;
  if (ServiceName.empty()) ServiceName = program_invocation_short_name;
  if (PokeClient.empty()) PokeClient = dde_vision_client();
  // Must follow the service name's default, which becomes part of the path.
  if (SocketPath.empty()) SocketPath = dde_socket_path(ServiceName, Topic());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero too, so one exactly as long as sun_path is
  // refused.
  if (SocketPath.size() >= sizeof address.sun_path || !private_folder(SocketPath)) {
    std::fprintf(stderr, "DDE socket refused: %s\n", SocketPath.c_str());
    return false;
  }
  std::memcpy(address.sun_path, SocketPath.c_str(), SocketPath.size() + 1);
  // Non-blocking, so that accept4 returns at once when nobody is waiting, which is what ends the
  // loop in accept_clients.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A socket left by an earlier run of the program is replaced.
  struct stat st {};
  // lstat looks at the entry itself, not at a link's target, and only a socket is removed.
  // Anything else in that place stays and makes bind fail.
  if (lstat(SocketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(SocketPath.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    std::fprintf(stderr, "DDE socket cannot listen: %s\n", SocketPath.c_str());
    ::close(fd);
    return false;
  }
  chmod(SocketPath.c_str(), 0600);
  listen_fd_ = fd;
  return true;
}

void TDdeServerConv::Close() {
  for (Client& c : clients_) ::close(c.fd);
  clients_.clear();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    // Relies on SocketPath still being the path that was bound, so it must not be changed while
    // listening.
    unlink(SocketPath.c_str());
  }
  listen_fd_ = -1;
  tried_ = false;
}

int TDdeServerConv::AdviseCount() const {
  int n = 0;
  for (const Client& c : clients_) n += static_cast<int>(c.advised.size());
  return n;
}

TDdeServerItem* TDdeServerConv::item(const std::string& name) const {
  const TComponent* owner = Owner();
  if (!owner) return nullptr;
  // Items are looked for among the components of the conversation's owner, not its own. The name
  // must match exactly, and an item linked to another conversation is passed over.
  for (int i = 0; i < owner->ComponentCount(); i++) {
    auto* it = dynamic_cast<TDdeServerItem*>(owner->Components(i));
    if (it && it->ServerConv == this && it->Name.utf8() == name) return it;
  }
  return nullptr;
}

bool TDdeServerConv::send_line(Client& c, const std::string& line) {
  const std::string out = line + "\n";
  // A closed peer gives an error here instead of a SIGPIPE that would end the program. A message
  // taken only in part counts as failed.
  return ::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
}

void TDdeServerConv::accept_clients() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Starts as an id that does not match the user, so a client whose credentials cannot be read
    // is turned away.
    uid_t uid = static_cast<uid_t>(-1);
    const std::string exe = peer_executable(fd, &uid);
    if (uid != getuid() || clients_.size() >= MAX_CLIENTS) {
      ::close(fd);
      continue;
    }
    Client c;
    c.fd = fd;
    // Decided once, when the client is accepted. An executable that could not be read comes back
    // as an empty name and cannot match, because PokeClient must not be empty.
    c.may_poke = !PokeClient.empty() && exe == PokeClient;
    clients_.push_back(std::move(c));
  }
}

void TDdeServerConv::answer(Client& c, const std::string& line) {
  size_t at = 0;
  const std::string verb = word(line, &at);
  if (verb == "CONNECT") {
    const std::string service = word(line, &at);
    const std::string topic = word(line, &at);
    // Each CONNECT decides anew, so a wrong name takes back the right to use items.
    c.connected = service == ServiceName && topic == Topic();
    send_line(c, c.connected ? "OK" : "NO");
    return;
  }
  const std::string name = word(line, &at);
  // Before a successful CONNECT no item is found, so every other verb gets NO.
  TDdeServerItem* it = c.connected ? item(name) : nullptr;
  if (!it) {
    send_line(c, "NO");
    return;
  }
  if (verb == "REQUEST") {
    send_line(c, "DATA " + name + " " + one_line(it->Text.utf8()));
  } else if (verb == "ADVISE") {
    // The present text is kept as the starting point, so the first DATA goes out only after a
    // later change.
    c.advised.emplace_back(it, it->Text.wide());
    send_line(c, "OK");
  } else if (verb == "POKE" && c.may_poke) {
    // In "POKE Item1 a b" the name ends at position 10, and the text "a b" starts at 11. Further
    // blanks belong to the text; with nothing after the name the item is emptied.
    if (at < line.size()) at++;  // the one blank after the item name
    it->Text = String(line.substr(at));
    it->PokeCount++;
    send_line(c, "OK");
    // Called after the reply is sent, so the client gets its OK without waiting for the handler's
    // work.
    if (it->OnPokeData) it->OnPokeData(it);
  } else {
    send_line(c, "NO");
  }
}

void TDdeServerConv::ServeClients() {
  if (listen_fd_ < 0 && !tried_) Listen();
  if (listen_fd_ < 0) return;
  accept_clients();
  for (size_t i = 0; i < clients_.size();) {
    Client& c = clients_[i];
    bool gone = false;
    char buffer[512];
    for (;;) {
      const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        c.in.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // Zero bytes means the peer has closed. EAGAIN only means that everything sent so far has
      // been read.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) gone = true;
      break;
    }
    size_t end;
    // A line whose end has not arrived yet stays in c.in for the next call.
    while (!gone && (end = c.in.find('\n')) != std::string::npos) {
      std::string line = c.in.substr(0, end);
      c.in.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      answer(c, line);
    }
    // Whole lines are already taken out, so this measures an unfinished one and limits what a
    // client that sends no line end can leave stored.
    if (c.in.size() > MAX_LINE) gone = true;
    for (auto& [it, last] : c.advised) {
      // Only the latest text is compared: several changes between two calls go out as one DATA,
      // and a change that was undone sends nothing.
      if (gone || it->Text.wide() == last) continue;
      last = it->Text.wide();
      if (!send_line(c, "DATA " + it->Name.utf8() + " " + one_line(it->Text.utf8()))) gone = true;
    }
    if (gone) {
      ::close(c.fd);
      // The next client moves into position i, so i must not advance, and c no longer refers to
      // this client.
      clients_.erase(clients_.begin() + static_cast<long>(i));
    } else {
      i++;
    }
  }
}
