// Makers of the run-time controls and the dispatch of chart and paint events.
#include "app/screens/control_factory.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "app/screens/screens.h"
#include "shared/lang_text.h"

// Makes the run-time controls and routes chart and paint events to the callbacks registered with
// them. Each maker goes through make_named, which creates the control, names it from the maker's
// counter and then applies the class settings. For charts and paint boxes the same counter also
// numbers a record holding the callback and its event data, and the control's Tag keeps the
// record's index. graph_event and paint_box_event later take such an index, check it and call the
// record's callback.
sGraph_Extra* pgraphs_Extra = nullptr;
int pgraphs_Extra_capacity = 0;
sGraph_Extra* pPaintBoxs_Extra = nullptr;
int pPaintBoxs_Extra_capacity = 0;
// Raised only by naming a control, which also assigns the record number: any other change would
// break the match between Tags and records.
int32_t chart_counter = 0;
int32_t paint_box_counter = 0;
TCanvas* chart_canvas = nullptr;

namespace {

// Static storage starts these at 0, so the first label is "label_000".
int32_t label_counter, edit_counter, glow_counter, panel_counter, shape_counter, combo_counter,
    meter_counter, picture_counter, numlab_counter, trackbar_counter, advgrid_counter,
    splitter_counter, grid_counter, pagecontrol_counter, tabsheet_counter, treelist_counter,
    orgchart_counter, memo_counter, checkbox_counter, flowchart_counter, bitbtn_counter,
    datepicker_counter, image_counter, lucombo_counter, htmltext_counter, htmllist_counter;

// Makes the control, names it and applies the settings; a control whose
// naming or settings throw is destroyed and the exception goes on.
template <class T, class F>
T* make_named(TComponent* owner, const char* prefix, int32_t* counter, F&& settings) {
  // The owner is passed to the constructor; in the VCL it frees the control when it is itself
  // destroyed.
  T* c = new T(owner);
  try {
    // Naming comes before the settings because make_chart and make_paint_box read the raised
    // counter inside theirs. The number stays used up even when the settings then throw.
    c->Name = make_control_name(prefix, counter);
    settings(c);
  } catch (const std::exception&) {
    delete c;
    throw;
  }
  return c;
}

// Takes the base class, so one function serves makers of different control classes.
void no_settings(TControl*) {}

// Grows a record array by 10 records when the number made reaches past its
// capacity; false when it cannot be grown.
bool grow_records(sGraph_Extra** records, int* capacity, int needed, const char* name) {
  // With a capacity of 10, the tenth record fits and the eleventh makes the array grow to 20.
  if (*capacity >= needed) return true;
  // realloc may move the array, so a pointer to a record does not outlive a growth; controls
  // therefore keep an index in their Tag.
  auto* grown = static_cast<sGraph_Extra*>(
      std::realloc(*records, static_cast<size_t>(*capacity + 10) * sizeof(sGraph_Extra)));
  // A failed realloc leaves the old block valid, and neither the pointer nor the capacity has been
  // changed, so the existing records go on working.
  if (!grown) {
    trace_label(name);
    return false;
  }
  // realloc does not initialise the added part. Clearing it gives null callbacks, which the event
  // routines skip.
  for (int i = *capacity; i < *capacity + 10; ++i) grown[i] = sGraph_Extra{};
  *records = grown;
  *capacity += 10;
  return true;
}

template <class T>
void blue_text_look(T* c) {
  // A template, since the properties are set through the control's own class, whichever of the
  // three users it is.
  c->Color = clBlue;
  c->Font.Color = clWhite;
  c->BiDiMode = language_bidi_mode();
  c->ShowHint = true;
}

}  // namespace

// Makers apply the answer once, at creation; nothing here revisits existing controls when the
// language changes.
TBiDiMode language_bidi_mode() {
  return is_rtl_language(&Plint_Lang) ? bdRightToLeft : bdLeftToRight;
}

char* make_control_name(const char* prefix, int32_t* counter) {
  static char name[TEXT_SIZE];
  // Three digits are a minimum: 7 gives "_007" and 1234 gives "_1234". A null prefix leaves just
  // the underscore and number, and an overlong name is cut to the buffer.
  snprintf(name, sizeof name, "%s_%03d", prefix ? prefix : "", *counter);
  ++*counter;
  return name;
}

TLabel* make_label(TComponent* owner) {
  return make_named<TLabel>(owner, "label", &label_counter, [](TLabel* c) {
    c->Color = clBlue;
    c->Font.Color = clWhite;
    c->BiDiMode = language_bidi_mode();
    c->ShowHint = true;
  });
}

TEdit* make_edit(TComponent* owner) {
  return make_named<TEdit>(owner, "Edit", &edit_counter, [](TEdit* c) {
    c->BiDiMode = language_bidi_mode();
    c->ShowHint = true;
  });
}

TAdvGlowButton* make_glow_button(TComponent* owner) {
  return make_named<TAdvGlowButton>(owner, "but", &glow_counter, no_settings);
}

