/*
 * Holds the fixed table of measurement tools and the helpers that read and write the properties of
 * one find. Each table entry ties a type name to its labels, its function and two counts: the
 * properties that are inputs, and the properties in all. A find carries its type as text;
 * find_tool_by_type turns that into an entry, with Find as the fallback. The set_prop functions
 * store a result as number and text and raise its flag, which prop_is_current reads later.
 * set_find_frames derives the frames and window from the first five properties and must be called
 * again when these change.
 */
#include "app/vision/measurement_records.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/shell/basics.h"
#include "app/shell/trace_format.h"
#include "app/vision/tools/calibrate_tools.h"
#include "app/vision/tools/anchor_tools.h"
#include "app/vision/tools/circle_tool.h"
#include "app/vision/tools/decision_tools.h"
#include "app/vision/tools/edge_line_tools.h"
#include "app/vision/tools/line_geometry_tools.h"
#include "app/vision/tools/locate_tools.h"
#include "app/vision/tools/ask_3n_tool.h"
#include "app/vision/tools/cam_calibrate_distortion_tool.h"
#include "app/vision/tools/ellipse_centre_tool.h"
#include "app/vision/tools/light_meter_tool.h"
#include "app/vision/tools/measurement_tools.h"
#include "app/vision/tools/object_locate_tool.h"
#include "app/vision/tools/ring_tool.h"
#include "app/vision/tool_marks.h"
#include "app/vision/tools/twig_tool.h"
#include "app/vision/tools/width_tools.h"
#include "shared/text_utils.h"

sUser calibration_item = {};
// The find index that result_colour paints in the brighter green; starting at 0, it highlights the
// first find until it is changed.
int amez_shown_num = 0;
double light_level_factor = 1.0;

