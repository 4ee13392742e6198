// The panel builder: lays a screen's panels out in its page, gives each its
// title line, head and row area, lays the rows' controls out and makes them
// by their kind. Run with pass flags: create, look, place.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/screens/panel_arrangement.h"
#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/message_boxes.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"
#include "shared/lang_text.h"

namespace {

// Puts the request into the elements that space_optimse_by_expansion reads; position and size
// start at zero and are worked out there.
sMatrix layout_cell(double width, double height, int flags) {
  sMatrix c{};
  c.elements[0][0] = width;
  c.elements[1][0] = height;
  c.layout_flags = flags;
  return c;
}

int trunc_int(double v) { return static_cast<int>(v); }

// Caption and hint from the row's captions, looked up in group "BUTTON".
bool button_text(const sRow_Def& row, int i, String* caption, String* hint) {
  // Without captions both strings stay untouched, and the callers then leave the control's own
  // text alone.
  if (!row.captions) return false;
  sLangText t = toto("BUTTON", row.captions[i].text);
  *caption = String(t.text ? t.text : "");
  *hint = String(t.hint ? t.hint : "");
  return true;
}

// Gives null when the control is of another class. The callers use the result directly and rely on
// create_control having made the control from the same row kind.
template <class T>
T* as(TControl* c) {
  return dynamic_cast<T*>(c);
}

// Makes control i of a row by the row's kind, with its settings on creation.
TControl* create_control(const sRow_Def& row, int k, int q, int i) {
  TControl* c = nullptr;
  switch (row.kind) {
    case CTL_LABEL: {
      auto* l = make_label(front);
      l->AutoSize = false;
      c = l;
      break;
    }
    case CTL_DATE_PICKER: c = make_date_picker(front); break;
    case CTL_BIT_BUTTON: c = make_bit_button(front); break;
    case CTL_HTML_TEXT: c = make_html_static_text(front); break;
    case CTL_HTML_LIST: c = make_html_list_box(front); break;
    case CTL_EDIT: c = make_edit(front); break;
    case CTL_COMBO: {
      auto* cb = make_combo(front);
      cb->SetText("***");
      c = cb;
      break;
    }
    case CTL_GLOW_BUTTON: c = make_glow_button(front); break;
    case CTL_CHART:
      // The row's callback is cast without a check, so a chart or paint box row must hold a
      // Graph_FN there.
      c = make_chart(front, reinterpret_cast<Graph_FN>(row.callback), k, q, i);
      break;
    case CTL_ADV_GRID: c = make_adv_string_grid(front); break;
    case CTL_GRID: c = make_string_grid(front); break;
    case CTL_PANEL: c = make_panel(front); break;
    case CTL_SPLITTER: c = make_splitter(front); break;
    case CTL_METER: c = make_meter(front); break;
    case CTL_PICTURE: c = make_picture(front); break;
    case CTL_NUM_LABEL: c = make_numeric_label(front); break;
    case CTL_CHECK_BOX: c = make_check_box(front); break;
    case CTL_TRACK_BAR: c = make_track_bar(front); break;
    case CTL_PAINT_BOX: c = make_paint_box(front, reinterpret_cast<Graph_FN>(row.callback), i); break;
    case CTL_PAGE_CONTROL: {
      auto* pc = make_page_control(front);
      // The slot number comes from the row's flags. Tab page panels carry the same number in their
      // own flags, and build_tab_page_panels matches the two.
      int n = page_control_number(row.flags);
      page_controls[n] = pc;
      trace_number("**** New Page", n);
      c = pc;
      break;
    }
    case CTL_SHAPE: c = make_shape(front); break;
    case CTL_TREE_LIST: c = make_tree_list(front); break;
    case CTL_ORG_CHART: c = make_org_chart(front); break;
    case CTL_FLOW_CHART: {
      auto* f = make_flow_chart(front);
      f->Tag = 0;  // registered below, before the parent is set
      // The handler reads the global front when the event comes, not when the control is made, and
      // drops the event if it is null. The other handlers here do the same.
      f->OnSelected = [](TObject* s, TdxFcObject* o) {
        if (front) front->FlowItemSelected(s, o);
      };
      c = f;
      break;
    }
    case CTL_MEMO: c = make_memo(front); break;
    case CTL_IMAGE: c = make_image(front); break;
    default: return nullptr;
  }
  return c;
}

// These kinds carry in Tag the result of register_control_tag, which is given the screen, panel,
// row, index and page number, where other kinds carry a plain number or none.
bool registered_kind(int kind) {
  return kind == CTL_ADV_GRID || kind == CTL_PAGE_CONTROL || kind == CTL_FLOW_CHART;
}

// The settings of every pass, for an existing control.
void every_pass(const sRow_Def& row, TControl* c, intptr_t registration) {
  switch (row.kind) {
    case CTL_DATE_PICKER:
      c->Color = clCream;
      c->Font.Color = clBlack;
      break;
    case CTL_PANEL:
      c->Caption = "VVVVVVV";
      c->Color = clLime;
      as<TPanel>(c)->Alignment = taCenter;
      break;
    case CTL_SPLITTER:
      c->Align = alTop;
      c->Visible = true;
      break;
    case CTL_METER: as<TMeter>(c)->UnitLabel = ""; break;
    case CTL_PAGE_CONTROL: {
      c->Tag = registration;
      as<TPageControl>(c)->OnChange = [](TObject* s) {
        if (front) front->AtabsChange(s);
      };
      break;
    }
    default: break;
  }
}

// The look of a kind; always ends with the control visible.
void apply_look(const sRow_Def& row, TControl* c, int k, int q, int i, const sMatrix& cell) {
  int H = c->Height, W = c->Width;
  String caption, hint;
  switch (row.kind) {
    case CTL_LABEL: {
      auto* l = as<TLabel>(c);
      l->Caption = "";
      l->Color = clBlue;
      l->Alignment = taCenter;
      l->WordWrap = true;
      // Three quarters of the height, capped at 14: a height of 16 gives 12, while 24 would give
      // 18 and so becomes 14.
      l->Font.Size = 3 * H / 4 < 15 ? 3 * H / 4 : 14;
      l->Font.Color = clWhite;
      break;
    }
    case CTL_BIT_BUTTON:
      if (button_text(row, i, &caption, &hint)) {
        c->Caption = caption;
        c->Hint = hint;
      }
      c->ShowHint = true;
      // The smaller of the two limits keeps the text within both width and height: 140 by 30 gives
      // min(20, 18) = 18.
      c->Font.Size = std::min(W / 7, 3 * H / 5);
      // Panel, row and index are packed as decimal digits: panel 2, row 3, index 4 gives 30304.
      // They can be told apart as long as row and index stay below 100.
      c->Tag = ((k + 1) * 100 + q) * 100 + i;
      c->Enabled = true;
      break;
    case CTL_HTML_TEXT:
    case CTL_ORG_CHART:
    case CTL_FLOW_CHART:
      c->Color = clBlue;
      c->Font.Size = 8;
      break;
    case CTL_HTML_LIST:
      c->Color = clBlue;
      as<THTMListBox>(c)->Multiline = true;
      c->Font.Size = 10;
      break;
    case CTL_COMBO: {
      auto* cb = as<TComboBox>(c);
      cb->Color = clLime;
      cb->Style = csDropDown;
      cb->Tag = standard_tag(k, q, i);
      cb->OnChange = [](TObject* s) {
        if (front) front->combo_change(s);
      };
      break;
    }
    case CTL_GLOW_BUTTON: {
      auto* b = as<TAdvGlowButton>(c);
      if (button_text(row, i, &caption, &hint)) {
        set_control_text(b, caption.utf8().c_str());
        b->Hint = hint;
      }
      b->ShowHint = true;
      set_button_colour(b, clBlue);
      b->Font.Size = std::min(W / 10, 4 * H / 5);
      b->Font.Color = clWhite;
      // The buttons of a row share one group number, such as 101 for row 1 of panel 0, and Tag
      // tells them apart within it. Adding 1 to the panel index keeps the number above zero.
      b->GroupIndex = (k + 1) * 100 + q;
      b->Tag = i;
      b->OnClick = [](TObject* s) {
        if (front) front->but_x_Click(s);
      };
      b->Enabled = true;
      break;
    }
    case CTL_CHART: {
      auto* ch = as<TRChart>(c);
      ch->LRim = 35;
      ch->RRim = 35;
      ch->WindCol = 0;
      ch->Font.Color = clSilver;
      ch->ChartCol = clAqua;
      break;
    }
    case CTL_ADV_GRID: {
      auto* g = as<TAdvStringGrid>(c);
      g->ShowSelection = false;
      g->OnGetCellColor = [](TObject* s, int r, int col, int st, TBrush* b, TFont* f) {
        if (front) front->GenGridGetCellColor(s, r, col, st, b, f);
      };
      g->OnClickCell = [](TObject* s, int r, int col) {
        if (front) front->GenGridClickCell(s, r, col);
      };
      g->OnCellsChanged = [](TObject* s, TRect r) {
        if (front) front->GenGridCellsChanged(s, r);
      };
      break;
    }
    case CTL_PANEL: c->Font.Size = 10; break;
    case CTL_METER: {
      auto* m = as<TMeter>(c);
      m->ColorBakG = 0;
      m->ColorCover = clTeal;
      m->Font.Color = clGray;
      m->Font.Size = 10;
      m->FontCaption.Color = clYellow;
      m->DecPlaces = 0;
      m->Needle.ColorFill = clYellow;
      m->Needle.ColorLine = clYellow;
      m->SizeAnchor = std::min(W, H) / 8;
      m->SRim = m->TRim = m->BRim = 0;
      m->MeterLayout = mlCirc120;
      m->ScaleBkVis = true;
      m->ColorBakgNorm = clGreen;
      m->ColorBakgLow = clBlue;
      m->ColorBakgHigh = clRed;
      break;
    }
    case CTL_PICTURE: {
      auto* p = as<TAdvPicture>(c);
      p->StretchMode = smShrink;
      p->PicturePosition = bpCenter;
      break;
    }
    case CTL_NUM_LABEL: {
      auto* n = as<TNumLab>(c);
      bool rtl = language_bidi_mode() == bdRightToLeft;
      n->LabelWidth = 3 * W / 10;
      n->LeftSpace = rtl ? 3 * W / 10 : 4 * W / 10;
      n->LeftTextAlignment = n->RightTextAlignment = rtl ? taRightJustify : taLeftJustify;
      n->ColorOutBakG = clBlue;
      n->ColorOutText = clWhite;
      // The width sets the size, but it is held to half the height or 12, whichever is larger, and
      // never drops below 7: 300 by 40 gives 15, and 100 by 40 gives 7.
      n->Font.Size = std::max(7, std::min(W / 20, std::max(H / 2, 12)));
      break;
    }
    case CTL_CHECK_BOX: {
      // Uses the size from the arrangement instead of the control's own, so a box cut at its
      // parent's edge keeps the font of its full cell.
      int w = trunc_int(cell.elements[0][2]), h = trunc_int(cell.elements[1][2]);
      if (button_text(row, i, &caption, &hint)) {
        c->Caption = caption;
        c->Hint = hint;
      }
      c->ShowHint = true;
      c->Color = clLime;
      c->Font.Size = std::min(w / 12, 2 * h / 3);
      c->Tag = standard_tag(k, q, i);
      c->OnClick = [](TObject* s) {
        if (front) front->but_ck(s);
      };
      break;
    }
    case CTL_PAGE_CONTROL: {
      auto* pc = as<TPageControl>(c);
      pc->TabHeight = 30;
      pc->MultiLine = true;
      if (row.flags & ROW_PAGES_FILL) pc->Align = alClient;
      break;
    }
    case CTL_SHAPE: {
      auto* s = as<TShape>(c);
      s->Brush.Color = clBlue;
      s->Shape = stCircle;
      break;
    }
    case CTL_TREE_LIST: {
      auto* t = as<TcxTreeList>(c);
      t->Font.Size = 12;
      t->Tag = 0;
      t->OnSelectionChanged = [](TObject* s) {
        if (front) front->cxTreeListSelectionChanged(s);
      };
      break;
    }
    case CTL_IMAGE: c->Tag = standard_tag(k, q, i); break;
    default: break;
  }
  c->Visible = true;
}

// One dimension of a control's place cut to its parent's span [0, room);
// a place wholly outside it moves in at the nearer edge.
void fit_span(int* at, int* size, int room) {
  // In a room of 100, a place at -5 with size 50 becomes 0 with size 45. One at 120 with size 30
  // has no overlap, so it keeps its size and moves to 70.
  const int from = std::max(*at, 0), to = std::min(*at + *size, room);
  if (from < to) {
    *at = from;
    *size = to - from;
    return;
  }
  *size = std::clamp(*size, 0, std::max(room, 0));
  *at = std::clamp(*at, 0, std::max(0, room - *size));
}

}  // namespace

