// Start-up to the main window: the program started on a fresh copy of the
// demo installation, as run-demo starts it, until its main window is drawn
// on the screen, beside a bare Qt program (bare_qt_loop: a window shown, no
// work) until its window is drawn, in pairs, alternating which goes first.
// Both are watched from outside on an X server: every top-level window is
// followed from its creation (DAMAGE), and a window counts as shown at the
// first drawing into it after it was mapped. The program's main window is
// the one whose caption carries its version; the splash is reported too.
// The floor of the program is the bare window plus the splash's half second
// (ten ticks of 50 ms before the main window is shown).
//
// Run on an X server of its own without a window manager (a manager's
// frames would hide the windows' mapping), for example
//   Xvfb :98 -screen 0 1400x1000x24 & DISPLAY=:98 taskset -c 2-5 build/bench/startup_window [pairs] [program]
// (7 pairs by default; the program is the build's, or another build of it
// given; a second build given after it is started in the same rounds, so
// that two builds are compared beside the same bare windows in one run).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double SPLASH_MS = 500;  // ten ticks of the splash's 50 ms timer
constexpr int SHOWN_LIMIT_MS = 60000;

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

xcb_extension_t damage_extension = {"DAMAGE", 0};

// DAMAGE's requests by hand (the extension's client library is not needed
// for two requests): QueryVersion and Create.
struct Damage_Link {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  uint8_t first_event = 0;
  xcb_atom_t pid_atom = 0, name_atom = 0, utf8_atom = 0;

  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
  }

  unsigned send(uint8_t minor, void* body, size_t size, bool reply) {
    iovec parts[4];
    parts[2].iov_base = body;
    parts[2].iov_len = size;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = -size & 3;
    xcb_protocol_request_t request{2, &damage_extension, minor, static_cast<uint8_t>(reply ? 0 : 1)};
    return xcb_send_request(c, 0, parts + 2, &request);
  }

  bool open() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &damage_extension);
    if (!ext || !ext->present) return false;
    first_event = ext->first_event;
    struct {
      uint8_t major, minor;
      uint16_t length;
      uint32_t client_major, client_minor;
    } version{0, 0, 0, 1, 1};
    const unsigned seq = send(0, &version, sizeof version, true);
    xcb_generic_error_t* error = nullptr;
    free(xcb_wait_for_reply(c, seq, &error));
    if (error) {
      free(error);
      return false;
    }
    pid_atom = atom("_NET_WM_PID");
    name_atom = atom("_NET_WM_NAME");
    utf8_atom = atom("UTF8_STRING");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    return true;
  }

  // Every drawing into the window is reported, from now on.
  void follow(xcb_window_t window) {
    struct {
      uint8_t major, minor;
      uint16_t length;
      uint32_t damage, drawable;
      uint8_t level, pad[3];
    } create{0, 0, 0, xcb_generate_id(c), window, 0 /* raw rectangles */, {}};
    send(1, &create, sizeof create, false);
    xcb_flush(c);
  }

  std::string property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 256), nullptr);
    std::string value;
    if (r && xcb_get_property_value_length(r) > 0)
      value.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return value;
  }
  pid_t pid_of(xcb_window_t w) {
    const std::string v = property(w, pid_atom, XCB_ATOM_CARDINAL);
    uint32_t pid = 0;
    if (v.size() >= 4) memcpy(&pid, v.data(), 4);
    return static_cast<pid_t>(pid);
  }
  std::string name_of(xcb_window_t w) {
    std::string name = property(w, name_atom, utf8_atom);
    return name.empty() ? property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
  }
};

struct Started {
  double shown_ms = -1;   // the window drawn, from the fork
  double splash_ms = -1;  // the program's splash drawn
  double cpu_ms = -1;     // the process's time on a core until then, all its threads
  int stderr_lines = 0;
};

// The time on a core of every thread of the process so far (the scheduler's
// own account, in nanoseconds), less noisy on a loaded machine than the wall
// time.
double cpu_ms_of(pid_t pid) {
  double ns = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    FILE* f = fopen((task.path() / "schedstat").c_str(), "r");
    if (!f) continue;
    unsigned long long on_cpu = 0;
    if (fscanf(f, "%llu", &on_cpu) == 1) ns += static_cast<double>(on_cpu);
    fclose(f);
  }
  return ns / 1e6;
}

int lines_of(const fs::path& file) {
  FILE* f = fopen(file.c_str(), "r");
  if (!f) return 0;
  int n = 0;
  for (int ch; (ch = fgetc(f)) != EOF;)
    if (ch == '\n') ++n;
  fclose(f);
  return n;
}