namespace {

// The property labels; the editor translates them in place in the language
// group "MEZURE_MSGS". Weight_Locate and Font_Locate, Find and Find_3rds
// share theirs.
#define L(tag) sLangText{tag, tag}
// The tags of Locate, Gross_Locate, Weight_Locate, Font_Locate, Decision and
// Result keep the trailing blanks of the language files' keys.
sLangText locate_labels[12] = {
    L("loc_xx     "), L("loc_yy     "), L("loc_width  "), L("loc_depth  "), L("loc_angle   "),
    L("loc_Locate_end_minus  "), L("loc_Locate_end_plus  "), L("loc_Polarity  "),
    L("loc_Weight"), L("loc_Contrast"), L("loc_x  "), L("loc_y  ")};
sLangText decision_labels[9] = {
    L("dec_1   "), L("dec_2   "), L("dec_3   "), L("dec_4   "), L("dec_5   "), L("dec_6   "),
    L("dec_7   "), L("dec_8   "), L("dec_9   ")};
// After val_ok come five groups of four: text, value, minimum, maximum. Group g starts at 1 + 4 *
// g, so group C (g = 2) starts at property 9 and the last label is property 20.
sLangText result_labels[21] = {
    L("val_ok   "), L("Text_A   "), L("val_A   "), L("val_A_min   "), L("val_A_max   "),
    L("Text_B   "), L("val_B   "), L("val_B_min   "), L("val_B_max   "), L("Text_C   "),
    L("val_C   "), L("val_C_min   "), L("val_C_max   "), L("Text_D   "), L("val_D   "),
    L("val_D_min   "), L("val_D_max   "), L("Text_E   "), L("val_E   "), L("val_E_min   "),
    L("val_E_max   ")};
sLangText gross_locate_labels[14] = {
    L("gloc_xx     "), L("gloc_yy     "), L("gloc_width  "), L("gloc_depth  "),
    L("gloc_angle   "), L("gloc_Locate_end_minus  "), L("gloc_Locate_end_plus  "),
    L("gloc_Polarity  "), L("gloc_contrast"), L("gloc_preference"), L("gloc_percent_x"),
    L("gloc_percent_y"), L("gloc_x  "), L("gloc_y  ")};
// Two tools point at this array, so a label translated in place changes for both Weight_Locate and
// Font_Locate.
sLangText weight_locate_labels[16] = {
    L("wloc_xx     "), L("wloc_yy     "), L("wloc_width  "), L("wloc_depth  "),
    L("wloc_angle   "), L("wloc_Locate_end_minus  "), L("wloc_Locate_end_plus  "),
    L("wloc_Polarity  "), L("wloc_cutof  "), L("wloc_step"), L("wloc_percent_x"),
    L("wloc_percent_y"), L("wloc_x  "), L("wloc_y  "), L("wloc_nx  "), L("wloc_ny  ")};
sLangText object_locate_labels[13] = {
    L("oloc_xx     "), L("oloc_yy     "), L("oloc_width  "), L("oloc_depth  "),
    L("oloc_angle   "), L("oloc_Locate_end_minus  "), L("oloc_Locate_end_plus  "),
    L("oloc_ok  "), L("oloc_step"), L("oloc_percent_x"), L("oloc_percent_y"), L("oloc_x  "),
    L("oloc_y  ")};
// The first four labels belong to cells 14..17 of the table row; from oblo_step on, the cells
// continue at 24. The order here must therefore follow the cells, not just the display.
sLangText blob_locate_labels[18] = {
    L("oblo_xx"), L("oblo_yy"), L("oblo_width"), L("oblo_depth"), L("oblo_step"), L("minsize"),
    L("maxsize"), L("dilates"), L("get_pos"), L("oblo_selection"), L("oblo_algorithm"),
    L("oblo_level"), L("oblo_big_x"), L("oblo_big_y"), L("oblo_big_size"), L("oblo_nblobs"),
    L("oblo_stalk_x"), L("oblo_stalk_y")};
sLangText twig_labels[9] = {
    L("Twig_xx"), L("Twig_yy"), L("Twig_width  "), L("Twig_depth  "), L("Twig_circ"),
    L("Twig_min_mag"), L("Twig_big_x  "), L("Twig_big_y  "), L("Twig_mag")};
sLangText light_meter_labels[7] = {
    L("lm_xx"), L("lm_yy"), L("lm_width"), L("lm_depth"), L("lm_min_ok"), L("lm_max_ok"),
    L("Run_V")};
sLangText circle_loc_labels[14] = {
    L("fci_xx"), L("fci_yy"), L("fci_width"), L("fci_depth"), L("fci_min_V"), L("fci_tol_V"),
    L("fci_min_edge"), L("fci_tol_edge"), L("fci_radius"), L("fci_tolerance"), L("fci_step"),
    L("fci_pass"), L("fci_big_x"), L("fci_big_y")};
sLangText cracks_loc_labels[15] = {
    L("crk_xx"), L("crk_yy"), L("crk_width"), L("crk_depth"), L("crk_step"), L("crk_radius"),
    L("crk_def_edge"), L("crk_min_len"), L("crk_type"), L("crk_varience"), L("crk_darkness"),
    L("crk_ideal_angle"), L("crk_tol_angle"), L("crk_big_x"), L("crk_big_y")};
sLangText filter_labels[8] = {
    L("fl_xx"), L("fl_yy"), L("fl_width"), L("fl_depth"), L("fl_step"), L("fl_def_edge"),
    L("fl_may_edge"), L("fl_type")};
sLangText feature_labels[8] = {
    L("fe_xx"), L("fe_yy"), L("fe_width"), L("fe_depth"), L("fe_step"), L("fe_def_edge"),
    L("fe_may_edge"), L("fe_type")};
sLangText cam_calibrate_distortion_labels[15] = {
    L("camco_xx     "), L("camco_yy     "), L("camco_width  "), L("camco_depth  "),
    L("camco_angle   "), L("camco_Locate_end_minus  "), L("camco_Locate_end_plus  "),
    L("camco_step"), L("minsize"), L("maxsize"), L("camco_big_x  "), L("camco_big_y  "),
    L("camco_nblobs"), L("camco_nth_x"), L("camco_nth_y")};
// Three points of four properties each, found x and y and then defined x and y, so point p starts
// at 4 * p. Properties 12..19, from cal_ax on, are past the input count of Calibrate and count as
// results.
sLangText calibrate_labels[20] = {
    L("cal_0_Found_xx"), L("cal_0_Found_yy"), L("cal_0_Defined_xx"), L("cal_0_Defined_yy"),
    L("cal_1_Found_xx"), L("cal_1_Found_yy"), L("cal_1_Defined_xx"), L("cal_1_Defined_yy"),
    L("cal_2_Found_xx"), L("cal_2_Found_yy"), L("cal_2_Defined_xx"), L("cal_2_Defined_yy"),
    L("cal_ax"), L("cal_by"), L("cal_f_x"), L("cal_f_y"), L("cal_f_z"), L("cal_f_rx"),
    L("cal_f_ry"), L("cal_f_rz")};
sLangText calibrate_1d_labels[7] = {
    L("c1d_0_Found_xx"), L("c1d_0_Found_yy"), L("c1d_1_Found_xx"), L("c1d_1_Found_yy"),
    L("c1d_1_Defined_rr"), L("c1d_ax"), L("c1d_by")};
sLangText width_labels[16] = {
    L("width_xx"), L("width_yy"), L("width_width"), L("width_depth"), L("width_angle"),
    L("width_Width_end_minus"), L("width_Width_end_plus"), L("width_Polarity"),
    L("width_Weight"), L("width_Contrast"), L("width_pixels"), L("width_micron"),
    L("width_end1_x"), L("width_end1_y"), L("width_end2_x"), L("width_end2_y")};
sLangText hist_width_labels[12] = {
    L("hw_xx"), L("hw_yy"), L("hw_width"), L("hw_depth"), L("hw_angle"), L("hw_hw_end_minus"),
    L("hw_hw_end_plus"), L("hw_Polarity"), L("hw_Weight"), L("hw_Contrast"), L("hw_pixels"),
    L("hw_micron")};
sLangText belly_labels[13] = {
    L("Belly_xx"), L("Belly_yy"), L("Belly_width"), L("Belly_depth"), L("Belly_angle"),
    L("Belly_Belly_end_minus"), L("Belly_Belly_end_plus"), L("Belly_Polarity"),
    L("Belly_Weight"), L("Belly_Contrast"), L("Belly_radius"), L("Belly_pixels"),
    L("Belly_micron")};
// Shared by Find and Find_3rds, which split it differently: fi_Algorithm, property 10, is an input
// of Find (11 inputs) but lies among the results of Find_3rds (10 inputs).
sLangText find_labels[20] = {
    L("fi_xx"), L("fi_yy"), L("fi_width"), L("fi_depth"), L("fi_angle"), L("fi_find_end_minus"),
    L("fi_find_end_plus"), L("fi_Polarity"), L("fi_Weight"), L("fi_Contrast"), L("fi_Algorithm"),
    L("fi_kval"), L("fi_dval"), L("fi_FitQual"), L("fi_middle_x"), L("fi_middle_y"),
    L("fi_end_minus_x"), L("fi_end_minus_y"), L("fi_end_plus_x"), L("fi_end_plus_y")};
sLangText ring_labels[14] = {
    L("ring_xx"), L("ring_yy"), L("ring_low_rad"), L("ring_hig_rad"), L("ring_min_sat"),
    L("ring_sat_pix"), L("ring_prc_b_abs"), L("ring_sns_b_rel"), L("ring_sns_b_edge"),
    L("flt_sns_b_abs"), L("flt_sns_b_rel"), L("flt_sns_b_edge"), L("ring_V"), L("ring_flts")};
sLangText ellipse_centre_labels[5] = {
    L("ec_xx"), L("ec_yy"), L("ec_Max_Offs"), L("ec_Mid_xx"), L("ec_Mid_yy")};
sLangText circle_labels[14] = {
    L("ci_xx"), L("ci_yy"), L("ci_width"), L("ci_depth"), L("ci_angle"),
    L("ci_circle_end_minus"), L("ci_circle_end_plus"), L("ci_Polarity"), L("ci_k0"), L("ci_k1"),
    L("ci_k2"), L("ci_FitQual"), L("ci_cradius"), L("cci_cradius")};
sLangText ask_3n_labels[4] = {
    L("nn_nnum"), L("nn_n1"), L("nn_n2"), L("nn_n3")};
sLangText line_relationship_labels[7] = {
    L("lr_line_1"), L("lr_line_2"), L("lr_offset"), L("lr_angle"), L("lr_avg_angle"),
    L("lr_join_x"), L("lr_join_y")};
sLangText line_cross_width_labels[10] = {
    L("lcw_line_0"), L("lcw_line_1"), L("lcw_line_2"), L("lcw_distance"), L("clcw_distance"),
    L("lcw_FitQual"), L("lcw_join_x_1"), L("lcw_join_y_1"), L("lcw_join_x_2"), L("lcw_join_y_2")};
sLangText lines_distance_labels[9] = {
    L("lid_line_0"), L("lid_line_1"), L("lid_distance"), L("clid_distance"), L("lid_FitQual"),
    L("lid_join_x_1"), L("lid_join_y_1"), L("lid_join_x_2"), L("lid_join_y_2")};
sLangText distance_points_from_line_labels[7] = {
    L("dpl_line_0"), L("dpl_pnt_x_1"), L("dpl_pnt_y_1"), L("dpl_pnt_x_2"), L("dpl_pnt_y_2"),
    L("dpl_distance"), L("cdpl_distance")};
sLangText distance_between_points_labels[6] = {
    L("dbp_pnt_x_1"), L("dbp_pnt_y_1"), L("dbp_pnt_x_2"), L("dbp_pnt_y_2"), L("dbp_distance"),
    L("cdbp_distance")};
sLangText world_point_result_labels[4] = {
    L("cr_x"), L("cr_y"), L("cr_result_x"), L("cr_result_y")};
sLangText teach_anchor_labels[13] = {
    L("TA_xx     "), L("TA_yy     "), L("TA_width"), L("TA_depth  "), L("TA_angle   "),
    L("TA_end_minus  "), L("TA_end_plus  "), L("TA_Polarity  "), L("TA_Weight"),
    L("TA_Contrast"), L("TA_Anchor"), L("TA_Camera"), L("TA_Magnification")};
sLangText find_anchor_labels[24] = {
    L("FA_xx     "), L("FA_yy     "), L("FA_width  "), L("FA_depth  "), L("FA_angle   "),
    L("FA_end_minus  "), L("FA_end_plus  "), L("FA_Polarity  "), L("FA_Weight"),
    L("FA_Contrast"), L("FA_step   "), L("FA_Anchors"), L("FA_slip   "), L("FA_Camera"),
    L("FA_Magnification"), L("FA_score     "), L("FA_Best_num     "), L("FA_Best_name     "),
    L("FA_RZ   "), L("FA_mag_x   "), L("FA_mag_y   "), L("FA_loc_x     "), L("FA_loc_y     "),
    L("FA_rot     ")};
#undef L

// In every entry the first number is the input count and the second the property count. Here
// properties 0..9 are inputs and 10 and 11, loc_x and loc_y, are results. The second number must
// not exceed the length of the label array, as the entry holds no other length. The name also
// picks the cell layout in property_cell, so renaming a tool can move its properties to other
// cells of the row.
mezure_tool locate_entry{"Locate", locate_labels, locate_tool, 10, 12};
mezure_tool decision_entry{"Decision", decision_labels, decision_tool, 9, 9};
// Result uses the layout that starts at cell 24, so its property 20 lies in cell 44, the last
// column kept in the item file. A further property would need MEZ_TABLE_COLUMNS raised too.
mezure_tool result_entry{"Result", result_labels, result_tool, 21, 21};
mezure_tool gross_locate_entry{"Gross_Locate", gross_locate_labels, gross_locate_tool, 12, 14};
mezure_tool weight_locate_entry{"Weight_Locate", weight_locate_labels, weight_locate_tool, 12,
                                16};
mezure_tool object_locate_entry{"Object_Locate", object_locate_labels, object_locate_tool, 11,
                                 13};
// Properties 0..3 are read from cells 14..17 and the rest from 20 + k: property 4 from cell 24,
// property 17 from cell 37.
mezure_tool blob_locate_tool{"Blob_Locate", blob_locate_labels, tool_blob_locate, 18, 18};
mezure_tool twig_entry{"Twig", twig_labels, twig_tool, 9, 9};
mezure_tool light_meter_entry{"Light_Meter", light_meter_labels, light_meter_tool, 7, 7};
mezure_tool circle_loc_tool{"Circle_Loc", circle_loc_labels, tool_circle_loc, 14, 14};
mezure_tool cracks_loc_tool{"Cracks_Loc", cracks_loc_labels, tool_cracks_loc, 15, 15};
mezure_tool filter_tool{"Filter", filter_labels, tool_filter, 8, 8};
mezure_tool feature_tool{"Feature", feature_labels, tool_feature, 8, 8};
mezure_tool cam_calibrate_distortion_entry{"Cam_Calibrate_Distortion",
                                           cam_calibrate_distortion_labels,
                                           cam_calibrate_distortion_tool, 15, 15};
mezure_tool font_locate_entry{"Font_Locate", weight_locate_labels, font_locate_tool, 12, 16};
mezure_tool calibrate_entry{"Calibrate", calibrate_labels, calibrate_tool, 12, 20};
mezure_tool calibrate_1d_entry{"Calibrate_1D", calibrate_1d_labels, calibrate_1d_tool, 7, 7};
mezure_tool width_entry{"Width", width_labels, width_tool, 10, 16};
mezure_tool hist_width_entry{"Hist_Width", hist_width_labels, hist_width_tool, 10, 12};
// Belly is not among the window tools of property_cell, so its 13 properties lie in cells 24..36,
// although its labels begin with the same position, size and angle as theirs.
mezure_tool belly_entry{"Belly", belly_labels, belly_tool, 10, 13};
mezure_tool find_tool{"Find", find_labels, tool_find, 11, 20};
mezure_tool ring_entry{"Ring", ring_labels, ring_tool, 13, 14};
mezure_tool ellipse_centre_entry{"Ellipse_Centre", ellipse_centre_labels, ellipse_centre_tool, 3, 5};
mezure_tool find_3rds_tool{"Find_3rds", find_labels, tool_find_3rds, 10, 20};
mezure_tool circle_entry{"Circle", circle_labels, circle_tool, 8, 14};
mezure_tool ask_3n_entry{"ask_3n", ask_3n_labels, ask_3n_tool, 4, 4};
mezure_tool line_relationship_entry{"Line_Relationship", line_relationship_labels,
                                    line_relationship_tool, 3, 7};
mezure_tool line_cross_width_entry{"Line_Cross_Width", line_cross_width_labels,
                                   line_cross_width_tool, 3, 10};
mezure_tool lines_distance_entry{"Lines_Distance", lines_distance_labels, lines_distance_tool, 2,
                                 9};
mezure_tool distance_points_from_line_entry{"Distance_Points_From_Line",
                                            distance_points_from_line_labels,
                                            distance_points_from_line_tool, 5, 7};
mezure_tool distance_between_points_entry{"Distance_Between_Points",
                                          distance_between_points_labels,
                                          distance_between_points_tool, 4, 6};
mezure_tool world_point_result_entry{"World_Point_Result", world_point_result_labels,
                                     world_point_result_tool, 2, 4};
mezure_tool teach_anchor_entry{"Teach_Anchor", teach_anchor_labels, teach_anchor_tool, 13, 13};
// The largest property count in the table. MEZ_FIND_PROPERTIES has to be at least 24, otherwise
// the last results are not read from the row and the set_prop functions ignore them.
mezure_tool find_anchor_entry{"Find_Anchor", find_anchor_labels, find_anchor_tool, 15, 24};

}  // namespace

