// Runs a piece of a test with the size of the files the process may write
// limited, as a full disk would leave it: a write beyond the limit fails
// (with the signal it would raise ignored), and the limit is lifted after.
#pragma once

#include <sys/resource.h>

#include <csignal>

template <typename Fn>
bool with_file_size_limit(rlim_t bytes, Fn fn) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  const rlimit small = {bytes, limit.rlim_max};
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  const bool set = setrlimit(RLIMIT_FSIZE, &small) == 0;
  if (set) fn();
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, was);
  return set;
}
