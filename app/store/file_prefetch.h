// Reading a group's item files ahead of the loader. A large group's load is
// half system calls (open, status, read, close of every file) and half the
// parsing and storing of what was read; reading threads read the files a
// bounded number ahead of the loader, which takes them in the load's order
// and parses the ones already read.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The bytes of an item file, read whole with one read where the system
// allows (the size is known from its status), so that a load costs the
// system calls of reading the file and no more. The file is opened by its
// path relative to the open group folder (folder), so that only the path
// inside the folder is looked up; with no open folder, by its whole path.
// False when it cannot be opened; a read that fails keeps what came
// before, as a stream would.
bool read_whole_file(int folder, const char* relative, const char* path, std::string* text,
                     struct stat* st);

// Groups with fewer files than this are read by the loader itself: the
// threads would cost more than they save.
constexpr size_t PREFETCH_MIN_FILES = 8;

// The most reading threads of the process (fewer where it may run on fewer
// processors). A file's reading is mostly the system's work on one file (open,
// status, read, close), which several threads do side by side; with one
// thread the reading, not the parsing, set the pace of a load.
constexpr int PREFETCH_READERS = 3;

// The reading threads a load has here: one fewer than the processors the
// process may run on (its affinity, not the machine's count), at most
// PREFETCH_READERS. 0 where it may run on one only: a reader would only
// take turns with the loader on it, and each turn is a thread switch.
int prefetch_readers();

class File_Prefetch {
 public:
  // Starts reading the files named relative to the folder, in their order,
  // at most `window` files ahead of what was taken.
  File_Prefetch(int folder, std::vector<std::string> names, size_t window = 64);
  ~File_Prefetch();  // stops the reading and waits for its threads
  File_Prefetch(const File_Prefetch&) = delete;
  File_Prefetch& operator=(const File_Prefetch&) = delete;

  // File k's text and status, for k = 0, 1, 2 ... in turn, each once; false
  // when it could not be opened. Waits while the file is not read yet.
  bool take(size_t k, std::string* text, struct stat* st);

 private:
  struct Slot {
    std::string text;
    struct stat st {};
    bool ok = false;
    std::atomic<size_t> holds{0};  // 1 + the number of the file read into it, 0: none
  };
  friend class Shared_Reader;
  void read_files();  // on each reading thread, until every file is claimed
  void taken(size_t k);  // file k was taken: its slot is free

  const int folder_;
  const std::vector<std::string> names_;
  const size_t window_;
  std::vector<Slot> slots_;
  std::atomic<size_t> next_{0};      // the next file to be claimed, by a reader or the taker
  std::atomic<size_t> consumed_{0};  // files taken
  std::atomic<bool> stop_{false};
  std::atomic<int> readers_waiting_{0};
  std::atomic<size_t> wake_readers_at_{SIZE_MAX};  // consumed_ at which the waiting readers are woken
  std::atomic<bool> taker_waits_{false};
  std::mutex lock_;
  std::condition_variable changed_;
  bool shared_ = false;  // read by the process's reading threads, else by thread_
  std::thread thread_;
};
