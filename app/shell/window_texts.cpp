#include "app/shell/window_texts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shared/lang_text.h"

namespace {

// One caption of a window: the control (null for the window's title), its
// tag, the caption it was built with and the text last put there.
struct Caption {
  TControl* control;
  std::string tag;
  String built;
  String shown;
};

// The captions of one window. It is a component of the window, so it goes
// with the window (before the controls it names, which were made before it).
class WindowCaptions : public TComponent {
 public:
  WindowCaptions(TForm* window, void (*also)());
  ~WindowCaptions() override;
  void translate();
  TForm* window;
  void (*also)();
  std::vector<Caption> captions;
};

std::vector<WindowCaptions*>& registered() {
  static std::vector<WindowCaptions*> all;
  return all;
}

WindowCaptions::WindowCaptions(TForm* w, void (*then)()) : TComponent(w), window(w), also(then) {
  Name = "window_texts";
  captions.push_back({nullptr, w->Name.utf8(), w->Caption.get(), w->Caption.get()});
  for (int i = 0; i < w->ComponentCount(); i++) {
    auto* c = dynamic_cast<TControl*>(w->Components(i));
    if (c == nullptr) continue;
    const String built = c->Caption.get();
    if (built.IsEmpty()) continue;
    const std::string name = c->Name.utf8();
    captions.push_back({c, name.empty() ? built.utf8() : name, built, built});
  }
  registered().push_back(this);
}

WindowCaptions::~WindowCaptions() {
  auto& all = registered();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void WindowCaptions::translate() {
  for (Caption& c : captions) {
    if (c.built.IsEmpty()) continue;
    TControl* target = c.control ? c.control : window;
    // The program put a text of its own there meanwhile (a title set by the
    // caller of a dialog, a state shown): it stays. The caption the window
    // was built with, put back, is captioned again.
    const String now = target->Caption.get();
    if (!(now == c.shown) && !(now == c.built)) continue;
    c.shown = window_text(window, c.tag.c_str(), c.built.utf8().c_str());
    target->Caption = c.shown;
  }
  if (also) also();
}

}  // namespace

String group_text(const char* group, const char* tag, const char* shown) {
  if (!tag || !tag[0]) return String(shown ? shown : "");
  if (!is_text_known(group, tag)) lang_add_text(group, tag, shown, "", "", true);
  const sLangText t = toto(group, tag);
  return String(t.status == 0 && t.text && t.text[0] ? t.text : (shown ? shown : ""));
}

String window_text(const TForm* window, const char* tag, const char* shown) {
  const std::string group = window ? window->Name.utf8() : std::string();
  return group_text(group.c_str(), tag, shown);
}

void translate_window(TForm* window, void (*also)()) {
  if (window == nullptr) return;
  for (WindowCaptions* w : registered())
    if (w->window == window) {
      w->translate();
      return;
    }
  (new WindowCaptions(window, also))->translate();
}

void translate_windows() {
  for (WindowCaptions* w : registered()) w->translate();
}
