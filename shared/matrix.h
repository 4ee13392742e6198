// Robot transform geometry: sMatrix is the one record for robot locations,
// user frames, tools, box offsets and camera transforms, and for the small
// 3x3 rotations and 3x1 columns they are built from.
//
// Units at every interface: millimetres and degrees; radians live only inside
// the functions. Makers and arithmetic take their operands by address, never
// change them, and return a fresh record by value. The fillers and the angle
// calculators change the record they are given, in place. Impossible results
// are reported through the record's valid field.
#pragma once

#include <cstdint>

#include "shared/ondara_api.h"
#include "shared/text_utils.h"

constexpr int MATRIX_NAME_SIZE = 80;
constexpr int MATRIX_DIM = 6;

// Columns outside the 4x4 transform that hold the two angle sets once
// matrix_calculate_and_fill_Rotations has run.
constexpr int MATRIX_WORLD_COLUMN = 4;
constexpr int MATRIX_EULER_COLUMN = 5;

// For a transform (4x4): the rotation part is (0..2, 0..2), its columns are
// the child's x, y and z axes in the parent frame; the position is column 3
// of rows 0..2; the bottom row is 0, 0, 0, 1. The panel arrangement reuses
// the record as a layout cell (rows, cols, elements, layout_flags,
// layout_area); the matrix operations never look at the two layout fields.
struct sMatrix {
  char name[MATRIX_NAME_SIZE];
  char parent_name[MATRIX_NAME_SIZE];
  char child_name[MATRIX_NAME_SIZE];
  int32_t rows;  // 1..5 in a made matrix, 0 in an empty one
  int32_t cols;
  double elements[MATRIX_DIM][MATRIX_DIM];  // row-major: elements[row][column]
  int32_t valid;                            // 0 invalid; makers write 1
  int32_t layout_flags;
  double layout_area;
  uint16_t config;  // robot pose configuration of a location
};

// Makers. A null name, parent or child leaves that name empty.
ONDARA_API sMatrix matrix_create(const char* name, const char* parent, const char* child,
                                 int rows, int cols);
ONDARA_API sMatrix matrix_create_4x4_transform(const char* name, const char* parent = nullptr,
                                               const char* child = nullptr);
// pos: three doubles (x, y, z) or null for the origin.
ONDARA_API sMatrix matrix_create_4x4_unit_trans(const char* name, const char* parent,
                                                const char* child, const double* pos);
ONDARA_API sMatrix matrix_create_unit_transform(const char* name);
ONDARA_API sMatrix matrix_create_3x1(const char* name, const char* parent, const char* child,
                                     const double* v);
// m: nine doubles read column by column, element (i, j) = m[3 j + i].
ONDARA_API sMatrix matrix_create_3x3(const char* name, const char* parent, const char* child,
                                     const double* m);
ONDARA_API sMatrix matrix_make_transform_from_coords(const char* name, double x, double y,
                                                     double z, double rx, double ry, double rz);
ONDARA_API sMatrix matrix_make_Euler_ZYZ_transform_from_coords(const char* name, double x,
                                                               double y, double z, double a,
                                                               double b, double c);
ONDARA_API sMatrix matrix_make_rotation(const char* name, double rx, double ry, double rz);
ONDARA_API sMatrix matrix_make_rotation_Euler_ZYZ(const char* name, double a, double b,
                                                  double c);
ONDARA_API sMatrix matrix_get_rotations_matrix(const char* name, const sMatrix* T);
ONDARA_API sMatrix matrix_get_position_matrix(const char* name, const sMatrix* T);
ONDARA_API sMatrix matrix_make_transform(const char* name, const sMatrix* R, const sMatrix* P);

// Arithmetic.
ONDARA_API sMatrix matrix_operate(const char* name, const sMatrix* A, const sMatrix* B);
ONDARA_API sMatrix matrix_make_transpose(const char* name, const sMatrix* A);
ONDARA_API sMatrix matrix_make_negative(const char* name, const sMatrix* A);
// Inverse of a rigid transform; the result is always named "final transorm".
ONDARA_API sMatrix matrix_make_inverse_transform(const char* name, const sMatrix* T);
ONDARA_API sMatrix matrix_calculate_3rd_rotation(const char* name, const sMatrix* T);
ONDARA_API sMatrix matrix_calculate_xth_rotation(const char* name, const sMatrix* T, int k);
ONDARA_API double matrix_distance(const sMatrix* A, const sMatrix* B);

// Frames and tools.
ONDARA_API sMatrix matrix_make_relative_transform(const char* name, const sMatrix* base,
                                                  const sMatrix* T);
ONDARA_API sMatrix matrix_make_tool(const char* name, const sMatrix* base, const sMatrix* T);
ONDARA_API sMatrix matrix_add_tool(const char* name, const sMatrix* T, const sMatrix* tool);
ONDARA_API sMatrix matrix_subtract_tool(const char* name, const sMatrix* T,
                                        const sMatrix* tool);
ONDARA_API sMatrix matrix_holding_tool(const char* name, const sMatrix* T, const sMatrix* tool);
ONDARA_API sMatrix matrix_drawing(const sMatrix* T, double x, double y);
ONDARA_API sMatrix matrix_make_transform_frame_from_points(const char* name, const sMatrix* O,
                                                           const sMatrix* X, const sMatrix* Y);
// Address of the library's shared record "Frame", overwritten by each call;
// null for an invalid T.
ONDARA_API sMatrix* matrix_make_horizontal_frame_from_1_point(const char* name,
                                                              const sMatrix* T, double angle);
ONDARA_API sMatrix matrix_make_tool_on_basis_0_180(const char* name, const sMatrix* A,
                                                   const sMatrix* B);

// Rotation fillers and angle sets, in place.
ONDARA_API sMatrix* matrix_fill_rotations(sMatrix* T, double rx, double ry, double rz);
ONDARA_API sMatrix* matrix_fill_rotation_Euler_ZYZ(sMatrix* T, double a, double b, double c);
ONDARA_API sMatrix* matrix_calculate_and_fill_World_RX_RY_RZ(sMatrix* T, int k);
ONDARA_API sMatrix* matrix_calculate_and_fill_Euler_ZYZ(sMatrix* T, int k);
ONDARA_API int matrix_calculate_and_fill_Rotations(sMatrix* T);

// Location text "x, y, z, rx, ry, rz, config" of a valid T into buf (at most
// size bytes with the terminator); an invalid T leaves buf untouched.
ONDARA_API int make_loc_string(char* buf, sMatrix T, int size = TEXT_SIZE);
// Traces "Matrix Error <message> - <name of T>" when tracing is on.
ONDARA_API int matrix_warning(const sMatrix* T, const char* message);