// Lays the panels out over the page, builds each through place_panel, and then fills the tab
// pages. The sheet must exist already, since its width and height are the area to divide; without
// it nothing is done.
int build_screen(int flags, sScreen* screen) {
  if (!screen || !screen->tab_sheet) return 0;
  TTabSheet* page = screen->tab_sheet;
  sMatrix area = layout_cell(page->Width, page->Height, 0);
  std::vector<sMatrix> cells;
  std::vector<int> which;
  for (int k = 0; k < screen->panel_count; ++k) {
    sScreen_Panel& p = screen->panels[k];
    // Tab page panels live on a sheet of a page control and take no room here. That makes cell and
    // panel numbers differ, so the panel index of each cell is kept in which: with panel 1 left
    // out, cell 1 belongs to panel 2.
    if (p.flags & PANEL_TAB_PAGE) continue;
    cells.push_back(p.definition ? layout_cell(p.definition->width_percent,
                                               p.definition->height_percent, p.flags)
                                 : layout_cell(0, 0, p.flags));
    which.push_back(k);
  }
  // The screen's height_percent serves as the margin, in percent of the page height: 1 on a page
  // 600 high gives 6 pixels.
  space_optimse_by_expansion(&area, 2, cells.data(), static_cast<int>(cells.size()),
                             trunc_int(page->Height * screen->height_percent * 0.01));
  trace_number("OP ", 1);
  for (size_t j = 0; j < cells.size(); ++j) {
    const sMatrix& c = cells[j];
    place_panel(flags, screen, which[j], screen->panels[which[j]].definition,
                trunc_int(c.elements[0][1]), trunc_int(c.elements[1][1]),
                trunc_int(c.elements[0][2]), trunc_int(c.elements[1][2]));
  }
  // Must follow the loop above, because the page controls that take these sheets are made as row
  // controls of the panels placed there.
  build_tab_page_panels(flags, screen, 0, screen->panel_count);
  if (flags & BUILD_CREATE) {
    for (TPageControl* pc : page_controls) {
      if (!pc) continue;
      pc->Font.Size = 10;
      // With several pages, page 1 is chosen first, so that choosing page 0 is a change of page
      // even if it was already the active one.
      if (pc->PageCount() > 1) pc->ActivePageIndex = 1;
      if (pc->PageCount() > 0) pc->ActivePageIndex = 0;
    }
  }
  return 0;
}

