/*
 * Finds the centre of an area of one colour class by probing outwards from a start point, first
 * along y and then along x. Each pass takes the midpoint of its two hits as the new position, so
 * the second pass depends on the first. sample_probe reduces the surroundings of a position to one
 * median colour, which is classified and compared with the find's thing_index. The centre goes
 * into properties 3 and 4, and a pass without both hits ends the search.
 */
#include "app/vision/tools/ellipse_centre_tool.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/shell/trace_format.h"
#include "app/vision/colour_classes.h"
#include "app/vision/find_services.h"
#include "app/vision/measurement_run.h"
#include "app/vision/tools/tool_pixels.h"
#include "shared/percentiles.h"
#include "shared/text_utils.h"

namespace {

constexpr int32_t BLUE = 0xFF0000;
constexpr int32_t GREEN = 0x008000;
constexpr int MOST_STEPS = 1200;
constexpr int PROBE_RADIUS = 20;

// The probe grid: every second offset from -12 up to 10 in each axis.
constexpr int GRID_FIRST = -12;
constexpr int GRID_LAST = 10;

// The median colour of the probe at (px, py) into the kept sample: a grey
// median leaves its hue at the previous probe's. Pixels off the picture
// are left out; a probe with none is black.
void sample_probe(const sPicture* picture, double px, double py, colour_sample* sample) {
  // 144 pixels at most: 16-bit counts hold them.
  uint16_t histograms[3][256];
  std::memset(histograms, 0, sizeof histograms);
  // The limits keep the conversion to int and the added offsets in range; a NaN fails the
  // comparisons too and ends as a black probe.
  if (picture != nullptr && std::fabs(px) < 1e9 && std::fabs(py) < 1e9) {
    const int x0 = static_cast<int>(px), y0 = static_cast<int>(py);
    unsigned char grey[3];
    for (int dy = GRID_FIRST; dy <= GRID_LAST; dy += 2)
      for (int dx = GRID_FIRST; dx <= GRID_LAST; dx += 2) {
        const unsigned char* p = pixel_colour(picture, x0 + dx, y0 + dy, grey);
        if (p == nullptr) continue;
        for (int b = 0; b < 3; b++) histograms[b][p[b]]++;
      }
  }
  unsigned char median[3];
  // Each colour byte gets its own median, so the sample may be a colour that no single pixel has.
  for (int b = 0; b < 3; b++) median[b] = static_cast<unsigned char>(cutlist(histograms[b], 50, 256));
  set_colour_sample(sample, median);
}

void probe_mark(mez_program* program, int32_t colour, double x, double y) {
  program->mark_template.mark_colour = colour;
  add_result_mark(program, 1, x, y, PROBE_RADIUS, PROBE_RADIUS);
}

}  // namespace

mez_find* ellipse_centre_tool(const sPicture* picture, mez_find* find, int index,
                              mez_program* program) {
  if (find == nullptr || program == nullptr) return nullptr;
  double x = find->prop_values[0], y = find->prop_values[1];
  int failures = 0;
  program->detail_colour = GREEN;
  program->mark_template.mark_colour = GREEN;
  const double offsets = std::trunc(find->prop_values[2]);
  // Written as a negated test so that NaN gives 0 steps, as zero and negative values do. The cap
  // is applied before the conversion to int.
  const int steps = !(offsets > 0) ? 0 : offsets > MOST_STEPS ? MOST_STEPS : static_cast<int>(offsets);
  const bool details = find_shows_details(find, index, program);
  trace_number("MEC 0", std::fabs(x) < 2e9 ? static_cast<int>(x) : 0);

  static colour_class_table classes;
  prepare_colour_classes(&classes, colour_classes, colour_class_count);
  // One sample serves the whole search, because a grey probe keeps the hue of the one before it;
  // the order of the probes can therefore affect their classes.
  colour_sample probe{};
  for (int pass = 0; pass < 2 && failures == 0; pass++) {
    double hit_x[2] = {0, 0}, hit_y[2] = {0, 0};
    for (int k = 0; k < 2; k++)
      for (int t = 0; t < steps; t++) {
        double px = std::trunc(x), py = std::trunc(y);
        // The first direction goes towards smaller coordinates, the second towards larger ones.
        // Both begin at offset 0, so a start that already matches gives two equal hits and stays
        // where it is; 5 steps try offsets 0 to 4.
        const int offset = k == 0 ? -t : t;
        (pass == 0 ? py : px) += offset;
        if (details) probe_mark(program, BLUE, px, py);
        sample_probe(picture, px, py, &probe);
        if (nearest_colour_class(find->class_flags, probe, classes) != find->thing_index)
          continue;
        if (details) probe_mark(program, GREEN, px, py);
        hit_x[k] = px;
        hit_y[k] = py;
        break;
      }
    // A zero here stands for a direction without a hit; one missing side is enough to fail, since
    // a midpoint needs both.
    if (hit_x[0] == 0 || hit_x[1] == 0) {
      failures = 1;
      trace_number("### Fi Flts", failures);
      break;
    }
    // Hits at y 160 and 260 from a start at 200 move y to 210, and the second pass probes along
    // that row.
    x = (hit_x[0] + hit_x[1]) / 2;
    y = (hit_y[0] + hit_y[1]) / 2;
    set_prop_real(find, 3, x);
    set_prop_real(find, 4, y);
    probe_mark(program, pass == 0 ? BLUE : GREEN, std::trunc(x), std::trunc(y));
  }

  find->result_extra = failures;
  if (failures != 0) {
    // The first pass may already have stored a position, so a failure in the second has to clear
    // it.
    set_prop_real(find, 3, 0);
    set_prop_real(find, 4, 0);
    str_set(find->error_text, "Not Found", MEZ_TEXT_SIZE);
  }
  return find;
}