// The position matters: find_tool_by_type takes its fallback from slot MEZ_FIND_TOOL, so an entry
// inserted before Find shifts it. MEZ_TOOL_COUNT must equal the number of entries, since a larger
// count would leave null pointers at the end, which tool_named would dereference.
mezure_tool* const mezure_tools[MEZ_TOOL_COUNT] = {
    &locate_entry, &decision_entry, &result_entry, &gross_locate_entry,  // 0..3
    &weight_locate_entry, &object_locate_entry, &blob_locate_tool, &twig_entry,  // 4..7
    &light_meter_entry, &circle_loc_tool, &cracks_loc_tool, &filter_tool,  // 8..11
    &feature_tool, &cam_calibrate_distortion_entry, &font_locate_entry, &calibrate_entry,  // 12..15
    &calibrate_1d_entry, &width_entry, &hist_width_entry, &belly_entry,  // 16..19
    &find_tool, &ring_entry, &ellipse_centre_entry, &find_3rds_tool,  // 20..23
    &circle_entry, &ask_3n_entry, &line_relationship_entry, &line_cross_width_entry,  // 24..27
    &lines_distance_entry, &distance_points_from_line_entry, &distance_between_points_entry,
    &world_point_result_entry,  // 28..31
    &teach_anchor_entry, &find_anchor_entry,  // 32..33
};

