// Anchor patterns and anchor files for the tests of the anchor tools: dark
// bars laid out from a seed, their grey level at a picture position (moved
// and stretched), and the broken anchor files a cell PC may meet.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "picture_fixture.h"

namespace anchor_test {

constexpr int AREA_WIDTH = 240;  // the taught rectangle: 60 x 40 blocks
constexpr int AREA_DEPTH = 160;
constexpr unsigned char LIGHT = 200;
constexpr unsigned char DARK = 50;

struct bar {
  int x, y, width, height;  // from the rectangle's origin
};

// Four bars in each quarter of the rectangle, 8 or 12 pixels wide and
// two blocks high at most: edges are found along the block rows, and a
// placement one or two rows off still finds each edge near its place, so
// only short bars place a pattern across the rows.
inline std::vector<bar> bar_pattern(unsigned seed) {
  std::mt19937 generator(seed);
  auto within = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(generator);
  };
  std::vector<bar> bars;
  for (int quarter = 0; quarter < 4; quarter++) {
    const int left = (quarter % 2) * AREA_WIDTH / 2, top = (quarter / 2) * AREA_DEPTH / 2;
    for (int k = 0; k < 4; k++) {
      const int y = top + within(4, 64);
      bars.push_back({left + 8 + k * 27 + within(0, 12), y, within(0, 1) ? 12 : 8,
                      within(6, 8)});
    }
  }
  return bars;
}

// A pattern placed with its origin at (x0, y0), stretched along x about it.
struct placed_pattern {
  std::vector<bar> bars;
  double x0, y0;
  double stretch = 1.0;
  bool dark_at(double x, double y) const {
    const double u = (x - x0) / stretch, v = y - y0;
    for (const bar& b : bars)
      if (u >= b.x && u < b.x + b.width && v >= b.y && v < b.y + b.height) return true;
    return false;
  }
  std::function<double(int, int)> level() const {
    return [this](int x, int y) { return dark_at(x + 0.5, y + 0.5) ? DARK : LIGHT; };
  }
  // Each pixel as dark as the share of it the bars cover, as a camera sees
  // edges that fall inside a pixel (the pattern unstretched).
  std::function<double(int, int)> covered_level() const {
    return [this](int x, int y) {
      auto overlap = [](double a0, double a1, double b0, double b1) {
        return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
      };
      double dark = 0;
      for (const bar& b : bars)
        dark += overlap(x, x + 1, x0 + b.x, x0 + b.x + b.width) *
                overlap(y, y + 1, y0 + b.y, y0 + b.y + b.height);
      return LIGHT - (LIGHT - DARK) * std::min(dark, 1.0);
    };
  }
};

inline void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void put_int32(std::vector<unsigned char>& b, size_t offset, int32_t v) {
  std::memcpy(b.data() + offset, &v, 4);
}
inline void put_int16(std::vector<unsigned char>& b, size_t offset, int16_t v) {
  std::memcpy(b.data() + offset, &v, 2);
}

// A broken anchor file made from a good one's bytes; no bytes means the
// file is not written at all.
struct bad_file {
  const char* what;
  std::function<std::vector<unsigned char>(std::vector<unsigned char>)> make;
  bool out_of_bounds;  // cleared whole when loaded
};

inline std::vector<unsigned char> random_bytes(size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<unsigned char> b(n);
  for (auto& c : b) c = static_cast<unsigned char>(generator());
  return b;
}

inline std::vector<bad_file> bad_files() {
  using bytes = std::vector<unsigned char>;
  return {
      {"missing", [](bytes) { return bytes(); }, false},
      {"1,000 bytes", [](bytes b) { return bytes(b.begin(), b.begin() + 1000); }, false},
      {"w of 5000", [](bytes b) { put_int32(b, 80, 5000); return b; }, true},
      {"a list length of 900", [](bytes b) { put_int32(b, 1696 + 4 * 10, 900); return b; }, true},
      {"a column beyond w",
       [](bytes b) {
         int32_t length;
         std::memcpy(&length, b.data() + 1696 + 4 * 12, 4);
         put_int32(b, 1696 + 4 * 12, length + 1);
         put_int16(b, 4096 + 300 * 12 + 6 * length, 70);  // w is 60
         return b;
       },
       true},
      {"826,100 random bytes", [](bytes) { return random_bytes(826100, 5); }, true},
      {"900,000 random bytes", [](bytes) { return random_bytes(900000, 6); }, true},
  };
}

}  // namespace anchor_test
