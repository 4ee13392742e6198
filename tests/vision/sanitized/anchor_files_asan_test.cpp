// Broken anchor files once more in a program built with AddressSanitizer,
// the anchor tools, the signature and the score compiled into it: every
// record lies on the heap at its exact size, so a read beyond it stops the
// test. Each file is loaded and searched, and its raw bytes are also scored
// without the load's check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../anchor_fixture.h"
#include "app/shell/trace.h"
#include "app/store/store_groups.h"
#include "app/vision/tools/anchor_tools.h"

namespace fs = std::filesystem;
using namespace anchor_test;

namespace {

std::unique_ptr<mez_find> rectangle(std::initializer_list<double> values) {
  auto find = std::make_unique<mez_find>();
  std::memset(static_cast<void*>(find.get()), 0, sizeof(mez_find));
  int k = 0;
  for (double v : values) set_prop_real(find.get(), k++, v);
  set_find_frames(find.get());
  return find;
}

// The signature of the pattern's picture under the rectangle.
std::unique_ptr<anchor_signature> signature_of(const placed_pattern& pattern, mez_find* find) {
  test_picture picture(640, 480, 1, LIGHT);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++)
      if (pattern.dark_at(x + 0.5, y + 0.5)) picture.set(x, y, DARK, DARK, DARK);
  const image_context image = make_image_context(picture.get(), 0);
  auto record = std::make_unique<anchor_signature>();
  make_anchor_signature(&image, find, 0, nullptr, record.get(), 1.0f);
  return record;
}

TEST(AnchorFilesSanitized, BrokenFilesAreReadAndSearchedInsideTheirRecords) {
  const int trace_was = ongo_trace_on;
  ongo_trace_on = 0;
  const fs::path folder =
      fs::temp_directory_path() / ("anchor_asan_" + std::to_string(getpid()));
  fs::create_directories(folder);
  sAny_Group* anchors = store_group(GRP_ANCHOR);
  const std::string kept = anchors->folder;
  str_set(anchors->folder, folder.c_str(), GROUP_FOLDER_SIZE);

  auto teach = rectangle({100, 100, AREA_WIDTH, AREA_DEPTH, 0, 0, 0, 0, 0, 30});
  auto taught = signature_of({bar_pattern(2), 100, 100}, teach.get());
  save_anchor_picture(5, "Good", taught.get());
  const std::vector<unsigned char> good = read_bytes(folder / "Good.DAT");
  ASSERT_EQ(good.size(), 826100u);
  auto window = rectangle({40, 40, 480, 320, 0, 0, 0, 0, 0, 30, 4, 0, 2});
  auto search = signature_of({bar_pattern(2), 140, 124}, window.get());

  anchor_match best;
  anchor_signature* found[1] = {taught.get()};
  search_anchors(nullptr, window.get(), 0, nullptr, &best, found, 1, search.get(), 4, 1.0f);
  EXPECT_GT(best.candidate.score, 90) << "the good anchor is found";

  for (const bad_file& bad : bad_files()) {
    SCOPED_TRACE(bad.what);
    const std::vector<unsigned char> bytes = bad.make(good);
    fs::remove(folder / "Bad.DAT");
    if (!bytes.empty()) write_bytes(folder / "Bad.DAT", bytes);
    auto slot = std::make_unique<anchor_signature>();
    load_anchor_picture("Bad", slot.get());
    if (bad.out_of_bounds) {
      const auto* raw = reinterpret_cast<const unsigned char*>(slot.get());
      EXPECT_TRUE(std::all_of(raw, raw + sizeof *slot, [](unsigned char c) { return c == 0; }));
    }
    found[0] = slot.get();
    search_anchors(nullptr, window.get(), 0, nullptr, &best, found, 1, search.get(), 4, 1.0f);
    EXPECT_EQ(best.candidate.score, 0) << "never matches";

    // The same bytes unchecked: the score keeps inside both records.
    auto unchecked = std::make_unique<anchor_signature>();
    std::memcpy(static_cast<void*>(unchecked.get()), bytes.data(),
                std::min(bytes.size(), sizeof *unchecked));
    found[0] = unchecked.get();
    search_anchors(nullptr, window.get(), 0, nullptr, &best, found, 1, search.get(), 4, 1.0f);
    EXPECT_TRUE(best.candidate.score >= 0 && best.candidate.score <= 100) << best.candidate.score;
  }

  str_set(anchors->folder, kept.c_str(), GROUP_FOLDER_SIZE);
  fs::remove_all(folder);
  ongo_trace_on = trace_was;
}

}  // namespace
