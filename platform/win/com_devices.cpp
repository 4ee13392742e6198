/*
 * Turns COM port numbers into Linux device paths. A port uses its mapped path if it has one, else
 * /dev/ttyS with the number less one, and QueryDosDevice reports only ports whose path is a fitted
 * character device. Mappings come from explicit calls and from the environment, which is read at
 * most once, at the first lookup or set.
 */
#include "platform/win/com_devices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

std::string mapped[COM_PORTS_MAX];
// Backs the default path that com_device_path returns, so that pointer's text holds only until the
// next lookup of an unmapped port.
std::string scratch;
bool environment_read = false;

void read_environment() {
  if (environment_read) return;
  environment_read = true;
  if (const char* list = std::getenv("DUROVAZOD_COM_PORTS")) com_devices_load(list);
}

// /dev/ttySn nodes exist whether or not a UART is fitted; sysfs tells the
// UART type, 0 meaning none. Where sysfs says nothing the node counts.
bool uart_fitted(const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  if (std::strncmp(base, "ttyS", 4) != 0) return true;
  std::string sys = std::string("/sys/class/tty/") + base + "/type";
  FILE* f = std::fopen(sys.c_str(), "r");
  if (!f) return true;
  int type = -1;
  int got = std::fscanf(f, "%d", &type);
  std::fclose(f);
  return got != 1 || type != 0;
}

}  // namespace

const char* com_device_path(int port) {
  if (port < 1 || port >= COM_PORTS_MAX) return nullptr;
  read_environment();
  if (!mapped[port].empty()) return mapped[port].c_str();
  scratch = "/dev/ttyS" + std::to_string(port - 1);
  return scratch.c_str();
}

void com_device_set(int port, const char* path) {
  if (port < 1 || port >= COM_PORTS_MAX) return;
  // Read first, so that a later lookup can't overwrite this setting with the environment's. An
  // empty or null path brings back the default.
  read_environment();
  mapped[port] = path ? path : "";
}

int com_devices_load(const char* list) {
  if (!list) return 0;
  int taken = 0;
  const char* p = list;
  while (*p) {
    while (*p == ' ' || *p == ',' || *p == ';' || *p == '\t') p++;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != ',' && *end != ';' && *end != ' ' && *end != '\t') end++;
    std::string entry(p, end);
    p = end;
    // "COM3=/dev/ttyUSB0" and "3=/dev/ttyUSB0" both map port 3; an entry lacking a number or a
    // path, or with a port out of range, is skipped.
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 >= entry.size()) continue;
    std::string number = entry.substr(0, eq);
    if (number.size() > 3 && (number.compare(0, 3, "COM") == 0 || number.compare(0, 3, "com") == 0))
      number = number.substr(3);
    char* stop = nullptr;
    long n = std::strtol(number.c_str(), &stop, 10);
    if (!stop || *stop || n < 1 || n >= COM_PORTS_MAX) continue;
    mapped[n] = entry.substr(eq + 1);
    taken++;
  }
  return taken;
}

void com_devices_reset() {
  // Marks the environment as read so that it doesn't refill the cleared table.
  environment_read = true;
  for (auto& m : mapped) m.clear();
}

int QueryDosDevice(const char* name, char* target, int size) {
  if (!name || std::strncmp(name, "COM", 3) != 0) return 0;
  char* stop = nullptr;
  long n = std::strtol(name + 3, &stop, 10);
  if (stop == name + 3 || *stop) return 0;
  const char* path = com_device_path(static_cast<int>(n));
  if (!path) return 0;
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISCHR(st.st_mode) || !uart_fitted(path)) return 0;
  int len = static_cast<int>(std::strlen(path));
  if (target && size > 0) {
    int copy = len < size - 1 ? len : size - 1;
    std::memcpy(target, path, copy);
    target[copy] = 0;
  }
  // The full length counts even when the copy was cut: for "/dev/ttyS0" and size 6 the target
  // holds "/dev/" and the result is 11.
  return len + 1;
}
