#include "app/vision/tools/circle_tool.h"

#include <memory>

#include "app/shell/trace_format.h"
#include "app/vision/tools/edge_line_tools.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "app/vision/tools/measure_geometry.h"
#include "app/vision/value_labels.h"
#include "platform/vcl/curve_fit.h"
#include "shared/points_lines.h"

namespace {

constexpr int32_t GREEN = 0x8000;
constexpr int SCAN_CONTRAST = 8;
constexpr int CI_K0 = 8, CI_CRADIUS = 12;

}  // namespace

mez_find* circle_tool(const sPicture* picture, mez_find* find, int index, mez_program* program) {
  if (find == nullptr || program == nullptr) return find;
  // Slots 8 and 9, where the edge scan reads its weight and contrast, hold
  // this tool's last results: the scan takes the strongest edge with the
  // scan's own contrast instead, on a copy of the find (87 KB, kept on the
  // heap).
  static std::unique_ptr<mez_find> kept;
  if (!kept) kept = std::make_unique<mez_find>();
  mez_find* scan = kept.get();
  *scan = *find;
  scan->prop_texts[8][0] = 0;
  scan->prop_values[9] = SCAN_CONTRAST;
  const image_context image = make_image_context(picture, find->output_pane);
  program->detail_colour = GREEN;
  collect_edge_points(&image, scan, index, program);
  set_find_frames(find);
  const int n = edge_pass_ends[0];
  tracef("%s =%d", "SEG PTS", n);
  if (n <= 3) return find;
  TCurveFit* fit = find_curve_fit();
  for (int i = 0; i < n; i++) {
    const sPoint p = find_edge_point(i);
    fit->EnterStatValue(p.x, p.y);
  }
  double* k = &find->prop_values[CI_K0];
  if (!fit->CalcParabolFit(k[0], k[1], k[2], k[3])) return find;
  for (int slot = CI_K0; slot < CI_K0 + 4; slot++) set_prop_real(find, slot, find->prop_values[slot]);
  const double k1 = find->prop_values[CI_K0 + 1], k2 = find->prop_values[CI_K0 + 2];
  // A straight edge has no centre.
  if (k2 == 0) return find;
  const sPoint a = find_edge_point(n / 5), b = find_edge_point(4 * n / 5);
  sPoint centre;
  // The normals at the two points; a horizontal tangent's is the vertical.
  if (!crossing_point(perpendicular_through(2 * k2 * a.x + k1, a),
                      perpendicular_through(2 * k2 * b.x + k1, b), &centre))
    return find;
  program->mark_template.mark_colour = find_result_colour;
  double radius = 0;
  for (const sPoint& p : {a, b}) {
    add_result_mark(program, 0, p.x, p.y, centre.x, centre.y);
    radius += world_distance(p.x - centre.x, p.y - centre.y);
  }
  radius /= 2;
  set_prop_real(find, CI_CRADIUS, radius);
  int ax, ay;
  if (whole_position_of(a.x, &ax) && whole_position_of(a.y, &ay))
    draw_value_label(find, program, ax, ay, nullptr, radius, 0, 1);
  return find;
}