// The panel is made once, in a create pass, and used again by later ones; bounds and colour are
// set each time. Without a panel the result is -1 and its interior is not built.
int place_panel(int flags, sScreen* screen, int k, sPanel_Def* definition, int left, int top,
                int width, int height) {
  sScreen_Panel& p = screen->panels[k];
  TColor colour = definition && definition->title[0] ? clBlue : clGray;
  if ((flags & BUILD_CREATE) && !p.panel) {
    p.panel = make_panel(front);
    if (p.panel) p.panel->Parent = screen->tab_sheet;
  }
  if (!p.panel) return -1;
  p.panel->SetBounds(left, top, width, height);
  p.panel->Color = colour;
  p.panel->Visible = true;
  return build_panel_interior(flags, screen, k);
}

// A create pass sets up the nested areas from the outside in: title and content in the panel, then
// selector area and row area in the content. Other passes go straight to the rows and need the row
// area to be there already, since arrange_rows does nothing without one.
int build_panel_interior(int flags, sScreen* screen, int k) {
  sScreen_Panel& p = screen->panels[k];
  if (!p.panel) return -1;
  sPanel_Def* def = p.definition;
  if (!def) return 0;
  int h = p.panel->Height, W = p.panel->Width;
  // Each selector takes 40 pixels, so 3 selectors give 120, and the loop below gets the count back
  // as sh / 40. The clamp keeps that loop inside the selector arrays.
  int sh = 40 * std::min(std::max(def->selector_count, 0), PANEL_MAX_SELECTORS);
  if (flags & BUILD_CREATE) {
    int th = 0;
    if (def->title[0]) {
      // A tenth of the panel's height, held between 10 and 35: a height of 200 gives 20 and a font
      // size of 13, and 600 gives 35.
      th = std::min(std::max(h / 10, 10), 35);
      if (!p.title_label) {
        p.title_label = make_label(front);
        p.title_label->Parent = p.panel;
      }
      TLabel* t = p.title_label;
      t->Width = 100;
      t->Height = th;
      t->Align = alTop;
      t->Visible = true;
      t->Color = clBlue;
      t->Alignment = taCenter;
      t->WordWrap = true;
      t->Font.Size = th * 2 / 3;
      t->Font.Color = clWhite;
      t->ParentColor = false;
      t->Caption = def->title;
    }
    if (!p.content) {
      p.content = make_panel(front);
      p.content->Parent = p.panel;
    }
    p.content->SetBounds(2, th + 2, W - 4, h - th - 4);
    p.content->Align = alClient;
    p.content->Visible = true;
    if (sh > 0) {
      if (!p.selector_area) {
        p.selector_area = make_panel(front);
        p.selector_area->Parent = p.content;
      }
      p.selector_area->Width = 100;
      p.selector_area->Height = sh;
      p.selector_area->Align = alTop;
      p.selector_area->Visible = true;
      // Read back after aligning, since docking to the top can replace the width of 100 set above.
      int A = p.selector_area->Width;
      for (int s = 0; s < sh / 40; ++s) {
        if (!p.selector_combos[s]) {
          p.selector_combos[s] = make_lookup_combo(front);
          p.selector_combos[s]->Parent = p.selector_area;
        }
        TLUCombo* cb = p.selector_combos[s];
        cb->SetText("***");
        cb->SetBounds(trunc_int(A * 0.01), 40 * s, trunc_int(A * 0.98), 35);
        cb->Font.Size = 16;
        cb->Tag = k;
        cb->OnChange = [](TObject* sender) {
          if (front) front->LUC_combo_PartChange(sender);
        };
        cb->Visible = true;
        if (!p.selector_states[s]) {
          p.selector_states[s] = make_panel(front);
          p.selector_states[s]->Parent = p.selector_area;
        }
        // Lies on exactly the same bounds as its combo and starts hidden, so only one of the two
        // should be visible at a time.
        TPanel* st = p.selector_states[s];
        st->SetBounds(trunc_int(A * 0.01), 40 * s, trunc_int(A * 0.98), 35);
        st->Tag = k;
        st->Font.Size = 16;
        st->Alignment = taCenter;
        st->Color = clLime;
        st->BevelOuter = bvRaised;
        st->BevelInner = bvLowered;
        st->Visible = false;
      }
      if (def->has_status_light) {
        if (!p.status_shape) {
          p.status_shape = make_shape(front);
          p.status_shape->Parent = p.selector_area;
        }
        // Takes the right tenth of the area and ends 2 pixels above its bottom: with one selector
        // it starts at 20 and is 18 high.
        p.status_shape->SetBounds(trunc_int(A * 0.9), 20, trunc_int(A * 0.1),
                                  p.selector_area->Height - 22);
        p.status_shape->Visible = true;
        p.status_shape->Shape = stCircle;
      }
    }
    if (p.content) {
      if (!p.row_area) {
        p.row_area = make_panel(front);
        p.row_area->Parent = p.content;
      }
      p.row_area->Width = p.content->Width;
      p.row_area->Height = p.content->Height - sh;
      p.row_area->Align = alClient;
      p.row_area->Visible = true;
      p.row_area->Repaint();
      // With selectors the row area starts hidden, and each further create pass hides it again.
      if (def->selector_count > 0) p.row_area->Visible = false;
    }
  }
  // One row flagged as a group is enough to switch the whole panel to group layout; otherwise all
  // its rows share the row area.
  int groups = 0;
  for (int q = 0; q < def->row_count && def->rows; ++q)
    if (def->rows[q].flags & (ROW_GROUP_VERTICAL | ROW_GROUP_HORIZONTAL)) ++groups;
  if (groups > 0)
    arrange_group_rows(flags, screen, groups, p.row_area, k);
  else
    arrange_rows(flags, screen, p.row_area, k, 0, std::min(def->row_count, PANEL_MAX_ROWS));
  return 0;
}

