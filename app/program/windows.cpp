// The empty windows of the program.
#include "app/program/windows.h"

// Defines an empty form's global pointer and its constructor, which sets that pointer itself and
// uses the variable's name as Name and Caption.
#define DUROVAZOD_EMPTY_FORM_BODY(cls, var)             \
  cls* var = nullptr;                                   \
  cls::cls(TComponent* AOwner) : TForm(AOwner) {        \
    var = this;                                         \
    Name = #var;                                        \
    Caption = #var;                                     \
  }

DUROVAZOD_EMPTY_FORM_BODY(Tform_moto, form_moto)
