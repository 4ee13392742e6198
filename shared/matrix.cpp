#include "shared/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/geometry_common.h"
#include "shared/host_callbacks.h"
#include "shared/text_utils.h"

using geometry_common::degrees_atan2;
using geometry_common::radians;

namespace {

// Below this length of the horizontal part of the x axis (for the world set)
// or of the z axis's tilt (for the Euler set) the two outer angles can no
// longer be told apart: true gimbal lock. A rotation of 1e-10 degrees off
// the pole is still resolved.
constexpr double GIMBAL_LOCK = 1e-12;

// Relative size below which a frame axis built from taught points is taken
// as vanished (coincident or collinear points).
constexpr double AXIS_VANISHED = 1e-9;

// Adding +0.0 turns a negative zero into a positive one, so that a location
// text never shows "-0.00000" for an angle that is exactly 0.
double no_negative_zero(double v) { return v + 0.0; }

// A fresh record is cleared by the C library's memset: on a 560-byte record
// it is several times faster than the string instruction that the compiler
// puts inline for a clear of known size, and clearing results is most of
// the work of a transform chain. noipa keeps the size a run-time value, so
// that the call stays a call.
[[gnu::noipa]] void clear_bytes(void* p, size_t n) { std::memset(p, 0, n); }

void blank(sMatrix& m) { clear_bytes(&m, sizeof m); }

const sMatrix& operand(const sMatrix* m) {
  static const sMatrix empty{};
  return m ? *m : empty;
}

void set_name(char* field, const char* text) {
  if (text) str_set(field, text, MATRIX_NAME_SIZE);
}

// Sizes of a record clamped to its element array, so that a damaged record
// never leads outside it.
int dim(int n) { return std::clamp(n, 0, MATRIX_DIM); }

void set_bottom_row(sMatrix& m) {
  m.elements[3][0] = 0;
  m.elements[3][1] = 0;
  m.elements[3][2] = 0;
  m.elements[3][3] = 1;
}

void set_position(sMatrix& m, double x, double y, double z) {
  m.elements[0][3] = x;
  m.elements[1][3] = y;
  m.elements[2][3] = z;
}

// Column k of rows 0..2 := column (k+1) x column (k+2), indices mod 3.
void complete_by_cross_product(sMatrix& m, int k) {
  const int c1 = (k + 1) % 3, c2 = (k + 2) % 3;
  auto& e = m.elements;
  for (int i = 0; i < 3; i++) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    e[i][k] = e[i1][c1] * e[i2][c2] - e[i1][c2] * e[i2][c1];
  }
}

// The point a matrix stands for in the frame maker: its last used column,
// so that 3x1 columns and transforms both serve.
void point_of(const sMatrix& m, double p[3]) {
  const int c = std::clamp(m.cols - 1, 0, MATRIX_DIM - 1);
  for (int i = 0; i < 3; i++) p[i] = m.elements[i][c];
}

sMatrix translation(double x, double y, double z) {
  const double pos[3] = {x, y, z};
  return matrix_create_4x4_unit_trans(nullptr, nullptr, nullptr, pos);
}

sMatrix turn_about_z(double angle) {
  return matrix_make_transform_from_coords(nullptr, 0, 0, 0, 0, 0, angle);
}

sMatrix copy_named(const char* name, const sMatrix* T) {
  sMatrix m = operand(T);
  set_name(m.name, name);
  return m;
}

sMatrix shared_frame{};

}  // namespace