TPanel* make_panel(TComponent* owner) {
  return make_named<TPanel>(owner, "pan", &panel_counter, [](TPanel* c) {
    // The three colour bytes are equal, so this is a dark grey.
    c->Color = 0x404040;
    c->BevelInner = bvNone;
    c->BevelOuter = bvNone;
    // Setting the Name of a VCL panel also makes it the caption, so the caption is emptied here,
    // after the naming.
    c->Caption = "";
    // With themes on, a panel that takes its parent's background would not show its own Color.
    c->ParentBackground = false;
  });
}

TShape* make_shape(TComponent* owner) {
  return make_named<TShape>(owner, "shape", &shape_counter,
                            [](TShape* c) { c->Brush.Color = clLime; });
}

TComboBox* make_combo(TComponent* owner) {
  return make_named<TComboBox>(owner, "combo", &combo_counter, [](TComboBox* c) {
    c->Color = clLime;
    c->BiDiMode = language_bidi_mode();
    // This style lets the user type a text as well as pick one from the list.
    c->Style = csDropDown;
  });
}

TMeter* make_meter(TComponent* owner) {
  return make_named<TMeter>(owner, "meter", &meter_counter, no_settings);
}

TAdvPicture* make_picture(TComponent* owner) {
  return make_named<TAdvPicture>(owner, "AdvPicture", &picture_counter, no_settings);
}

// Binds the chart to its callback and to the panel, row and index the callback will be told. If no
// record can be had, the chart is still returned, but without a callback.
TRChart* make_chart(TComponent* owner, Graph_FN callback, int panel, int row, int index) {
  return make_named<TRChart>(owner, "graph", &chart_counter, [&](TRChart* c) {
    c->OnBeforeRenderData = [](TObject* s, TCanvas* canvas) {
      if (front) front->RChart1BeforeRenderData(s, canvas);
    };
    c->OnMouseMoveInChart = [](TObject* s, bool in, int shift, double x, double y) {
      if (front) front->ChartMouseMoveInChart(s, in, shift, x, y);
    };
    c->OnClick = [](TObject* s) {
      if (front) front->ChartClick(s);
    };
    // The name has already raised the counter, so the number counts from 1: the first chart is
    // "graph_000", has number 1 and uses record 0 with Tag 0.
    int number = chart_counter;
    // Without a record the chart's events are not dispatched: its Tag
    // names no record (0 would be the first chart's).
    c->Tag = -1;
    if (!grow_records(&pgraphs_Extra, &pgraphs_Extra_capacity, number, "Fail Dyn pgraphs_Extra"))
      return;
    sGraph_Extra& r = pgraphs_Extra[number - 1];
    r.callback = callback;
    r.event.panel = panel;
    r.event.row = row;
    r.event.index = index;
    // Set last, once the record is filled in.
    c->Tag = number - 1;
  });
}

TNumLab* make_numeric_label(TComponent* owner) {
  return make_named<TNumLab>(owner, "NumLab", &numlab_counter,
                             [](TNumLab* c) { c->ShowHint = true; });
}

TTrackBar* make_track_bar(TComponent* owner) {
  return make_named<TTrackBar>(owner, "TrackBar", &trackbar_counter,
                               [](TTrackBar* c) { c->ShowHint = true; });
}

TPaintBox* make_paint_box(TComponent* owner, Graph_FN callback, int index) {
  return make_named<TPaintBox>(owner, "PaintBox", &paint_box_counter, [&](TPaintBox* c) {
    int number = paint_box_counter;
    // As for charts, -1 stands for no record; paint_box_event turns it away by its index check.
    c->Tag = -1;
    if (grow_records(&pPaintBoxs_Extra, &pPaintBoxs_Extra_capacity, number,
                     "Fail Dyn pPaintBoxs_Extra")) {
      sGraph_Extra& r = pPaintBoxs_Extra[number - 1];
      r.callback = callback;
      // Only the index is stored; panel and row keep the zeros given when the array grew.
      r.event.index = index;
      c->Tag = number - 1;
    }
    c->OnPaint = [](TObject* s) {
      if (front) front->PaintBoxPaint(s);
    };
  });
}

TAdvStringGrid* make_adv_string_grid(TComponent* owner) {
  return make_named<TAdvStringGrid>(owner, "AdvStringGrid", &advgrid_counter,
                                    [](TAdvStringGrid* c) { c->ShowHint = true; });
}

TSplitter* make_splitter(TComponent* owner) {
  return make_named<TSplitter>(owner, "Splitter", &splitter_counter, no_settings);
}

TStringGrid* make_string_grid(TComponent* owner) {
  return make_named<TStringGrid>(owner, "StringGrid", &grid_counter,
                                 [](TStringGrid* c) { c->ShowHint = true; });
}

TPageControl* make_page_control(TComponent* owner) {
  return make_named<TPageControl>(owner, "PageControl", &pagecontrol_counter,
                                  [](TPageControl* c) {
                                    c->BiDiMode = language_bidi_mode();
                                    c->Font.Size = 10;
                                  });
}

TTabSheet* make_tab_sheet(TComponent* owner) {
  return make_named<TTabSheet>(owner, "TabSheet", &tabsheet_counter, [](TTabSheet* c) {
    c->BiDiMode = language_bidi_mode();
    c->Font.Size = 10;
  });
}