namespace {

// Factor from degrees to radians: 90 * DEGREES is about 1.5708.
constexpr double DEGREES = 3.141592653589793 / 180.0;
}  // namespace

// Replaces both lists outright, so finds or marks the program already holds are lost to it. The
// name, record size and capacity of the finds list match the one build_measurement_program makes
// when it meets a program without a list; change both together.
void make_mez_lists(mez_program* program) {
  program->finds = heap_buffer("tx_edit", sizeof(mez_find), MEZ_PROGRAM_FINDS);
  program->graphic_items = heap_buffer("graphic_its", sizeof(graphic_mark), 2000);
}

// The whole record, item copy included, is zeroed and returned by value, which is more than half a
// megabyte. For a program in static storage, calling make_mez_lists on it avoids that, as the
// editor's program does.
mez_program make_mez_program() {
  mez_program program{};
  make_mez_lists(&program);
  return program;
}

// The program is not consulted; the colour depends on the index alone. Both values fill just the
// middle byte, green at 255 for the shown find and at 128 for the others.
int32_t result_colour(const mez_program*, int index) {
  return index == amez_shown_num ? 0xFF00 : 0x8000;
}

// Raises the flag without touching number or text, for a result whose value is already in place. A
// null find or an index out of range is ignored, as in the setters below.
void mark_prop_set(mez_find* find, int k) {
  if (find != nullptr && k >= 0 && k < MEZ_FIND_PROPERTIES) find->results_set[k] = 1;
}

