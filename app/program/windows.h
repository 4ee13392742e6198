// The windows of the program that their subsystems fill in; until then each
// is an empty hidden form of its class.
#pragma once

#include "app/pallet_design/adjust_layers_window.h"
#include "app/pallet_design/edit_pallet_window.h"
#include "app/palletising/drop_procedure.h"     // the dropped-box procedure
#include "app/palletising/incoming_conveyor.h"  // the Incoming Conveyor window
#include "app/store/app_generator_window.h"  // the generator window has behaviour of its own
#include "app/store/line_copy.h"
#include "app/vision/imath_window.h"         // the image-arithmetic window holds a curve fit
#include "app/vision/editor/measurement_editor.h"   // the measurement editor
#include "app/vision/picture_lists.h"        // the picture list and the camera window
#include "app/vision/video_frames.h"         // the hidden Video window and the counters window
#include "platform/vcl/vcl.h"

#define DUROVAZOD_EMPTY_FORM(cls, var) \
  class cls : public TForm {           \
   public:                             \
    explicit cls(TComponent* AOwner);  \
  };                                   \
  extern cls* var;

DUROVAZOD_EMPTY_FORM(Tform_moto, form_moto)