// Each flagged row becomes a panel of its own, and the rows after it, up to the next flagged one,
// are laid out inside it. The percentages are taken relative to their sum, so they need not add up
// to 100.
int arrange_group_rows(int flags, sScreen* screen, int g, TWinControl* area, int k) {
  if (!area) return 0;
  sScreen_Panel& p = screen->panels[k];
  sPanel_Def* def = p.definition;
  const int rows = std::min(def->row_count, PANEL_MAX_ROWS);
  int sv = 0, sh = 0, n = 0;
  for (int q = 0; q < rows; ++q) {
    const sRow_Def& r = def->rows[q];
    if (r.flags & ROW_GROUP_VERTICAL) sv += trunc_int(r.height_percent);
    if (r.flags & ROW_GROUP_HORIZONTAL) sh += trunc_int(r.width_percent);
    if (r.flags & (ROW_GROUP_VERTICAL | ROW_GROUP_HORIZONTAL)) ++n;
  }
  if (sv == 0 && sh == 0) return 0;
  double scale = 1;
  // Leaves 4 pixels for each group: a height of 408 with groups of 30 and 50 gives 400 / 80 = 5,
  // so heights of 150 and 250. If horizontal groups occur as well, the width's scale replaces this
  // one.
  if (sv > 0) scale = (area->Height - 4.0 * n) / sv;
  if (sh > 0) scale = static_cast<double>(area->Width) / sh;
  int x = 0, j = 0;
  for (int q = 0; q < rows; ++q) {
    sRow_Def& r = def->rows[q];
    bool vertical = r.flags & ROW_GROUP_VERTICAL;
    if (!(r.flags & (ROW_GROUP_VERTICAL | ROW_GROUP_HORIZONTAL))) continue;
    // A group with either percentage at zero is passed over together with its rows, because the
    // loop also skips the unflagged rows that follow it.
    if (r.height_percent == 0 || r.width_percent == 0) continue;
    if ((flags & BUILD_CREATE) && !p.group_panels[q]) {
      TPanel* gp = make_panel(front);
      gp->Parent = area;
      // The Tag is the address of the row's definition, so the definition must live as long as the
      // panel.
      gp->Tag = reinterpret_cast<intptr_t>(&r);
      if (!vertical) {
        trace_label("!!! HORIZ Alignment");
        gp->BevelOuter = bvRaised;
      }
      p.group_panels[q] = gp;
    }
    if (TPanel* gp = p.group_panels[q]) {
      gp->Color = clGreen;
      gp->Left = x;
      if (vertical) {
        gp->Width = area->Width;
        gp->Height = trunc_int(r.height_percent * scale);
        // The last group takes whatever the others leave, including the pixels lost by truncating
        // their heights.
        gp->Align = j + 1 < g ? alTop : alClient;
      } else {
        trace_label("!$$$$ HORIZ Alignment");
        gp->Height = area->Height;
        gp->Width = trunc_int(r.width_percent * scale);
        // Right to left the groups stand side by side from the right edge.
        if (language_bidi_mode() == bdRightToLeft) gp->Left = area->Width - x - gp->Width;
        x += gp->Width;
      }
      // Written back into the row's definition, so screens that share a definition would also
      // share this value.
      r.group_height = gp->Height;
      gp->Font.Size = 10;
      gp->Visible = true;
    }
    ++j;
    int m = 0;
    // Counts the rows that belong to this group; the flagged row itself makes no controls here, so
    // the first one passed on is q + 1.
    while (q + 1 + m < rows &&
           !(def->rows[q + 1 + m].flags & (ROW_GROUP_VERTICAL | ROW_GROUP_HORIZONTAL)))
      ++m;
    if (m > 0) arrange_rows(flags, screen, p.group_panels[q], k, q + 1, m);
  }
  return 0;
}