// The records are returned by value; each maker builds its one result in
// place through these helpers (which clear it first), so that no record is
// copied on the way out.
namespace {

// Makes m a new record: cleared, with names, sizes and validity; sizes
// outside 1..5 give the warning and an invalid 0 x 0 record that keeps the
// names.
void start_record(sMatrix& m, const char* name, const char* parent, const char* child,
                  int rows, int cols) {
  blank(m);
  set_name(m.name, name);
  set_name(m.parent_name, parent);
  set_name(m.child_name, child);
  if (rows >= 1 && rows <= 5 && cols >= 1 && cols <= 5) {
    m.rows = rows;
    m.cols = cols;
    m.valid = 1;
  } else {
    matrix_warning(&m, "Invalid Matrix Size Request");
  }
}

void start_transform(sMatrix& m, const char* name, const char* parent = nullptr,
                     const char* child = nullptr) {
  start_record(m, name, parent, child, 4, 4);
  set_bottom_row(m);
}

// c.elements := a x b, rows x cols with `inner` terms; a and b are element
// arrays of at least rows x inner and inner x cols. The sizes come as
// arguments rather than from c, whose size fields have just been written.
template <class A, class B>
void multiply(sMatrix& c, const A& a, const B& b, int rows, int cols, int inner) {
  if (rows == 4 && cols == 4 && inner == 4) {
    // The transform chain: fixed bounds, and a local result that cannot
    // overlap the operands, let the compiler unroll and vectorise it.
    double r[4][4];
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) c.elements[i][j] = r[i][j];
    return;
  }
  for (int i = 0; i < rows; i++)
    for (int j = 0; j < cols; j++) {
      double sum = 0;
      for (int k = 0; k < inner; k++) sum += a[i][k] * b[k][j];
      c.elements[i][j] = sum;
    }
}

// Clears the result c of a product; an invalid operand warns and leaves c
// the empty matrix. True when both operands are valid.
bool operands_valid(sMatrix& c, const sMatrix& a, const sMatrix& b) {
  blank(c);
  if (!a.valid) {
    matrix_warning(&a, "Invalid O Matrix Error");
    return false;
  }
  if (!b.valid) {
    matrix_warning(&b, "Invalid T Matrix Error");
    return false;
  }
  return true;
}

// c := a x b.
void product(sMatrix& c, const char* name, const sMatrix& a, const sMatrix& b) {
  if (!operands_valid(c, a, b)) return;
  start_record(c, name, nullptr, nullptr, a.rows, b.cols);
  if (c.valid) multiply(c, a.elements, b.elements, a.rows, b.cols, dim(a.cols));
}

// The rigid inverse of t: rotation transposed, position -R^T p. It reads t's
// numbers whatever t's validity.
void rigid_inverse_elements(const sMatrix& t, double inv[4][4]) {
  const auto& e = t.elements;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) inv[i][j] = e[j][i];
    inv[i][3] = -(e[0][i] * e[0][3] + e[1][i] * e[1][3] + e[2][i] * e[2][3]);
    inv[3][i] = 0;
  }
  inv[3][3] = 1;
}

// m := the rigid inverse of t; valid whatever t is.
void rigid_inverse(sMatrix& m, const sMatrix& t) {
  double inv[4][4];
  rigid_inverse_elements(t, inv);
  start_transform(m, "final transorm");
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) m.elements[i][j] = inv[i][j];
}

// The frame and tool products that invert an operand check that operand as
// well: the inverse of an invalid frame or tool is no transform, and the
// product warns about it and gives the empty matrix, as it does for the
// operands it takes directly. The inverse goes straight into the product.

// c := inverse(base) x T.
void relative_to(sMatrix& c, const char* name, const sMatrix& base, const sMatrix& T) {
  if (!operands_valid(c, base, T)) return;
  double inv[4][4];
  rigid_inverse_elements(base, inv);
  start_record(c, name, nullptr, nullptr, 4, T.cols);
  if (c.valid) multiply(c, inv, T.elements, 4, T.cols, 4);
}

// c := T x inverse(tool).
void without_tool(sMatrix& c, const char* name, const sMatrix& T, const sMatrix& tool) {
  if (!operands_valid(c, T, tool)) return;
  double inv[4][4];
  rigid_inverse_elements(tool, inv);
  start_record(c, name, nullptr, nullptr, T.rows, 4);
  if (c.valid) multiply(c, T.elements, inv, T.rows, 4, std::min(dim(T.cols), 4));
}

}  // namespace

// ---------------------------------------------------------------- makers

sMatrix matrix_create(const char* name, const char* parent, const char* child, int rows,
                      int cols) {
  sMatrix m;
  start_record(m, name, parent, child, rows, cols);
  return m;
}

sMatrix matrix_create_4x4_transform(const char* name, const char* parent, const char* child) {
  sMatrix m;
  start_transform(m, name, parent, child);
  return m;
}

