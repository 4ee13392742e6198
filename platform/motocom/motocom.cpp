/*
 * Answers robot controller calls from folders on disk, each folder playing one controller. A
 * caller opens a handle, names a controller with BscSetCom or BscSetEther, and calls BscConnect
 * before making requests. Most requests run through with_memory, which loads the folder, applies a
 * small function to it and saves the result if the request is a changing one and succeeded.
 * Between calls a handle keeps its settings, its job listing and the selected job, but not the
 * controller's memory.
 */
#include "platform/motocom/motocom.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/motocom/controller_memory.h"
#include "shared/file_tests.h"

namespace {

constexpr int HANDLES = 8;
// 8388608 bytes; a longer PC file is refused by BscDownLoad.
constexpr int JOB_TEXT_LIMIT = 8 * 1024 * 1024;

struct kit_handle {
  bool open = false;
  std::string folder;      // the PC folder jobs come from and go to
  std::string controller;  // the controller's memory folder, once set up
  bool connected = false;
  // Filled by BscFindFirst and walked by BscFindNext; listed is the index of the next name to give
  // out.
  std::vector<std::string> listing;
  size_t listed = 0;
  std::string selected;  // job chosen by BscSelectJob
};

kit_handle handles[HANDLES];
std::string root_setting;

// Handles are numbered from 1.
kit_handle* handle_of(short h) {
  if (h < 1 || h > HANDLES || !handles[h - 1].open) return nullptr;
  return &handles[h - 1];
}

// Gives null for a number out of range, a closed handle and an unconnected one alike, so callers
// report all three as not connected.
kit_handle* connected(short h) {
  kit_handle* k = handle_of(h);
  return k && k->connected ? k : nullptr;
}

std::string slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The path of a file in the handle's folder, found without regard to case
// when it exists.
std::string pc_path(const kit_handle& k, const std::string& file) {
  // Folders may be given with backslashes; they are turned here because only "/" separates folders
  // on this platform.
  const std::string wanted = slashes(k.folder) + "/" + file;
  char found[1024];
  existing_path(wanted.c_str(), found, sizeof found);
  return found;
}

// Any dot counts, and job_of cuts at the first one: "PICK.JBI" and "PICK.A.JBI" both name the job
// PICK.
bool has_extension(const std::string& name) { return name.find('.') != std::string::npos; }

// The job name without its extension.
std::string job_of(const std::string& name) { return name.substr(0, name.find('.')); }

// The job of that name in memory, letter case ignored; end() when none.
std::map<std::string, std::string>::iterator find_job(controller_memory& mem, const std::string& job) {
  // The map orders its keys with regard to case, so its own find would miss "pick" when "PICK" is
  // stored; hence the walk over all jobs.
  for (auto it = mem.jobs.begin(); it != mem.jobs.end(); ++it)
    if (strcasecmp(it->first.c_str(), job.c_str()) == 0) return it;
  return mem.jobs.end();
}

void copy_out(char* out, short size, const std::string& text) {
  if (!out || size <= 0) return;
  // Cuts the text to size - 1 characters and always ends it with a zero: "PICKUP.JBI" in a buffer
  // of 8 becomes "PICKUP.".
  snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}

// Splits at commas. A part that is no number counts as 0, and an empty text gives no numbers at
// all.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) v.push_back(std::atof(item.c_str()));
  return v;
}

// Values 1 and 2.5 with "%.3f" give "1.000,2.500". No blank may be put between them, because the
// state file's loader reads such a value only up to the next blank.
std::string joined(const double* values, int count, const char* format) {
  std::string t;
  char item[64];
  for (int i = 0; i < count; i++) {
    snprintf(item, sizeof item, format, values[i]);
    t += (i ? "," : "") + std::string(item);
  }
  return t;
}

// Runs one request on the connected controller's memory and keeps the
// memory when the request changed it.
template <typename Fn>
short with_memory(short h, bool changes, Fn fn) {
  kit_handle* k = connected(h);
  if (!k) return MOTOCOM_NOT_CONNECTED;
  // Read afresh for each request, so changes made to the folder by another program are seen.
  controller_memory mem;
  if (!controller_memory_load(&mem, k->controller)) return MOTOCOM_NOT_CONNECTED;
  const short result = fn(*k, mem);
  // A request that returns an error is not saved, so fn may give up halfway through changing mem.
  // Changes it made to the handle do stay.
  if (result == 0 && changes && !controller_memory_save(mem, k->controller))
    return MOTOCOM_MEMORY_FAILED;
  return result;
}

