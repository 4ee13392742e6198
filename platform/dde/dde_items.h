// The DDE server conversation and its items, through which the external
// vision program reads and pokes texts. The items keep their texts; the
// local-socket server that carries them comes with the vision link.
#pragma once

#include "platform/vcl/vcl.h"

class TDdeServerConv : public TComponent {
 public:
  using TComponent::TComponent;
};

class TDdeServerItem : public TComponent {
 public:
  using TComponent::TComponent;
  TDdeServerConv* ServerConv = nullptr;
  String Text;
  TStrings Lines;
  TNotifyEvent OnPokeData, OnChange;
};