void end_child(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Starts the program (in its folder bin/ of a copy of the demo) or the bare
// window and waits until the window whose caption holds `main_caption` (any
// window of the process when empty) is drawn.
Started start_and_watch(Damage_Link& x, const fs::path& program, const fs::path& copy, bool is_program) {
  Started s;
  const fs::path err = copy / "stderr.txt";
  // Windows met before this start are someone else's.
  while (xcb_generic_event_t* e = xcb_poll_for_event(x.c)) free(e);
  const double t0 = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (is_program) {
      if (chdir((copy / "bin").c_str()) != 0) _exit(126);
      setenv("TRUSK_LOCAL_BASE_PORT", "0", 1);
      setenv("DUROVAZOD_BOARD_COMMANDS", (copy / "board" / "commands").c_str(), 1);
    } else if (chdir(copy.c_str()) != 0) {
      _exit(126);
    }
    const int null = open("/dev/null", O_WRONLY);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 1);
    dup2(e, 2);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::map<xcb_window_t, int> windows;  // 0 followed, 1 main mapped, 2 splash mapped
  std::map<uint32_t, xcb_window_t> damages;
  pollfd fd{xcb_get_file_descriptor(x.c), POLLIN, 0};
  while (s.shown_ms < 0 && now_ms() - t0 < SHOWN_LIMIT_MS) {
    xcb_generic_event_t* e = xcb_poll_for_event(x.c);
    if (!e) {
      if (xcb_connection_has_error(x.c)) break;
      poll(&fd, 1, 100);
      continue;
    }
    const double at = now_ms() - t0;
    const uint8_t type = e->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
      windows[c->window] = 0;
      x.follow(c->window);
    } else if (type == XCB_MAP_NOTIFY) {
      auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
      if (windows.count(m->window) && x.pid_of(m->window) == pid) {
        const std::string name = x.name_of(m->window);
        if (!is_program || name.find(" - Version ") != std::string::npos) windows[m->window] = 1;
        if (is_program && name.rfind("Please wait", 0) == 0) windows[m->window] = 2;
      }
    } else if (type == x.first_event) {
      // DamageNotify: its drawable at bytes 4 to 7.
      uint32_t drawable = 0;
      memcpy(&drawable, reinterpret_cast<const char*>(e) + 4, 4);
      auto w = windows.find(drawable);
      if (w != windows.end() && w->second == 1) {
        s.shown_ms = at;
        s.cpu_ms = cpu_ms_of(pid);
      }
      if (w != windows.end() && w->second == 2 && s.splash_ms < 0) s.splash_ms = at;
    }
    free(e);
  }
  end_child(pid);
  s.stderr_lines = lines_of(err);
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A fresh copy of the demo installation, as run-demo makes it.
fs::path fresh_demo(const fs::path& base, int n) {
  const fs::path copy = base / ("demo_" + std::to_string(n));
  fs::remove_all(copy);
  fs::copy(DEMO_DIR, copy, fs::copy_options::recursive);
  fs::create_directories(copy / "board");
  FILE* f = fopen((copy / "board" / "commands").c_str(), "w");
  if (f) fclose(f);
  return copy;
}

}  // namespace

