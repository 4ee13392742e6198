#include "app/palletising/incoming_conveyor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cell/robot_groups.h"
#include "app/shell/basics.h"
#include "app/store/store_groups.h"
#include "shared/item_file.h"
#include "shared/library_trace.h"
#include "shared/text_utils.h"

Twin_dlift* win_dlift = nullptr;
sUser* dlift_conveyor = nullptr;

namespace {

constexpr int EDIT_WIDTH = 90;

TLabel* label_at(Twin_dlift* form, TWinControl* parent, const char* name, const char* caption,
                 int left, int top) {
  TLabel* label = make_control<TLabel>(form, parent, name);
  label->Caption = String(caption);
  label->SetBounds(left, top, EDIT_WIDTH, 18);
  return label;
}

TEdit* edit_at(Twin_dlift* form, TWinControl* parent, const char* name, int left, int top) {
  TEdit* edit = make_control<TEdit>(form, parent, name);
  edit->SetBounds(left, top, EDIT_WIDTH, 24);
  edit->Color = clYellow;
  return edit;
}

// The offset edits of a tab: labels "X:", "Y:", "Z:" over three edits.
void offset_edits(Twin_dlift* form, TTabSheet* tab, const char* prefix, TLabel** labels,
                  TEdit** edits) {
  const char* axes[3] = {"X:", "Y:", "Z:"};
  for (int i = 0; i < 3; i++) {
    char name[40];
    std::snprintf(name, sizeof name, "lab_%s_%c", prefix, "xyz"[i]);
    labels[i] = label_at(form, tab, name, axes[i], 160 + i * 170, 430);
    std::snprintf(name, sizeof name, "ed_%s_%c", prefix, "xyz"[i]);
    edits[i] = edit_at(form, tab, name, 160 + i * 170, 450);
  }
}

}  // namespace

Twin_dlift::Twin_dlift(TComponent* AOwner) : TForm(AOwner) {
  win_dlift = this;
  Name = "win_dlift";
  Caption = "Incoming Conveyor";
  SetBounds(0, 0, 814, 588);
  lab_rob = make_control<TLabel>(this, this, "lab_rob");
  lab_rob->BiDiMode = bdRightToLeft;
  lab_rob->Font.Size = 14;
  lab_rob->SetBounds(600, 4, 200, 24);
  lab_line = make_control<TLabel>(this, this, "lab_line");
  lab_line->Visible = false;
  pan_midot = make_control<TPanel>(this, this, "pan_midot");
  pan_midot->SetBounds(0, 30, 814, 8);
  pan_bot = make_control<TPanel>(this, this, "pan_bot");
  pan_bot->SetBounds(0, 540, 814, 48);
  const struct {
    TButton** button;
    const char* name;
    const char* caption;
  } buttons[] = {{&but_Cancel, "but_Cancel", "Cancel"}, {&But_OK, "But_OK", "OK"},
                 {&but_Apply, "but_Apply", "Apply"}};
  for (int i = 0; i < 3; i++) {
    *buttons[i].button = make_control<TButton>(this, pan_bot, buttons[i].name);
    (*buttons[i].button)->Caption = String(buttons[i].caption);
    (*buttons[i].button)->SetBounds(470 + i * 110, 10, 100, 30);
  }
  But_OK->OnClick = [this](TObject* sender) { But_OKClick(sender); };
  LayerTabs = make_control<TPageControl>(this, this, "LayerTabs");
  LayerTabs->SetBounds(0, 40, 814, 498);
  TabRun = make_control<TTabSheet>(this, LayerTabs, "TabRun");
  TabRun->PageControl = LayerTabs;
  TabRun->Caption = "Run ";
  TabTeach = make_control<TTabSheet>(this, LayerTabs, "TabTeach");
  TabTeach->PageControl = LayerTabs;
  TabTeach->Caption = "Teach";
  pan_run_left = make_control<TPanel>(this, TabRun, "pan_run_left");
  pan_run_left->SetBounds(0, 0, 140, 420);
  Chart_Conveyor = make_control<TRChart>(this, TabRun, "Chart_Conveyor");
  Chart_Conveyor->SetBounds(145, 5, 520, 415);
  pan_run_right = make_control<TPanel>(this, TabRun, "pan_run_right");
  pan_run_right->SetBounds(670, 0, 140, 420);
  Chart_As_Teach = make_control<TRChart>(this, TabTeach, "Chart_As_Teach");
  Chart_As_Teach->SetBounds(145, 5, 520, 415);
  TLabel* run_labels[3];
  TEdit* run_edits[3];
  offset_edits(this, TabRun, "run", run_labels, run_edits);
  lab_run_x = run_labels[0], lab_run_y = run_labels[1], lab_run_z = run_labels[2];
  ed_run_x = run_edits[0], ed_run_y = run_edits[1], ed_run_z = run_edits[2];
  TLabel* teach_labels[3];
  TEdit* teach_edits[3];
  offset_edits(this, TabTeach, "tch", teach_labels, teach_edits);
  lab_tch_x = teach_labels[0], lab_tch_y = teach_labels[1], lab_tch_z = teach_labels[2];
  ed_tch_x = teach_edits[0], ed_tch_y = teach_edits[1], ed_tch_z = teach_edits[2];
}

void Twin_dlift::But_OKClick(TObject*) { save_incoming_conveyor_offset(); }

void show_incoming_conveyor(sUser* conveyor) {
  if (conveyor == nullptr) return;
  if (win_dlift == nullptr) new Twin_dlift(nullptr);
  dlift_conveyor = conveyor;
  const char* title = get_item_field_value(conveyor, "Title:", 0);
  win_dlift->lab_rob->Caption = String(title && title[0] ? title : conveyor->Name);
  const char* offset = get_item_field_value(conveyor, "Mesila:", 0);
  int x = 0, y = 0, z = 0;
  if (offset) std::sscanf(offset, "%d,%d,%d", &x, &y, &z);
  TEdit* edits[3] = {win_dlift->ed_run_x, win_dlift->ed_run_y, win_dlift->ed_run_z};
  const int values[3] = {x, y, z};
  for (int i = 0; i < 3; i++) edits[i]->Text = String(std::to_string(values[i]));
  win_dlift->Show();
}

void save_incoming_conveyor_offset() {
  if (win_dlift == nullptr) return;
  if (dlift_conveyor) {
    char* field = get_item_field_value(dlift_conveyor, "Mesila:", 0);
    if (field) {
      std::snprintf(field, SLOT_VALUE_SIZE, "%d,%d,%d", std::atoi(win_dlift->ed_run_x->Text.get().utf8().c_str()),
                    std::atoi(win_dlift->ed_run_y->Text.get().utf8().c_str()),
                    std::atoi(win_dlift->ed_run_z->Text.get().utf8().c_str()));
      Save_Any_Item(store_group(GRP_CONVEYORS), dlift_conveyor);
    } else {
      dll_trace_text("No Mesila: in conveyor", dlift_conveyor->Name);
    }
  }
  win_dlift->Hide();
}

void register_incoming_conveyor() { incoming_conveyor_window = show_incoming_conveyor; }
