// The arrangement record of a container (generics) or a tray (trays): the
// item's sizes as numbers, the part's reference frames, the x pitch of one
// part and the container's corners. A flat value without pointers; the
// calculator reads it through a const reference and never changes it.
#pragma once

#include "shared/matrix.h"

// Cells of c_frames and co_frames are addressed [row][column]: the row is the
// position along y, the column the position along x.
constexpr int ARRANGE_GRID = 4;

// The thirteen field values of a generics item, in the group's field order.
struct sArrange_Layout {
  double Title;
  double Robot_Job;
  double Sub_generic;
  double Base;
  double generic_XX;
  double generic_YY;
  double Part_XX;
  double Part_YY;
  double Part_Two_XX;
  double Rim_Space;
  double Space_XX;
  double Space_YY;
  double Avoid_Corners;
  // Also known as `part_points`.
  sMatrix c_frames[ARRANGE_GRID][ARRANGE_GRID];
  // Also known as `Part_Eff_XX` and `eff_part_xx`.
  double part_xx_used;
  // Also known as `container_corners`.
  sMatrix co_frames[ARRANGE_GRID][ARRANGE_GRID];
};

// The eleven field values of a trays item, in that group's field order,
// followed by the same frames and pitch.
struct sTray_Layout {
  double Sub_Tray;
  double Base;
  double Tray_XX;
  double Tray_YY;
  double Part_XX;
  double Part_YY;
  double Part_Two_XX;
  double Rim_Space;
  double Space_XX;
  double Space_YY;
  double Avoid_Corners;
  sMatrix c_frames[ARRANGE_GRID][ARRANGE_GRID];
  double part_xx_used;
  sMatrix co_frames[ARRANGE_GRID][ARRANGE_GRID];
};

// The container's lengths of either record.
inline double container_xx(const sArrange_Layout& l) { return l.generic_XX; }
inline double container_yy(const sArrange_Layout& l) { return l.generic_YY; }
inline double container_xx(const sTray_Layout& l) { return l.Tray_XX; }
inline double container_yy(const sTray_Layout& l) { return l.Tray_YY; }

// The part-width rule: part_xx_used = Part_XX, and a Part_Two_XX that does
// not lie strictly between Part_XX and twice Part_XX becomes twice Part_XX;
// one that does gives part_xx_used = half of it (parts nest head to tail).
void apply_part_width_rule(sArrange_Layout& layout);
void apply_part_width_rule(sTray_Layout& layout);

// Fills co_frames [0..1][0..1] ("CO", the container's corners) and c_frames
// [0..2][0..3] ("C-row-column", offsets in the part's footprint) from the
// record's values; with the trace on, traces the x offsets of columns 1 to
// 3 as "NARROW", "MIDDLE" and "WIDE". The width rule must hold already.
void build_container_frames(sArrange_Layout& layout);
void build_container_frames(sTray_Layout& layout);

// The three offset trace lines alone, from Part_XX and Part_Two_XX.
void trace_part_widths(const sArrange_Layout& layout);
void trace_part_widths(const sTray_Layout& layout);

// A double truncated toward zero into an int: 0 when it is not finite, the
// int's nearest bound when it lies beyond the range.
int truncate_to_int(double value);