// Signal address: groups of eight at addresses ending in 0 to 7.
bool signal_at(int address, int i, int* group, int* bit) {
  // Counts on by signals, not by decimal addresses: address 15 with i = 4 gives 5 + 4 = 9, so
  // group 1 + 1 = 2 and bit 1, which is address 21.
  const int low = address % 10;
  // Addresses ending in 8 or 9 name no signal, as a group has only eight.
  if (address < 0 || low > 7) return false;
  *group = address / 10 + (low + i) / 8;
  *bit = (low + i) % 8;
  return true;
}

}  // namespace

// Null or an empty text goes back to the environment variable or the built-in folder. Handles
// whose controller is already set keep their old path.
void motocom_set_controllers_root(const char* root) { root_setting = root ? root : ""; }

const char* motocom_controllers_root() {
  // Points into root_setting, so the result is good only until the root is set again.
  if (!root_setting.empty()) return root_setting.c_str();
  const char* env = std::getenv("MOTOCOM_CONTROLLERS");
  return env && *env ? env : "../robots";
}

short BscOpen(const char* folder, short mode) {
  if (!folder || (mode != 1 && mode != 16)) return -1;
  for (short h = 1; h <= HANDLES; h++) {
    kit_handle& k = handles[h - 1];
    if (k.open) continue;
    // Clears whatever the slot held before, so no selection or controller carries over to the new
    // user.
    k = kit_handle{};
    k.open = true;
    k.folder = folder;
    return h;
  }
  return -2;  // every handle in use
}

short BscClose(short h) {
  // Covers the negative results of a failed BscOpen, so a caller may pass them on to BscClose.
  if (h < 1) return 0;  // nothing open under that number
  kit_handle* k = handle_of(h);
  if (!k) return -1;
  *k = kit_handle{};
  return 0;
}

short BscSetCom(short h, short port, int baud, short parity, short data_bits, short stop) {
  kit_handle* k = handle_of(h);
  // Here 0 means refused and 1 accepted, the reverse of the requests built on with_memory, where 0
  // is success.
  if (!k || port < 1 || port > 255 || baud <= 0 || parity < 0 || parity > 2 ||
      (data_bits != 7 && data_bits != 8) || stop < 0 || stop > 2)
    return 0;
  // Only the port picks the controller: port 3 under the default root is "../robots/COM3". The
  // other settings are checked and then not kept.
  k->controller = std::string(motocom_controllers_root()) + "/COM" + std::to_string(port);
  k->connected = false;
  return 1;
}

short BscSetEther(short h, const char* address, short, void*) {
  kit_handle* k = handle_of(h);
  // The address names a folder: only a plain name may do so.
  if (!k || !address || !controller_plain_name(address)) return 0;
  k->controller = std::string(motocom_controllers_root()) + "/" + address;
  // Another controller may now be meant, so BscConnect has to be called again before any request.
  k->connected = false;
  return 1;
}

short BscConnect(short h) {
  kit_handle* k = handle_of(h);
  if (!k || k->controller.empty()) return 0;
  // Loaded only to learn whether the folder is there; the content is thrown away.
  controller_memory probe;
  k->connected = controller_memory_load(&probe, k->controller);
  return k->connected ? 1 : 0;
}

short BscDisConnect(short h) {
  kit_handle* k = handle_of(h);
  if (!k) return 0;
  // The controller's folder stays set, so BscConnect can follow without another BscSetCom or
  // BscSetEther.
  k->connected = false;
  return 1;
}

short BscFindFirst(short h, char* name, short size) {
  return with_memory(h, false, [&](kit_handle& k, controller_memory& mem) -> short {
    // Takes a snapshot in the map's name order. Jobs added or deleted later do not alter the
    // listing until the next BscFindFirst.
    k.listing.clear();
    for (const auto& [job, text] : mem.jobs) k.listing.push_back(job + ".JBI");
    k.listed = 0;
    if (k.listing.empty()) return MOTOCOM_NO_MORE;
    copy_out(name, size, k.listing[k.listed++]);
    return 0;
  });
}

short BscFindNext(short h, char* name, short size) {
  kit_handle* k = connected(h);
  if (!k) return MOTOCOM_NOT_CONNECTED;
  // Also the answer when BscFindFirst has not been called on this handle, since the listing is
  // then empty.
  if (k->listed >= k->listing.size()) return MOTOCOM_NO_MORE;
  copy_out(name, size, k->listing[k->listed++]);
  return 0;
}

short BscSelectJob(short h, const char* name) {
  return with_memory(h, false, [&](kit_handle& k, controller_memory& mem) -> short {
    if (!name) return MOTOCOM_BAD_JOB_NAME;
    auto it = find_job(mem, job_of(name));
    if (it == mem.jobs.end()) return MOTOCOM_NO_SUCH_JOB;
    // Keeps the spelling stored in memory, not the caller's. The job may still vanish before it is
    // used, so BscDeleteJob looks it up again.
    k.selected = it->first;
    return 0;
  });
}

