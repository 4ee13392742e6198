/*
 * Converts a window's size into grid cell counts, refusing oversized ones, and defines the shared
 * grid.
 */
#include "app/vision/tools/measurement_tools.h"

#include <algorithm>

#include "app/shell/trace_format.h"
#include "app/vision/edge_search.h"
#include "app/vision/find_services.h"
#include "shared/text_utils.h"

image_grid measurement_grid;

bool bounded_window_cells(const sPicture* picture, mez_find* find, int step, int* rows, int* columns) {
  // Keeps the divisions below from dividing by zero.
  step = std::max(step, 1);
  *columns = std::max(trunc_value(find->prop_values[2]) / step, 0);
  *rows = std::max(trunc_value(find->prop_values[3]) / step, 0);
  // The spare cell tolerates slight overhang: 640 columns at step 7 allow 92, so width 650 passes
  // and 651 fails.
  const int most_columns = (picture != nullptr ? picture->columns : SEARCH_LIMIT) / step + 1;
  const int most_rows = (picture != nullptr ? picture->rows : SEARCH_LIMIT) / step + 1;
  if (*columns <= most_columns && *rows <= most_rows) return true;
  tracef("%s %s", "Window Too Large", find->name);
  str_set(find->error_text, "Window Too Large", MEZ_TEXT_SIZE);
  *rows = *columns = 0;
  return false;
}