TcxTreeList* make_tree_list(TComponent* owner) {
  return make_named<TcxTreeList>(owner, "cxTreeList", &treelist_counter, no_settings);
}

TdxOrgChart* make_org_chart(TComponent* owner) {
  return make_named<TdxOrgChart>(owner, "dxOrgChart", &orgchart_counter,
                                 [](TdxOrgChart* c) { blue_text_look(c); });
}

TMemo* make_memo(TComponent* owner) {
  return make_named<TMemo>(owner, "Memo", &memo_counter, [](TMemo* c) {
    c->BiDiMode = language_bidi_mode();
    c->ShowHint = true;
  });
}

TCheckBox* make_check_box(TComponent* owner) {
  return make_named<TCheckBox>(owner, "CheckBox", &checkbox_counter, no_settings);
}

TdxFlowChart* make_flow_chart(TComponent* owner) {
  return make_named<TdxFlowChart>(owner, "dxFlowChart", &flowchart_counter,
                                  [](TdxFlowChart* c) { c->ShowHint = true; });
}

TBitBtn* make_bit_button(TComponent* owner) {
  return make_named<TBitBtn>(owner, "BitBtn", &bitbtn_counter, no_settings);
}

TPlannerDatePicker* make_date_picker(TComponent* owner) {
  return make_named<TPlannerDatePicker>(owner, "PlannerDatePicker", &datepicker_counter,
                                        [](TPlannerDatePicker* c) { c->ShowHint = true; });
}

TImage* make_image(TComponent* owner) {
  return make_named<TImage>(owner, "Image", &image_counter, no_settings);
}

TLUCombo* make_lookup_combo(TComponent* owner) {
  return make_named<TLUCombo>(owner, "TLU_combo", &lucombo_counter, [](TLUCombo* c) {
    c->Color = clLime;
    c->BiDiMode = language_bidi_mode();
    c->Style = csDropDown;
  });
}

THTMLStaticText* make_html_static_text(TComponent* owner) {
  return make_named<THTMLStaticText>(owner, "HTMLStaticText", &htmltext_counter,
                                     [](THTMLStaticText* c) { blue_text_look(c); });
}

THTMListBox* make_html_list_box(TComponent* owner) {
  return make_named<THTMListBox>(owner, "HTMLListBox", &htmllist_counter,
                                 [](THTMListBox* c) { blue_text_look(c); });
}

int graph_event(int32_t event, int32_t index, TCanvas* canvas) {
  // Set before the index is checked, so it changes with each call, even one that reaches no
  // callback.
  chart_canvas = canvas;
  // Both limits are needed: after a failed growth the counter has gone up but the capacity has
  // not.
  if (pgraphs_Extra && index >= 0 && index < chart_counter && index < pgraphs_Extra_capacity &&
      pgraphs_Extra[index].callback) {
    sGraph_Extra& r = pgraphs_Extra[index];
    // Event code and mouse position are refreshed for each call, while panel, row and index stay
    // as make_chart stored them. The callback gets the record's own event, not a copy, and its
    // result is dropped.
    r.event.event = event;
    r.event.mouse_x = chart_mouse_position.X;
    r.event.mouse_y = chart_mouse_position.Y;
    r.callback(&r.event);
  }
  return 0;
}

int paint_box_event(int32_t index) {
  trace_label("Paint");
  // The same checks as in graph_event, but the stored event is passed as it is, with no event code
  // or mouse position written first.
  if (pPaintBoxs_Extra && index >= 0 && index < paint_box_counter &&
      index < pPaintBoxs_Extra_capacity && pPaintBoxs_Extra[index].callback)
    pPaintBoxs_Extra[index].callback(&pPaintBoxs_Extra[index].event);
  return 0;
}

void set_button_colour(TAdvGlowButton* button, TColor colour) {
  if (!button) return;
  TGlowButtonAppearance& a = button->Appearance;
  // Looping over member addresses sets the fields in place. The pressed look gets its gradients
  // here, but its colours are not in the list below.
  for (TGlowGradientDirection* g :
       {&a.Gradient, &a.GradientChecked, &a.GradientDown, &a.GradientHot, &a.GradientMirror,
        &a.GradientMirrorChecked, &a.GradientMirrorDown, &a.GradientMirrorHot})
    *g = ggVertical;
  for (TColor* c : {&a.ColorTo, &a.ColorMirrorTo, &a.ColorMirror, &a.ColorCheckedTo,
                    &a.ColorMirrorCheckedTo, &a.ColorHotTo, &a.ColorMirrorHotTo})
    *c = colour;
  button->Repaint();
}

void set_control_text(TControl* control, const char* text) {
  if (!control) return;
  // A null text clears the control's text.
  String wide(text ? text : "");
  if (auto* e = dynamic_cast<TEdit*>(control))
    e->Text = wide;
  else if (auto* cb = dynamic_cast<TComboBox*>(control))
    cb->SetText(wide);
  else
    control->Caption = wide;
}