short BscDeleteJob(short h) {
  return with_memory(h, true, [&](kit_handle& k, controller_memory& mem) -> short {
    if (k.selected.empty()) return MOTOCOM_NO_JOB_SELECTED;
    auto it = find_job(mem, k.selected);
    // One selection serves one deletion, even if the job is already gone. The lookup above needs
    // the name, so the clearing must come after it.
    k.selected.clear();
    if (it == mem.jobs.end()) return MOTOCOM_NO_SUCH_JOB;
    mem.jobs.erase(it);
    return 0;
  });
}

short BscDownLoad(short h, const char* name) {
  return with_memory(h, true, [&](kit_handle& k, controller_memory& mem) -> short {
    if (!name || !controller_plain_name(name)) return MOTOCOM_BAD_JOB_NAME;
    // "PICK" becomes "PICK.JBI", while "PICK.TXT" is read as it stands and stored as the job PICK.
    const std::string file = has_extension(name) ? name : std::string(name) + ".JBI";
    const std::string job = job_of(file);
    // A name such as ".JBI" passes the first check but leaves an empty job name, which is refused
    // here.
    if (!controller_plain_name(job)) return MOTOCOM_BAD_JOB_NAME;
    std::string text;
    if (!controller_read_file(pc_path(k, file), &text) || text.size() > JOB_TEXT_LIMIT)
      return MOTOCOM_CANT_READ_PC_FILE;
    auto old = find_job(mem, job);
    // Without this, downloading "Pick" over "PICK" would leave two jobs that find_job cannot tell
    // apart.
    if (old != mem.jobs.end()) mem.jobs.erase(old);
    mem.jobs[job] = text;
    return 0;
  });
}

short BscUpLoad(short h, const char* name) {
  // No change is announced, because only the PC folder is written and the controller's memory
  // stays as it was.
  return with_memory(h, false, [&](kit_handle& k, controller_memory& mem) -> short {
    if (!name || !controller_plain_name(name)) return MOTOCOM_BAD_JOB_NAME;
    const std::string file = has_extension(name) ? name : std::string(name) + ".JBI";
    auto it = find_job(mem, job_of(file));
    if (it == mem.jobs.end()) return MOTOCOM_NO_SUCH_JOB;
    if (!controller_write_file(pc_path(k, file), it->second)) return MOTOCOM_CANT_WRITE_PC_FILE;
    return 0;
  });
}

short BscGetVarData(short h, short type, short number, double* data) {
  return with_memory(h, false, [&](kit_handle&, controller_memory& mem) -> short {
    // The type must be checked before it is used as an index into vars.
    if (!data || type < 0 || type > MOTOCOM_VAR_P) return MOTOCOM_BAD_ARGUMENT;
    if (number < 0 || number >= MOTOCOM_VAR_COUNT) return MOTOCOM_VAR_RANGE;
    // The caller's array needs room for 20 numbers whatever the type, even where only the first
    // one carries a value.
    for (int i = 0; i < 20; i++) data[i] = 0;
    auto it = mem.vars[type].find(number);
    if (it == mem.vars[type].end()) {
      // A position variable that was never stored reads as 1 followed by zeros; the other types
      // read as all zeros.
      if (type == MOTOCOM_VAR_P) data[0] = 1;
      return 0;
    }
    const std::vector<double> v = numbers(it->second);
    // Fewer stored numbers leave the rest at zero, and any beyond 20 are ignored.
    for (size_t i = 0; i < v.size() && i < 20; i++) data[i] = v[i];
    return 0;
  });
}

short BscPutVarData(short h, short type, short number, double* data) {
  return with_memory(h, true, [&](kit_handle&, controller_memory& mem) -> short {
    if (!data || type < 0 || type > MOTOCOM_VAR_P) return MOTOCOM_BAD_ARGUMENT;
    if (number < 0 || number >= MOTOCOM_VAR_COUNT) return MOTOCOM_VAR_RANGE;
    char text[64];
    switch (type) {
      case MOTOCOM_VAR_B:
        // Tested before the cast, which then drops the fraction: 12.9 is stored as "12", while
        // 255.5 is refused.
        if (data[0] < 0 || data[0] > 255) return MOTOCOM_BAD_ARGUMENT;
        snprintf(text, sizeof text, "%d", static_cast<int>(data[0]));
        break;
      case MOTOCOM_VAR_I:
        if (data[0] < -32768 || data[0] > 32767) return MOTOCOM_BAD_ARGUMENT;
        snprintf(text, sizeof text, "%d", static_cast<int>(data[0]));
        break;
      case MOTOCOM_VAR_D:
        snprintf(text, sizeof text, "%ld", static_cast<long>(data[0]));
        break;
      case MOTOCOM_VAR_R:
        // Keeps six significant digits, so 1234.5678 is stored and later read back as 1234.57.
        snprintf(text, sizeof text, "%.6g", data[0]);
        break;
      default:
        // Takes ten numbers from the caller's array and stores them directly, as they would not
        // fit the short text buffer used by the other types.
        mem.vars[type][number] = joined(data, 10, "%.4f");
        return 0;
    }
    mem.vars[type][number] = text;
    return 0;
  });
}