// The number keeps full precision while the text is rounded to five decimals, so a value read back
// from the text can differ slightly.
void set_prop_real(mez_find* find, int k, double value) {
  if (find == nullptr || k < 0 || k >= MEZ_FIND_PROPERTIES) return;
  find->results_set[k] = 1;
  find->prop_values[k] = value;
  // At least eight characters with five decimals: 1.5 becomes 1.50000 with one blank in front,
  // 12.25 becomes 12.25000 with none. decimal_value skips such leading blanks when the text is
  // read again.
  std::snprintf(find->prop_texts[k], MEZ_TEXT_SIZE, "%8.05f", value);
}

void set_prop_int(mez_find* find, int k, int value) {
  if (find == nullptr || k < 0 || k >= MEZ_FIND_PROPERTIES) return;
  find->results_set[k] = 1;
  find->prop_values[k] = value;
  std::snprintf(find->prop_texts[k], MEZ_TEXT_SIZE, "%d", value);
}

// A null text is stored as an empty one, and still counts as a result that was set.
void set_prop_text(mez_find* find, int k, const char* text) {
  if (find == nullptr || k < 0 || k >= MEZ_FIND_PROPERTIES) return;
  find->results_set[k] = 1;
  str_set(find->prop_texts[k], text != nullptr ? text : "", MEZ_TEXT_SIZE);
  // Taken from the stored text, after any cut to MEZ_TEXT_SIZE, and as an integer, whereas
  // property texts of a table row go through decimal_value and keep their fraction.
  find->prop_values[k] = atol_text(find->prop_texts[k]);
}