// Lays out m rows from first on as one flow of cells, then hands each row its own cells. The
// comparison with BUILD_PANELS_ONLY is for equality, so that value combined with further flags
// does not stop here.
int arrange_rows(int flags, sScreen* screen, TWinControl* area, int k, int first, int m) {
  if (flags == BUILD_PANELS_ONLY || !area) return 0;
  sPanel_Def* def = screen->panels[k].definition;
  sMatrix area_cell = layout_cell(area->Width, area->Height, 0);
  std::vector<sMatrix> cells;
  for (int q = first; q < first + m; ++q) {
    const sRow_Def& r = def->rows[q];
    if (r.flags & ROW_SPLIT) {
      // A split row enters the arrangement as a single cell. The mask takes out the 80, 90 and 95
      // percent insets, which are applied to each part further down; left in, they would shrink
      // the cell twice.
      cells.push_back(layout_cell(r.width_percent, r.height_percent, r.flags & 0xF8FFF));
      continue;
    }
    // Only the first control of a row may start a new layout row. The mask clears LAY_NEW_ROW for
    // the others, which would otherwise each begin a row of their own.
    for (int i = 0; i < r.count; ++i)
      cells.push_back(layout_cell(r.width_percent, r.height_percent,
                                  i == 0 ? r.flags : r.flags & 0xFFFFFD));
  }
  // The margin is a hundredth of the shorter side: 4 pixels for an area of 800 by 400.
  space_optimse_by_expansion(&area_cell, 2, cells.data(), static_cast<int>(cells.size()),
                             std::min(area->Width, area->Height) / 100);
  // Walks the cells in the order they were pushed, so both loops must agree: one cell for a split
  // row, count cells for any other.
  size_t at = 0;
  std::vector<sMatrix> row_cells;
  for (int q = first; q < first + m; ++q) {
    const sRow_Def& r = def->rows[q];
    row_cells.clear();
    if (r.flags & ROW_SPLIT) {
      const sMatrix& cell = cells[at++];
      for (int s = 0; s < r.count; ++s) {
        sMatrix copy = cell;
        // The parts are stacked in equal heights: a cell 90 high with 3 controls gives 30 each, at
        // offsets 0, 30 and 60.
        copy.elements[1][2] = cell.elements[1][2] / r.count;
        copy.elements[1][1] = cell.elements[1][1] + s * copy.elements[1][2];
        // The margin is 0 because the whole cell was already inset by it; what remains is the
        // ratio held back by the mask above.
        resize_just_one(&copy, 2, 0, r.flags);
        row_cells.push_back(copy);
      }
    } else {
      for (int i = 0; i < r.count; ++i) row_cells.push_back(cells[at++]);
    }
    build_row_controls(flags, screen, area, k, q, row_cells.data());
  }
  return 0;
}