// One program's figures over the rounds.
struct Series {
  std::vector<double> shown, splash, beyond, cpu;
  void add(const Started& p, double bare_shown) {
    shown.push_back(p.shown_ms);
    splash.push_back(p.splash_ms);
    beyond.push_back(p.shown_ms - bare_shown - SPLASH_MS);
    cpu.push_back(p.cpu_ms);
  }
};

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
  const fs::path program = argc > 2 ? fs::path(argv[2]) : fs::path(DUROVAZOD_PROGRAM);
  // A second build, started in the same rounds beside the same bare window.
  const fs::path other = argc > 3 ? fs::path(argv[3]) : fs::path();
  const bool two = !other.empty();
  Damage_Link x;
  if (!getenv("DISPLAY") || !x.open()) {
    fprintf(stderr, "startup_window: needs an X server with DAMAGE on DISPLAY\n");
    return 1;
  }
  const fs::path base = fs::temp_directory_path() / ("startup_window_" + std::to_string(getpid()));
  fs::create_directories(base);
  if (!getenv("XDG_RUNTIME_DIR")) {
    const fs::path runtime = base / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  char load_before[64] = "";
  if (FILE* f = fopen("/proc/loadavg", "r")) {
    if (!fgets(load_before, sizeof load_before, f)) load_before[0] = 0;
    fclose(f);
  }
  std::vector<double> bare_ms, bare_cpu;
  Series first, second;
  int warnings = 0;
  printf("pair  first    program  (splash)  bare   beyond the floor   CPU: program  bare%s\n",
         two ? "   | other  (splash)  beyond   CPU" : "");
  for (int i = 0; i < pairs; ++i) {
    const fs::path copy = fresh_demo(base, i);
    const fs::path other_copy = two ? fresh_demo(base, pairs + i) : fs::path();
    const fs::path bare_folder = base / ("bare_" + std::to_string(i));
    fs::create_directories(bare_folder);
    Started p, o, b;
    // The order turns each round: program (other) bare, then bare (other)
    // program, and with two builds the other one first every third round.
    const int turn = i % (two ? 3 : 2);
    if (!two) {
      if (turn == 0) {
        p = start_and_watch(x, program, copy, true);
        b = start_and_watch(x, BARE_QT_PROGRAM, bare_folder, false);
      } else {
        b = start_and_watch(x, BARE_QT_PROGRAM, bare_folder, false);
        p = start_and_watch(x, program, copy, true);
      }
    } else if (turn == 0) {
      p = start_and_watch(x, program, copy, true);
      o = start_and_watch(x, other, other_copy, true);
      b = start_and_watch(x, BARE_QT_PROGRAM, bare_folder, false);
    } else if (turn == 1) {
      b = start_and_watch(x, BARE_QT_PROGRAM, bare_folder, false);
      p = start_and_watch(x, program, copy, true);
      o = start_and_watch(x, other, other_copy, true);
    } else {
      o = start_and_watch(x, other, other_copy, true);
      b = start_and_watch(x, BARE_QT_PROGRAM, bare_folder, false);
      p = start_and_watch(x, program, copy, true);
    }
    fs::remove_all(copy);
    if (two) fs::remove_all(other_copy);
    fs::remove_all(bare_folder);
    if (p.shown_ms < 0 || b.shown_ms < 0 || (two && o.shown_ms < 0)) {
      fprintf(stderr, "startup_window: a window was not shown within %d ms\n", SHOWN_LIMIT_MS);
      fs::remove_all(base);
      return 1;
    }
    warnings += p.stderr_lines + o.stderr_lines;
    const char* first_started = turn == 0 ? "program" : turn == 1 ? "bare" : "other";
    printf("%4d  %-7s %7.0f  (%6.0f) %6.0f  %7.0f ms          %7.0f %5.0f ms", i + 1, first_started, p.shown_ms,
           p.splash_ms, b.shown_ms, p.shown_ms - b.shown_ms - SPLASH_MS, p.cpu_ms, b.cpu_ms);
    if (two)
      printf("   | %6.0f  (%6.0f) %6.0f ms %5.0f ms", o.shown_ms, o.splash_ms, o.shown_ms - b.shown_ms - SPLASH_MS,
             o.cpu_ms);
    printf("\n");
    bare_cpu.push_back(b.cpu_ms);
    bare_ms.push_back(b.shown_ms);
    first.add(p, b.shown_ms);
    if (two) second.add(o, b.shown_ms);
  }
  char load_after[64] = "";
  if (FILE* f = fopen("/proc/loadavg", "r")) {
    if (!fgets(load_after, sizeof load_after, f)) load_after[0] = 0;
    fclose(f);
  }
  load_before[strcspn(load_before, "\n")] = 0;
  load_after[strcspn(load_after, "\n")] = 0;
  printf("medians of %d: program %.0f ms (its splash drawn at %.0f ms), bare Qt window %.0f ms, "
         "floor %.0f ms, beyond the floor %.0f ms\n",
         pairs, median(first.shown), median(first.splash), median(bare_ms), median(bare_ms) + SPLASH_MS,
         median(first.beyond));
  if (two)
    printf("the other build: %.0f ms (its splash drawn at %.0f ms), beyond the floor %.0f ms, CPU %.0f ms\n",
           median(second.shown), median(second.splash), median(second.beyond), median(second.cpu));
  printf("CPU until shown, medians: program %.0f ms, bare Qt window %.0f ms\n", median(first.cpu), median(bare_cpu));
  printf("load %s -> %s; lines on the programs' standard error: %d\n", load_before, load_after, warnings);
  fs::remove_all(base);
  return 0;
}