short BscIsLoc(short h, short kind, unsigned short* form, double* data) {
  return with_memory(h, false, [&](kit_handle&, controller_memory& mem) -> short {
    if (!data || !form || kind != 0) return MOTOCOM_BAD_ARGUMENT;
    const std::vector<double> v = numbers(mem.position);
    // The caller must provide 12 places. Only the first six are filled from the position; its
    // seventh number goes to form, so the default position gives 4 there.
    for (int i = 0; i < 12; i++) data[i] = 0;
    for (size_t i = 0; i < v.size() && i < 6; i++) data[i] = v[i];
    *form = v.size() > 6 ? static_cast<unsigned short>(v[6]) : 0;
    return 0;
  });
}

short BscPutUFrame(short h, const char* name, double* data) {
  return with_memory(h, true, [&](kit_handle&, controller_memory& mem) -> short {
    if (!name || !data || strncmp(name, "UF", 2) != 0) return MOTOCOM_BAD_ARGUMENT;
    char* end = nullptr;
    const long n = strtol(name + 2, &end, 10);
    // Requires digits and nothing after them: "UF12" is frame 12, while "UF" and "UF1x" are
    // refused.
    if (end == name + 2 || *end != 0 || n < 1 || n > MOTOCOM_USER_FRAMES) return MOTOCOM_BAD_ARGUMENT;
    // All 21 numbers are checked before the frame is touched, so an infinity or NaN is not written
    // into the state file as text.
    for (int i = 0; i < 21; i++)
      if (!std::isfinite(data[i])) return MOTOCOM_BAD_ARGUMENT;
    mem.frames[static_cast<int>(n)] = joined(data, 21, "%.3f");
    return 0;
  });
}

short BscReadIO(short h, short address, short count, short* values) {
  return with_memory(h, false, [&](kit_handle&, controller_memory& mem) -> short {
    if (!values || count < 1 || count > 256) return MOTOCOM_BAD_ARGUMENT;
    for (int i = 0; i < count; i++) {
      int group, bit;
      // Depends on the address alone, so a bad one is refused at i = 0, before anything is written
      // to values.
      if (!signal_at(address, i, &group, &bit)) return MOTOCOM_IO_RANGE;
      auto it = mem.io.find(group);
      // A group that the memory does not list reads as all signals off.
      values[i] = it != mem.io.end() && ((it->second >> bit) & 1) ? 1 : 0;
    }
    return 0;
  });
}

// This and the next three calls each set one flag and save it. They do not look at the other
// flags, so servo and hold can be switched in any order.
short BscServoOn(short h) {
  return with_memory(h, true, [](kit_handle&, controller_memory& m) -> short { m.servo = 1; return 0; });
}
short BscServoOff(short h) {
  return with_memory(h, true, [](kit_handle&, controller_memory& m) -> short { m.servo = 0; return 0; });
}
short BscHoldOn(short h) {
  return with_memory(h, true, [](kit_handle&, controller_memory& m) -> short { m.hold = 1; return 0; });
}
short BscHoldOff(short h) {
  return with_memory(h, true, [](kit_handle&, controller_memory& m) -> short { m.hold = 0; return 0; });
}

short BscSelectMode(short h, short mode) {
  return with_memory(h, true, [&](kit_handle&, controller_memory& m) -> short {
    if (mode != 1 && mode != 2) return MOTOCOM_BAD_ARGUMENT;
    m.mode = mode;
    return 0;
  });
}

short BscIsJobName(short h, char* name, short size) {
  return with_memory(h, false, [&](kit_handle&, controller_memory& m) -> short {
    if (!name || size <= 0) return MOTOCOM_BAD_ARGUMENT;
    // Without a current job the caller gets an empty text and still a result of 0.
    copy_out(name, size, m.current_job);
    return 0;
  });
}

short BscIsJobLine(short h) {
  short line = -1;
  const short result = with_memory(h, false, [&](kit_handle&, controller_memory& m) -> short {
    line = m.current_job.empty() ? -1 : static_cast<short>(m.line);
    return 0;
  });
  // The error codes are folded into -1, so a caller cannot tell a failed request from having no
  // current job.
  return result ? -1 : line;
}