// Makes, registers and places the controls of one row, each step depending on the flags. Expects
// one cell in cells for each of the row's controls; a row without controls gives -1.
int build_row_controls(int flags, sScreen* screen, TWinControl* parent, int k, int q,
                       sMatrix* cells) {
  sScreen_Panel& p = screen->panels[k];
  const sRow_Def& row = p.definition->rows[q];
  if (row.count <= 0) return -1;
  if ((row.kind == CTL_BIT_BUTTON || row.kind == CTL_GLOW_BUTTON) && !parent) return 0;
  if (!p.row_controls[q]) {
    // The loop below takes a null entry for a control not made yet, so the new list has to start
    // out zeroed.
    void* list = nullptr;
    if (check_jelly("Screen Objects", &list, row.count, sizeof(TControl*)) != 0 || !list)
      fatal_box("Memory Allocation", "Screen Objects");
    p.row_controls[q] = static_cast<TControl**>(list);
  }
  for (int i = 0; i < row.count; ++i) {
    // A reference into the stored list, so that a control made here is found again by later
    // passes.
    TControl*& c = p.row_controls[q][i];
    const bool registered = registered_kind(row.kind);
    if ((flags & BUILD_CREATE) && !c) {
      c = create_control(row, k, q, i);
      if (!c) return 0;  // kinds without a maker
      if (row.kind == CTL_FLOW_CHART)
        c->Tag = register_control_tag({screen, k, q, i, page_control_number(row.flags)});
      c->Parent = parent;
    }
    if (!c) continue;
    intptr_t registration = 0;
    // A flow chart got its registration when it was made and is left out. A page control registers
    // in each pass, because every_pass writes its Tag each time; a registered grid does so only in
    // a create pass.
    if (registered && row.kind != CTL_FLOW_CHART &&
        (row.kind == CTL_PAGE_CONTROL || (flags & BUILD_CREATE)))
      registration = register_control_tag({screen, k, q, i, page_control_number(row.flags)});
    if (row.kind == CTL_ADV_GRID && (flags & BUILD_CREATE)) c->Tag = registration;
    if (row.kind == CTL_PAGE_CONTROL) page_controls[page_control_number(row.flags)] =
        static_cast<TPageControl*>(c);
    every_pass(row, c, registration);
    // Track bars get their look before they are placed, the other kinds after it, since their
    // fonts are worked out from the placed size.
    if (row.kind == CTL_TRACK_BAR && (flags & BUILD_LOOK)) apply_look(row, c, k, q, i, cells[i]);
    if (flags & BUILD_PLACE) {
      int x = trunc_int(cells[i].elements[0][1]), y = trunc_int(cells[i].elements[1][1]);
      int w = trunc_int(cells[i].elements[0][2]), h = trunc_int(cells[i].elements[1][2]);
      // The arrangement may reach past its area (by a few pixels of
      // expansion, or by whole cells when nothing fits): a control keeps its
      // place and is cut to its parent's edges, so that it covers none of
      // its neighbours; only one that would lie wholly outside is moved in.
      if (parent) {
        fit_span(&x, &w, parent->Width);
        fit_span(&y, &h, parent->Height);
      }
      c->SetBounds(x, y, w, h);
    }
    if ((flags & BUILD_LOOK) && row.kind != CTL_TRACK_BAR) apply_look(row, c, k, q, i, cells[i]);
  }
  return 0;
}

