// Job download over the host-control link: a job of 2,000 lines sent to the
// simulated controller over loopback UDP, block by block, each acknowledged.
#include <benchmark/benchmark.h>

#include "tests/robot_link/link_fixture.h"

namespace {

int frames = 0;
// Counts trace texts by their first 15 characters, the full length of either prefix, so whatever
// follows is ignored; sent and received frames both add one.
void count_frames(int, const char* text) {
  if (std::strncmp(text, "[Rob 0-Sending-", 15) == 0 || std::strncmp(text, "[Rob 0-Rec Rob-", 15) == 0)
    frames++;
}

void BM_JobDownload2000Lines(benchmark::State& state) {
  link_test::Link link(link_test::Transport::udp);
  if (!link.start()) {
    state.SkipWithError("simulated controller did not start");
    return;
  }
  link_test::trace_on = 0;
  link.table.feedback_fn = count_frames;
  Trusk_Feedbacks(&link.table);
  if (link.connect() != 0) {
    state.SkipWithError("no link");
    return;
  }
  const std::string job = link_test::job_text("BENCH", 2000);
  link_test::write_file(link.root + "/mdown/BENCH.JBI", job);
  int jobs = 0;
  // Reset after connect(), so frames of the connection itself stay out of frames_per_job.
  frames = 0;
  for (auto _ : state) {
    if (link.table.download_job(0, "BENCH") != 0) {
      state.SkipWithError("download failed");
      break;
    }
    jobs++;
  }
  state.SetBytesProcessed(static_cast<int64_t>(jobs) * static_cast<int64_t>(job.size()));
  state.counters["job_bytes"] = static_cast<double>(job.size());
  // If the first download fails, jobs is still 0 and the counter reports 0 instead of dividing by
  // zero.
  state.counters["frames_per_job"] = jobs ? static_cast<double>(frames) / jobs : 0;
}
// Wall time sets the rate, since waiting for acknowledgements over UDP uses little CPU time of
// this thread.
BENCHMARK(BM_JobDownload2000Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
