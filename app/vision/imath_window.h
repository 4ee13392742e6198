// The image-arithmetic window: it only holds a curve-fit component; it is
// created at start-up and never shown.
#pragma once

#include "platform/vcl/curve_fit.h"
#include "platform/vcl/vcl.h"

class Tfrm_imath : public TForm {
 public:
  explicit Tfrm_imath(TComponent* AOwner);
  TCurveFit* CurveFit1;
};
extern Tfrm_imath* frm_imath;
