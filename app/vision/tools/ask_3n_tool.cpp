/*
 * Lets an operator change three numbers of a find during an exit program's run, through a dialog
 * filled from the find's texts.
 */
#include "app/vision/tools/ask_3n_tool.h"

#include "app/shell/dialog_forms.h"
#include "app/shell/trace_format.h"
#include "app/vision/measurement_program.h"
#include "app/vision/tool_marks.h"

mez_find* ask_3n_tool(const sPicture*, mez_find* find, int, mez_program* program) {
  if (find == nullptr) return find;
  tracef("%s =%6.8f", "ASK NN", find->prop_values[1]);
  if (dlog_3n != nullptr && dlog_3n->Visible) return find;
  if (program == nullptr || (program->flags & MEZ_EXIT_PROGRAM) == 0) return find;
  double values[3];
  for (int k = 0; k < 3; k++) values[k] = decimal_value(find->prop_texts[k + 1]);
  // Only a result of 1 stores the numbers; otherwise the properties keep their values.
  if (ask_three_values("", 3, 1, "D1_Y", "D2_X", "D2_Y", values[0], values[1], values[2]) != 1)
    return find;
  for (int k = 0; k < 3; k++) set_prop_real(find, k + 1, values[k]);
  return find;
}