// Goes through the page control slots twice each: the first pass makes the sheets and their
// panels, the second builds the interiors. A page control made inside one of these interiors gets
// its pages in the same walk only if its slot number is higher than the current one.
int build_tab_page_panels(int flags, sScreen* screen, int first, int m) {
  for (int n = 0; n < PAGE_CONTROL_SLOTS; ++n) {
    if (!page_controls[n]) continue;
    for (int pass = 1; pass <= 2; ++pass) {
      for (int k = first; k < first + m && k < screen->panel_count; ++k) {
        sScreen_Panel& p = screen->panels[k];
        if (!(p.flags & PANEL_TAB_PAGE) || page_control_number(p.flags) != n) continue;
        if (pass == 1) {
          // Sheets are made only when creating; other passes work on the panels that are already
          // there.
          if (!(flags & BUILD_CREATE)) continue;
          TTabSheet* sheet = make_tab_sheet(front);
          if (!sheet) {
            trace_number("XXXTAB ", k);
            return -1;
          }
          char caption[80] = "";
          if (p.definition) str_set(caption, p.definition->title, sizeof caption);
          sheet->Caption = caption;
          sheet->PageControl = page_controls[n];
          sheet->Align = alClient;
          sheet->Visible = true;
          if (!p.panel) {
            p.panel = make_panel(front);
            if (p.panel) p.panel->Parent = sheet;
          }
          if (!p.panel) return -1;
          p.panel->Align = alClient;
          p.panel->Visible = true;
        } else if (p.panel) {
          TWinControl* parent = p.panel->Parent;
          if (parent) {
            // The panel takes the sheet's size before its interior is built, because
            // build_panel_interior works out its title and content sizes from the panel's height
            // and width.
            p.panel->Height = parent->Height;
            p.panel->Width = parent->Width;
          }
          build_panel_interior(flags, screen, k);
        }
      }
    }
  }
  return 0;
}
