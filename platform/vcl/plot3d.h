// The 3-D surface plot of the correction-table window: a matrix of heights
// drawn as a mesh seen from two view angles; its ranges follow the data
// once there is any.
#pragma once

#include <vector>

#include "platform/vcl/vcl.h"

class TPlot3D : public TWinControl {
 public:
  explicit TPlot3D(TComponent* AOwner);
  // Degrees about the vertical axis and above the ground plane.
  TProperty<double> ViewAngleX, ViewAngleZ;
  TProperty<bool> MouseRotation;
  double RangeLowX = -1, RangeHighX = 1, RangeLowY = -1, RangeHighY = 1;
  double RangeLowZ = -10, RangeHighZ = 10;
  // Re-sizes the height matrix to columns x rows cells, all 0; false when
  // the storage cannot be had (the matrix is then empty).
  bool SetGridSize(int columns, int rows);
  int GridColumns() const { return columns_; }
  int GridRows() const { return rows_; }
  void SetHeight(int column, int row, double z);
  double Height(int column, int row) const;
  // Sets the ranges from the matrix and repaints.
  void ShowSurface();
  // Called by the layer.
  void paint(QPainter* p);

 private:
  int columns_ = 0, rows_ = 0;
  std::vector<double> heights_;
};