sMatrix matrix_create_4x4_unit_trans(const char* name, const char* parent, const char* child,
                                     const double* pos) {
  sMatrix m;
  start_transform(m, name, parent, child);
  for (int i = 0; i < 3; i++) m.elements[i][i] = 1;
  if (pos) set_position(m, pos[0], pos[1], pos[2]);
  return m;
}

sMatrix matrix_create_unit_transform(const char* name) {
  return matrix_create_4x4_unit_trans(name, nullptr, nullptr, nullptr);
}

sMatrix matrix_create_3x1(const char* name, const char* parent, const char* child,
                          const double* v) {
  sMatrix m;
  start_record(m, name, parent, child, 3, 1);
  if (v)
    for (int i = 0; i < 3; i++) m.elements[i][0] = v[i];
  return m;
}

sMatrix matrix_create_3x3(const char* name, const char* parent, const char* child,
                          const double* values) {
  sMatrix m;
  start_record(m, name, parent, child, 3, 3);
  if (values)
    for (int j = 0; j < 3; j++)
      for (int i = 0; i < 3; i++) m.elements[i][j] = values[3 * j + i];
  return m;
}

sMatrix matrix_make_transform_from_coords(const char* name, double x, double y, double z,
                                          double rx, double ry, double rz) {
  sMatrix m;
  start_transform(m, name);
  set_position(m, x, y, z);
  matrix_fill_rotations(&m, rx, ry, rz);
  return m;
}

sMatrix matrix_make_Euler_ZYZ_transform_from_coords(const char* name, double x, double y,
                                                    double z, double a, double b, double c) {
  sMatrix m;
  start_transform(m, name);
  set_position(m, x, y, z);
  matrix_fill_rotation_Euler_ZYZ(&m, a, b, c);
  return m;
}

sMatrix matrix_make_rotation(const char* name, double rx, double ry, double rz) {
  sMatrix m;
  start_record(m, name, nullptr, nullptr, 3, 3);
  matrix_fill_rotations(&m, rx, ry, rz);
  return m;
}

sMatrix matrix_make_rotation_Euler_ZYZ(const char* name, double a, double b, double c) {
  sMatrix m;
  start_record(m, name, nullptr, nullptr, 3, 3);
  // The filler also writes the bottom row of a transform; a 3x3 has none.
  matrix_fill_rotation_Euler_ZYZ(&m, a, b, c);
  m.elements[3][3] = 0;
  return m;
}

sMatrix matrix_get_rotations_matrix(const char* name, const sMatrix* T) {
  sMatrix m = copy_named(name, T);
  m.rows = 3;
  m.cols = 3;
  return m;
}

sMatrix matrix_get_position_matrix(const char* name, const sMatrix* T) {
  const sMatrix& t = operand(T);
  const double v[3] = {t.elements[0][3], t.elements[1][3], t.elements[2][3]};
  return matrix_create_3x1(name, nullptr, nullptr, v);
}

sMatrix matrix_make_transform(const char* name, const sMatrix* R, const sMatrix* P) {
  sMatrix m = copy_named(name, R);
  const sMatrix& p = operand(P);
  m.rows = 4;
  m.cols = 4;
  set_position(m, p.elements[0][0], p.elements[1][0], p.elements[2][0]);
  set_bottom_row(m);
  return m;
}

// ------------------------------------------------------------ arithmetic

sMatrix matrix_operate(const char* name, const sMatrix* A, const sMatrix* B) {
  sMatrix c;
  product(c, name, operand(A), operand(B));
  return c;
}

sMatrix matrix_make_transpose(const char* name, const sMatrix* A) {
  const sMatrix& a = operand(A);
  sMatrix m = matrix_create(name, nullptr, nullptr, a.cols, a.rows);
  for (int i = 0; i < dim(m.rows); i++)
    for (int j = 0; j < dim(m.cols); j++) m.elements[i][j] = a.elements[j][i];
  return m;
}

sMatrix matrix_make_negative(const char* name, const sMatrix* A) {
  sMatrix m = copy_named(name, A);
  for (int i = 0; i < dim(m.rows); i++)
    for (int j = 0; j < dim(m.cols); j++) m.elements[i][j] = -m.elements[i][j];
  return m;
}

sMatrix matrix_make_inverse_transform(const char*, const sMatrix* T) {
  sMatrix m;
  rigid_inverse(m, operand(T));
  return m;
}

