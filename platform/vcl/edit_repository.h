// The edit repository of a form: named descriptions of cell editors that
// tree and grid cells take as their editor. Only the button editor is kept:
// a row of buttons (an ellipsis or a caption each), whose press reports the
// button's index.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/vcl.h"

class TcxEditRepository : public TComponent {
 public:
  explicit TcxEditRepository(TComponent* AOwner) : TComponent(AOwner) {}
};

enum TcxEditButtonKind { bkEllipsis, bkDown, bkGlyph, bkText };
enum TcxEditButtonsViewStyle { bvsNormal, bvsButtonsOnly, bvsButtonsAutoWidth };

struct TcxEditButton {
  String Caption;
  TcxEditButtonKind Kind = bkEllipsis;
};

class TcxEditButtons {
 public:
  TcxEditButton* Add();
  void Clear() { buttons_.clear(); }
  int Count() const { return static_cast<int>(buttons_.size()); }
  TcxEditButton* Items(int i) const { return buttons_[i].get(); }

 private:
  std::vector<std::unique_ptr<TcxEditButton>> buttons_;
};

struct TcxButtonEditProperties {
  TcxEditButtons Buttons;
  TcxEditButtonsViewStyle ViewStyle = bvsNormal;
  std::function<void(TObject* Sender, int AButtonIndex)> OnButtonClick;
};

class TcxEditRepositoryButtonItem : public TComponent {
 public:
  TcxEditRepositoryButtonItem(TComponent* AOwner, TcxEditRepository* repository)
      : TComponent(AOwner), Repository(repository) {}
  TcxEditRepository* Repository;
  TcxButtonEditProperties Properties;
  // A press of button i of an editor made from this item; nothing for an
  // index without a button.
  void press_button(int i);
};
