// The button editors of the edit repository.
#include "platform/vcl/edit_repository.h"

#include "platform/vcl/vcl_qt.h"

// The pointer stays valid while further buttons are added, because the vector moves only the
// owning pointers; Clear() destroys the button.
TcxEditButton* TcxEditButtons::Add() {
  buttons_.push_back(std::make_unique<TcxEditButton>());
  return buttons_.back().get();
}

void TcxEditRepositoryButtonItem::press_button(int i) {
  if (i < 0 || i >= Properties.Buttons.Count() || !Properties.OnButtonClick) return;
  guarded([&] { Properties.OnButtonClick(this, i); });
}
