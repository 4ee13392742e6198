#include "app/store/file_prefetch.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

bool read_whole_file(int folder, const char* relative, const char* path, std::string* text,
                     struct stat* st) {
  const int fd = folder >= 0 ? openat(folder, relative, O_RDONLY | O_CLOEXEC)
                             : open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t have = 0;
  if (fstat(fd, st) == 0) {
    size_t want = static_cast<size_t>(std::max<off_t>(st->st_size, 0)) + 1;
    for (;;) {
      if (text->size() < have + want) text->resize(have + want);
      const ssize_t n = read(fd, text->data() + have, want);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      have += static_cast<size_t>(n);
      // A plain file that gives less than asked is at its end.
      if (S_ISREG(st->st_mode) && static_cast<size_t>(n) < want) break;
      want = 64 * 1024;
    }
  }
  close(fd);
  text->resize(have);
  return true;
}

int prefetch_readers() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cpus = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                       ? CPU_COUNT(&allowed)
                       : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cpus - 1, 0, PREFETCH_READERS);
}

namespace {

// A waiting side looks again at least this often, whatever it was told.
constexpr auto LOOK_AGAIN = std::chrono::milliseconds(10);

// Spins of the taker (the loading thread) before it sleeps: the next file
// is mostly a few microseconds away. The reading threads never spin: a
// reader without work sleeps at once and costs nothing while it waits.
constexpr int TAKER_SPINS = 100;

inline void pause_a_moment() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// The reading threads are made once and serve one load at a time: making
// threads for every group costs more than a small group's files. A load
// that starts while another is being read (a callback of that load loading
// another group) gets a thread of its own.
class Shared_Reader {
 public:
  // The process's readers; made at the first call.
  static Shared_Reader* get() {
    static std::once_flag made;
    std::call_once(made, [] { pthread_atfork(nullptr, nullptr, [] { forked = true; }); });
    if (forked) {
      // A child of fork has no reading threads: its own are made. The old
      // object is left as it is (its threads do not exist here, and its lock
      // may have been held at the fork).
      forked = false;
      shared = nullptr;
    }
    if (shared == nullptr) shared = new Shared_Reader;  // lives as long as the process
    return shared;
  }
  bool give(File_Prefetch* job) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (job_ != nullptr || working_ != 0) return false;
      job_ = job;
      wake = sleeping_ > 0;
    }
    if (wake) changed_.notify_all();
    return true;
  }
  // Until no reader works on the job or takes it up any more.
  void wait_done(const File_Prefetch* job) {
    std::unique_lock<std::mutex> hold(lock_);
    while (job_ == job || working_ != 0) changed_.wait(hold);
  }

 private:
  // One processor is the loader's; a reading asked for on a single one has
  // one reader.
  Shared_Reader() {
    const int readers = std::max(prefetch_readers(), 1);
    for (int i = 0; i < readers; i++) std::thread([this] { serve(); }).detach();
  }
  // A reader without a job sleeps until one is given.
  // The job is returned with the reader counted as working on it.
  File_Prefetch* next_job() {
    std::unique_lock<std::mutex> hold(lock_);
    sleeping_++;
    while (job_.load() == nullptr) changed_.wait(hold);
    sleeping_--;
    working_++;
    return job_.load();
  }
  void serve() {
    for (;;) {
      File_Prefetch* job = next_job();
      job->read_files();
      {
        // Every file is claimed: no reader takes the job up again.
        std::lock_guard<std::mutex> hold(lock_);
        if (job_ == job) job_ = nullptr;
        working_--;
      }
      changed_.notify_all();
    }
  }
  static inline Shared_Reader* shared = nullptr;
  static inline bool forked = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::atomic<File_Prefetch*> job_{nullptr};
  int working_ = 0;   // readers inside a job, under lock_
  int sleeping_ = 0;  // under lock_
};

File_Prefetch::File_Prefetch(int folder, std::vector<std::string> names, size_t window)
    : folder_(folder), names_(std::move(names)), window_(std::max<size_t>(window, 2)), slots_(window_) {
  shared_ = Shared_Reader::get()->give(this);
  if (!shared_) thread_ = std::thread([this] { read_files(); });
}

File_Prefetch::~File_Prefetch() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> hold(lock_);
  }
  changed_.notify_all();
  if (shared_)
    Shared_Reader::get()->wait_done(this);
  else
    thread_.join();
}

// The waiting on either side: a side that is about to sleep says so under
// the lock and looks at what it waits for again; the other side changes
// that first and then looks whether anyone sleeps. Every step is
// sequentially consistent, so one of the two always sees the other.
void File_Prefetch::read_files() {
  while (!stop_) {
    const size_t k = next_.fetch_add(1);
    if (k >= names_.size()) break;
    // A reader whose slot is still taken waits until half the window is
    // free again, so that the readers are woken once per half window, not
    // per file: they are woken together when the last of them may go on.
    if (k - consumed_.load() >= window_) {
      const size_t go_on_at = k - window_ / 2;
      std::unique_lock<std::mutex> hold(lock_);
      readers_waiting_++;
      for (;;) {
        // Said before looking, as the taker looks after it went on.
        const size_t wake_at = wake_readers_at_.load();
        if (wake_at == SIZE_MAX || wake_at < go_on_at) wake_readers_at_ = go_on_at;
        if (stop_ || consumed_.load() >= go_on_at) break;
        changed_.wait_for(hold, LOOK_AGAIN);
      }
      readers_waiting_--;
      if (stop_) break;
    }
    Slot& slot = slots_[k % window_];
    slot.ok = read_whole_file(folder_, names_[k].c_str(), nullptr, &slot.text, &slot.st);
    if (!slot.ok) slot.text.clear();
    slot.holds = k + 1;
    if (taker_waits_) {
      { std::lock_guard<std::mutex> hold(lock_); }
      changed_.notify_all();
    }
  }
}

bool File_Prefetch::take(size_t k, std::string* text, struct stat* st) {
  if (k >= names_.size()) return false;
  // A file no reader has come to yet (mostly the first, while the readers
  // wake up) is read here, as the taker would only wait for it.
  size_t unclaimed = k;
  if (next_.load() == k && next_.compare_exchange_strong(unclaimed, k + 1)) {
    const bool ok = read_whole_file(folder_, names_[k].c_str(), nullptr, text, st);
    if (!ok) text->clear();
    taken(k);
    return ok;
  }
  Slot& slot = slots_[k % window_];
  for (int i = 0; i < TAKER_SPINS && slot.holds.load() != k + 1; i++) pause_a_moment();
  if (slot.holds.load() != k + 1) {
    std::unique_lock<std::mutex> hold(lock_);
    taker_waits_ = true;
    while (slot.holds.load() != k + 1) changed_.wait_for(hold, LOOK_AGAIN);
    taker_waits_ = false;
  }
  text->swap(slot.text);  // the slot takes the old text's storage for a later file
  *st = slot.st;
  const bool ok = slot.ok;
  taken(k);
  return ok;
}

void File_Prefetch::taken(size_t k) {
  consumed_ = k + 1;
  if (readers_waiting_.load() > 0 && k + 1 >= wake_readers_at_.load()) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      wake_readers_at_ = SIZE_MAX;
    }
    changed_.notify_all();
  }
}