// Tells whether property k holds something usable now. Inputs count at once, results after a
// setter or mark_prop_set raised their flag; filling the find from a row clears the flags again.
// For Locate, property 9 is current from the start and property 10 once it was set. A null find or
// negative index gives false.
bool prop_is_current(const mez_find* find, int k) {
  if (find == nullptr || k < 0) return false;
  // The order of the tests matters: the range check has to come before results_set is read, and it
  // makes an index past the array count as current. An unknown type name is judged by the input
  // count of Find.
  return k < find_tool_by_type(find)->n_inputs || k >= MEZ_FIND_PROPERTIES ||
         find->results_set[k] != 0;
}

// The point a units across and b units along the find's direction, measured from its origin. With
// angle 0, a = 10 and b = 3, the offset is x = 3, y = 10. The find must not be null, and its
// origin_frame must be set beforehand.
sMatrix find_point_frame(const mez_find* find, double a, double b) {
  const double theta = find->prop_values[4] * DEGREES;
  const double across = (find->prop_values[4] + 90) * DEGREES;
  const double x = a * std::cos(across) + b * std::cos(theta);
  const double y = a * std::sin(across) + b * std::sin(theta);
  const sMatrix point = matrix_make_transform_from_coords("Rez", x, y, 0, 0, 0, 0);
  return matrix_operate("Rez_F", &find->origin_frame, &point);
}

