// Round trips per second of a Modbus TCP read of 100 holding registers on
// loopback: kelvo's cMod_TCP_Port beside libmodbus's own client, against the
// same libmodbus device in the same run. The ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <modbus.h>

#include <cstdio>

#include "comms/modbus_tcp.h"
#include "tests/comms/modbus_peer.h"

namespace {

peer::Device* device = nullptr;
double rate_kelvo = 0;
double rate_libmodbus = 0;

void BM_kelvo_read_100_registers(benchmark::State& state) {
  cMod_TCP_Port port;
  port.fillin_as_tcp_client("127.0.0.1", device->port());
  port.timeout = 1000;
  if (port.Com_Open() != 0) {
    state.SkipWithError("no connection");
    return;
  }
  int failures = 0;
  for (auto _ : state) {
    if (port.ask_regs(1, 0, 100) != 0) failures++;
    benchmark::DoNotOptimize(port.regs.words[99]);
  }
  if (failures) state.SkipWithError("reads failed");
  state.SetItemsProcessed(state.iterations());
  port.Release();
}

void BM_libmodbus_read_100_registers(benchmark::State& state) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", device->port());
  if (!ctx || modbus_connect(ctx) != 0) {
    state.SkipWithError("no connection");
    return;
  }
  modbus_set_slave(ctx, 1);
  uint16_t values[100];
  int failures = 0;
  for (auto _ : state) {
    if (modbus_read_registers(ctx, 0, 100, values) != 100) failures++;
    benchmark::DoNotOptimize(values[99]);
  }
  if (failures) state.SkipWithError("reads failed");
  state.SetItemsProcessed(state.iterations());
  modbus_close(ctx);
  modbus_free(ctx);
}

// Keeps the median rate of each benchmark's repetitions for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      auto rate = run.counters.find("items_per_second");
      if (rate == run.counters.end()) continue;
      if (run.benchmark_name().find("kelvo") != std::string::npos) rate_kelvo = rate->second;
      if (run.benchmark_name().find("libmodbus") != std::string::npos) rate_libmodbus = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// Repeated, medians compared: the device is another process on a shared
// machine, and single runs scatter.
BENCHMARK(BM_kelvo_read_100_registers)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_libmodbus_read_100_registers)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  peer::Device server;
  if (!server.start_tcp()) {
    std::fprintf(stderr, "the libmodbus device did not start\n");
    return 1;
  }
  for (int i = 0; i < peer::TABLE; i++) server.shared->holding[i] = static_cast<uint16_t>(i);
  device = &server;
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (rate_kelvo > 0 && rate_libmodbus > 0)
    std::printf("median round trips per second: kelvo %.0f, libmodbus %.0f; libmodbus / kelvo = %.3f\n",
                rate_kelvo, rate_libmodbus, rate_libmodbus / rate_kelvo);
  return 0;
}
