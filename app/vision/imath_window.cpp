/*
 * Builds the form and publishes it globally.
 */
#include "app/vision/imath_window.h"

Tfrm_imath* frm_imath = nullptr;

Tfrm_imath::Tfrm_imath(TComponent* AOwner) : TForm(AOwner) {
  frm_imath = this;
  Name = "frm_imath";
  // The form, as owner, frees it.
  CurveFit1 = new TCurveFit(this);
  CurveFit1->Name = "CurveFit1";
}