sMatrix matrix_calculate_3rd_rotation(const char* name, const sMatrix* T) {
  return matrix_calculate_xth_rotation(name, T, 2);
}

sMatrix matrix_calculate_xth_rotation(const char* name, const sMatrix* T, int k) {
  sMatrix m = copy_named(name, T);
  if (k >= 0 && k <= 2) complete_by_cross_product(m, k);
  return m;
}

double matrix_distance(const sMatrix* A, const sMatrix* B) {
  const auto& a = operand(A).elements;
  const auto& b = operand(B).elements;
  const double dx = a[0][3] - b[0][3], dy = a[1][3] - b[1][3], dz = a[2][3] - b[2][3];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ------------------------------------------------------- frames and tools

sMatrix matrix_make_relative_transform(const char* name, const sMatrix* base,
                                       const sMatrix* T) {
  sMatrix c;
  relative_to(c, name, operand(base), operand(T));
  return c;
}

sMatrix matrix_make_tool(const char*, const sMatrix* base, const sMatrix* T) {
  return matrix_make_relative_transform("Inverse Base", base, T);
}

sMatrix matrix_add_tool(const char* name, const sMatrix* T, const sMatrix* tool) {
  return matrix_operate(name, T, tool);
}

sMatrix matrix_subtract_tool(const char* name, const sMatrix* T, const sMatrix* tool) {
  sMatrix c;
  without_tool(c, name, operand(T), operand(tool));
  return c;
}

sMatrix matrix_holding_tool(const char*, const sMatrix* T, const sMatrix* tool) {
  sMatrix c;
  blank(c);
  for (const sMatrix* m : {T, tool}) {
    if (!operand(m).valid) {
      matrix_warning(&operand(m), "Invalid Matrix Error");
      return c;
    }
  }
  without_tool(c, "LOC Z ", operand(T), operand(tool));
  return c;
}

sMatrix matrix_drawing(const sMatrix* T, double x, double y) {
  const sMatrix shift = translation(x, y, 0);
  return matrix_operate("LOC Z ", T, &shift);
}

sMatrix matrix_make_transform_frame_from_points(const char* name, const sMatrix* O,
                                                const sMatrix* X, const sMatrix* Y) {
  sMatrix f = matrix_create(name, nullptr, nullptr, 4, 4);
  double o[3], px[3], py[3];
  point_of(operand(O), o);
  point_of(operand(X), px);
  point_of(operand(Y), py);
  set_position(f, o[0], o[1], o[2]);

  double u[3], v[3];
  for (int i = 0; i < 3; i++) {
    u[i] = px[i] - o[i];
    v[i] = py[i] - o[i];
  }
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  const double v_length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  bool sound = uu != 0;
  if (sound) {
    // x along the taught x point; y is the part of the taught y direction
    // perpendicular to x, so that the rotation part is orthonormal.
    const double u_length = std::sqrt(uu);
    double along = 0;
    for (int i = 0; i < 3; i++) {
      f.elements[i][0] = u[i] / u_length;
      along += v[i] * f.elements[i][0];
    }
    for (int i = 0; i < 3; i++) v[i] -= along * f.elements[i][0];
  }
  const double w = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (w != 0 && w > AXIS_VANISHED * v_length) {
    for (int i = 0; i < 3; i++) f.elements[i][1] = v[i] / w;
  } else {
    sound = false;
  }
  complete_by_cross_product(f, 2);
  set_bottom_row(f);
  matrix_calculate_and_fill_Rotations(&f);
  // Coincident or collinear points give no frame.
  f.valid = sound ? 1 : 0;
  return f;
}

sMatrix* matrix_make_horizontal_frame_from_1_point(const char*, const sMatrix* T,
                                                   double angle) {
  if (T == nullptr || !T->valid) return nullptr;
  const sMatrix turn = turn_about_z(angle);
  const sMatrix b = matrix_operate(nullptr, T, &turn);
  const double ox = b.elements[0][3], oy = b.elements[1][3], oz = b.elements[2][3];
  const sMatrix origin = translation(ox, oy, oz);

  // The point 100 mm along the turned x axis, brought to the height of T.
  const sMatrix step = translation(100, 0, 0);
  const sMatrix along = matrix_operate(nullptr, &b, &step);
  double px = along.elements[0][3], py = along.elements[1][3];
  // An x axis that stands (numerically) vertical has no horizontal
  // direction: the point falls onto the origin and the frame comes out
  // degenerate, hence invalid.
  if (std::hypot(px - ox, py - oy) <= 100 * AXIS_VANISHED) {
    px = ox;
    py = oy;
  }
  const sMatrix level = translation(px, py, T->elements[2][3]);

  const sMatrix inv_origin = matrix_make_inverse_transform(nullptr, &origin);
  const sMatrix offset = matrix_operate(nullptr, &inv_origin, &level);
  const sMatrix quarter = turn_about_z(90);
  const sMatrix turned = matrix_operate(nullptr, &origin, &quarter);
  const sMatrix side = matrix_operate(nullptr, &turned, &offset);

  shared_frame = matrix_make_transform_frame_from_points("Frame", &b, &level, &side);
  return &shared_frame;
}

sMatrix matrix_make_tool_on_basis_0_180(const char*, const sMatrix* A, const sMatrix* B) {
  const sMatrix& a = operand(A);
  const sMatrix& b = operand(B);
  sMatrix mid = a;
  mid.elements[0][3] = a.elements[0][3] + (b.elements[0][3] - a.elements[0][3]) * 0.5;
  mid.elements[1][3] = a.elements[1][3] + (b.elements[1][3] - a.elements[1][3]) * 0.5;
  return matrix_make_tool(nullptr, A, &mid);
}

// ------------------------------------------------- rotations and angle sets

// R = Rz(rz) Ry(ry) Rx(rx): about the fixed x, then y, then z axis.
sMatrix* matrix_fill_rotations(sMatrix* T, double rx, double ry, double rz) {
  if (T == nullptr) return nullptr;
  const double cx = std::cos(radians(rx)), sx = std::sin(radians(rx));
  const double cy = std::cos(radians(ry)), sy = std::sin(radians(ry));
  const double cz = std::cos(radians(rz)), sz = std::sin(radians(rz));
  auto& e = T->elements;
  e[0][0] = cz * cy;
  e[0][1] = cz * sy * sx - sz * cx;
  e[0][2] = cz * sy * cx + sz * sx;
  e[1][0] = sz * cy;
  e[1][1] = sz * sy * sx + cz * cx;
  e[1][2] = sz * sy * cx - cz * sx;
  e[2][0] = -sy;
  e[2][1] = cy * sx;
  e[2][2] = cy * cx;
  T->valid = 1;
  return T;
}

// R = Rz(a) Ry(b) Rz(c): about z, the new y, the new z.
sMatrix* matrix_fill_rotation_Euler_ZYZ(sMatrix* T, double a, double b, double c) {
  if (T == nullptr) return nullptr;
  const double ca = std::cos(radians(a)), sa = std::sin(radians(a));
  const double cb = std::cos(radians(b)), sb = std::sin(radians(b));
  const double cc = std::cos(radians(c)), sc = std::sin(radians(c));
  auto& e = T->elements;
  e[0][0] = ca * cb * cc - sa * sc;
  e[0][1] = -ca * cb * sc - sa * cc;
  e[0][2] = ca * sb;
  e[1][0] = sa * cb * cc + ca * sc;
  e[1][1] = -sa * cb * sc + ca * cc;
  e[1][2] = sa * sb;
  e[2][0] = -sb * cc;
  e[2][1] = sb * sc;
  e[2][2] = cb;
  set_bottom_row(*T);
  return T;
}

namespace {

void store_angle_set(sMatrix* T, int k, double first, double second, double third) {
  T->elements[0][k] = no_negative_zero(first);
  T->elements[1][k] = no_negative_zero(second);
  T->elements[2][k] = no_negative_zero(third);
}

void trace_pole(const char* label) { dll_tracef("%s ", label); }

}  // namespace

sMatrix* matrix_calculate_and_fill_World_RX_RY_RZ(sMatrix* T, int k) {
  if (T == nullptr || k < 0 || k >= MATRIX_DIM) return T;
  const auto& e = T->elements;
  const double cos_ry = std::sqrt(e[0][0] * e[0][0] + e[1][0] * e[1][0]);
  if (cos_ry <= GIMBAL_LOCK && std::fabs(e[2][0]) > 0.5) {
    // Gimbal lock: only rx - rz (or rx + rz) is defined; it goes to rx.
    if (e[2][0] > 0) {
      store_angle_set(T, k, -degrees_atan2(e[0][1], e[1][1]), -90, 0);
      trace_pole("Lim -90");
    } else {
      store_angle_set(T, k, degrees_atan2(e[0][1], e[1][1]), 90, 0);
      trace_pole("Lim 90");
    }
    return T;
  }
  const double ry = degrees_atan2(-e[2][0], cos_ry);
  const double rz = degrees_atan2(e[1][0], e[0][0]);
  // rx from Rz(rz)^T R = Ry(ry) Rx(rx), whose row 1 is (0, cos rx, -sin rx).
  // Taken this way rx stays consistent with rz close to the pole, where
  // atan2 of the small elements of row 2 would lose the digits.
  const double cz = cos_ry != 0 ? e[0][0] / cos_ry : 1;
  const double sz = cos_ry != 0 ? e[1][0] / cos_ry : 0;
  const double rx = degrees_atan2(sz * e[0][2] - cz * e[1][2], cz * e[1][1] - sz * e[0][1]);
  store_angle_set(T, k, rx, ry, rz);
  return T;
}

sMatrix* matrix_calculate_and_fill_Euler_ZYZ(sMatrix* T, int k) {
  if (T == nullptr || k < 0 || k >= MATRIX_DIM) return T;
  const auto& e = T->elements;
  const double sin_b = std::sqrt(e[2][0] * e[2][0] + e[2][1] * e[2][1]);
  if (sin_b <= GIMBAL_LOCK && std::fabs(e[2][2]) > 0.5) {
    // z axis straight up or down: only a + c (or c - a) is defined; it goes to c.
    if (e[2][2] > 0)
      store_angle_set(T, k, 0, 0, degrees_atan2(-e[0][1], e[0][0]));
    else
      store_angle_set(T, k, 0, 180, degrees_atan2(e[0][1], -e[0][0]));
    return T;
  }
  const double a = degrees_atan2(e[1][2], e[0][2]);
  const double b = degrees_atan2(sin_b, e[2][2]);
  // c from Rz(a)^T R = Ry(b) Rz(c), whose row 1 is (sin c, cos c, 0).
  const double s = std::sqrt(e[0][2] * e[0][2] + e[1][2] * e[1][2]);
  const double ca = s != 0 ? e[0][2] / s : 1;
  const double sa = s != 0 ? e[1][2] / s : 0;
  const double c = degrees_atan2(ca * e[1][0] - sa * e[0][0], ca * e[1][1] - sa * e[0][1]);
  store_angle_set(T, k, a, b, c);
  return T;
}

int matrix_calculate_and_fill_Rotations(sMatrix* T) {
  matrix_calculate_and_fill_World_RX_RY_RZ(T, MATRIX_WORLD_COLUMN);
  matrix_calculate_and_fill_Euler_ZYZ(T, MATRIX_EULER_COLUMN);
  return 0;
}

// ------------------------------------------------------- text and warning

int make_loc_string(char* buf, sMatrix T, int size) {
  if (buf == nullptr || size <= 0 || !T.valid) return 0;
  matrix_calculate_and_fill_World_RX_RY_RZ(&T, MATRIX_WORLD_COLUMN);
  const auto& e = T.elements;
  snprintf(buf, static_cast<size_t>(size), "%9.3f, %9.3f, %9.3f, %9.5f, %9.5f, %9.5f, %d",
           e[0][3], e[1][3], e[2][3], e[0][4], e[1][4], e[2][4], static_cast<int>(T.config));
  return 0;
}

int matrix_warning(const sMatrix* T, const char* message) {
  if (!dll_trace_on()) return 0;
  char text[TEXT_SIZE - 20];  // leaves room for the label
  snprintf(text, sizeof text, "%s - %.*s", message ? message : "", MATRIX_NAME_SIZE,
           T ? T->name : "");
  snprintf(guse, sizeof guse, "%s %s", "Matrix Error", text);
  ongo_dll_add(guse);
  return 0;
}
