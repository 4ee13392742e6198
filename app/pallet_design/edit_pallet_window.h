// The Edit Pallet window: one layout of a pattern item edited as a grid of
// places beside its drawing, with the layout generator's option panel, the
// moves of the places set on the pallet, and the save of every changed
// layout through the object tab's table pages.
#pragma once

#include "app/pallet_design/layer_places.h"
#include "platform/vcl/screen_controls.h"
#include "platform/vcl/vcl.h"
#include "shared/store_item.h"

constexpr int EDIT_PAL_LAYOUTS = 500;
// Columns of the place grid.
constexpr int EDIT_PAL_COLUMNS = 14;
constexpr int EDIT_PAL_COL_CON_PNT = 7;
// Editor types of edit_pal_cell_editor.
constexpr int EDIT_PAL_PLAIN_EDITOR = 0;
constexpr int EDIT_PAL_DROP_DOWN = 2;
// The grid option of whole-row selection (goRowSelect).
constexpr int GRID_ROW_SELECT_BIT = 12;

class Tform_dpal : public TForm {
 public:
  explicit Tform_dpal(TComponent* AOwner);
  TLabel* Label1;
  TNumLab* Boxs_in_Layer;
  TPanel* pan_make;
  TAdvStringGrid* mops_grid;
  TCheckBox *cb_weave_x, *cb_weave_y, *cb_plus_x, *cb_plus_y, *cb_mirror, *cb_dual_pick,
      *cb_rotate_180, *cb_no_weave;
  TButton* but_p_make;
  TButton* Butt_Suggest;
  TRChart* rchart1;
  TAdvStringGrid* log_grid;
  TBitBtn *BitBtn4, *BitBtn1, *BitBtn2;  // "Apply", OK, Cancel
  TButton *Centralise, *Move_X, *Move_Y;
  TPopupMenu* PopupMenu1;
  TMenuItem *RowMode1, *ColMode1, *AddRowToEnd1;

  void log_gridGetEditorType(TObject* Sender, int ACol, int ARow, TEditorType& AEditor);
  void BitBtn1Click(TObject* Sender);
  void BitBtn2Click(TObject* Sender);
  void BitBtn3Click(TObject* Sender);
  void log_gridClickCell(TObject* Sender, int ARow, int ACol);
  void rchart1Click(TObject* Sender);
  void rchart1MouseMoveInChart(TObject* Sender, bool InChart, int Shift, double rMousePosX,
                               double rMousePosY);
  void log_gridCanAddRow(TObject* Sender, bool& CanAdd);
  void log_gridCanInsertRow(TObject* Sender, int ARow, bool& CanInsert);
  void log_gridCanDeleteRow(TObject* Sender, int ARow, bool& CanDelete);
  void RowMode1Click(TObject* Sender);
  void ColMode1Click(TObject* Sender);
  void AddRowToEnd1Click(TObject* Sender);
  void CentraliseClick(TObject* Sender);
  void Move_XClick(TObject* Sender);
  void Move_YClick(TObject* Sender);
  void but_p_makeClick(TObject* Sender);
  void Butt_SuggestClick(TObject* Sender);
};

extern Tform_dpal* form_dpal;

// The window's state.
extern sUser edit_pal_item;
extern int edit_pal_layer;
extern s1P* edit_pal_tables;
extern unsigned char edit_pal_changed[EDIT_PAL_LAYOUTS];
extern sPall_Layer edit_pal_shown;
extern int edit_pal_draw_flags;

// Fills and shows the window for layout a (0-based) of the item: 0, or -1
// when the item has no layouts (the window stays closed).
// Also known as `reload_edit_pal_grid`.
int fill_edit_pal_grid(sUser* item, int a);
// Reads the grid back into the shown layout's table and marks it changed:
// 0, or -1 when a "Connection Point" cell does not parse (a message names
// the row; the table is left as it was).
int read_edit_pal_grid();
// The editor of a grid cell (kind 0), after filling the grid's drop-down
// list for it.
int edit_pal_cell_editor(int column, int row, int kind);
void apply_edit_pal();
void centralise_edit_pal();
void move_edit_pal_places(double dx, double dy);
void ask_move_edit_pal_x();
void ask_move_edit_pal_y();
// OK: every changed layout into the object tab's item, then the tab's save.
void save_edited_pallet();
void show_layer_box_count(sUser* item, sPall_Layer* layer);
// Clears bit (bit % 8 of byte bit / 8) of a set of grid options when bit is
// 0..17; other values leave the set as it is. Returns the set.
unsigned char* clear_mask_bit(unsigned char* mask, int bit);
// The pattern item's "Edit" button: opens the window on the layout page the
// object tab shows.
void edit_pattern_layout(sUser* item);
// Mouse work on the drawing: the place of grid row (1-based) selected and
// drawn lit; the place under the kept mouse position selected.
void select_and_draw_place(int row);
void select_place_at_mouse();

// The layout generator's option panel: preset from the pattern's
// Pall_Optimise item, and its "Generate Layout" button.
void fill_layout_options(sUser* pattern);
void make_pall_layout();