// Expects properties 0..4 to be x, y, width, depth and an angle in degrees, the order in which the
// labels of the window tools begin. Nothing here checks the type of the find.
void set_find_frames(mez_find* find) {
  if (find == nullptr) return;
  find->origin_frame = matrix_make_transform_from_coords("Origin", find->prop_values[0],
                                                         find->prop_values[1], 0, 0, 0, 0);
  // Comes after origin_frame because find_point_frame builds on it. The point lies the full depth
  // across the find: at angle 0 and depth 20 it is offset by x = 0, y = 20.
  find->offset_frame = find_point_frame(find, find->prop_values[3], 0);
  find_window& w = find->window;
  w.x = find->prop_values[0];
  w.y = find->prop_values[1];
  w.width = find->prop_values[2];
  w.depth = find->prop_values[3];
  w.angle = find->prop_values[4];
  // Sine and cosine are kept so that users of the window need not compute them again.
  w.along_x = std::cos(w.angle * DEGREES);
  w.along_y = std::sin(w.angle * DEGREES);
  // Across is along turned by a quarter turn, the same direction as the angle + 90 in
  // find_point_frame. At 30 degrees along is about (0.866, 0.5) and across (-0.5, 0.866).
  w.across_x = -w.along_y;
  w.across_y = w.along_x;
}

// Searches in table order, so the first of two equal names would win and names have to stay
// unique. Null for a null or unknown name; callers that need a tool in any case use
// find_tool_by_type.
const mezure_tool* tool_named(const char* name) {
  if (name == nullptr) return nullptr;
  for (const mezure_tool* tool : mezure_tools)
    if (strings_compare(tool->name, name)) return tool;
  return nullptr;
}

// Callers use the result without a null check, which the fallback allows. An unknown type name
// gets the labels and counts of Find, yet property_cell still goes by the name itself: its
// properties are read from cell 24 on, while those of a real Find start in cell 14.
const mezure_tool* find_tool_by_type(const mez_find* find) {
  const mezure_tool* tool = find != nullptr ? tool_named(find->type_name) : nullptr;
  return tool != nullptr ? tool : mezure_tools[MEZ_FIND_TOOL];
}
