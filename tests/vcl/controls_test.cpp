// The window layer's components and controls on real Qt widgets.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QElapsedTimer>

#include "tests/vcl/offscreen_app.h"

namespace {

class VclTest : public ::testing::Test {
 protected:
  void SetUp() override { ensure_application(); }
};

// A panel that counts its destruction.
struct CountedPanel : TPanel {
  static inline int destroyed = 0;
  using TPanel::TPanel;
  ~CountedPanel() override { ++destroyed; }
};

// A page control of that size on a form a little larger.
TPageControl* page_control_on(TForm& form, int width, int height) {
  form.SetBounds(0, 0, width + 20, height + 20);
  auto* pc = new TPageControl(&form);
  pc->Parent = &form;
  pc->SetBounds(0, 0, width, height);
  return pc;
}

}  // namespace

TEST_F(VclTest, OwnerFreesWhatItOwnsWhateverTheParent) {
  CountedPanel::destroyed = 0;
  auto* form = new TForm(nullptr);
  auto* outer = new CountedPanel(form);
  outer->Parent = form;
  // Owned by the form but shown inside the outer panel, and created before
  // another panel that it is then moved into: destruction order must not
  // matter to Qt's own parent chain.
  auto* inner = new CountedPanel(form);
  auto* late = new CountedPanel(form);
  late->Parent = form;
  inner->Parent = late;
  auto* label = new TLabel(inner);
  label->Parent = inner;
  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(late->ControlCount(), 1);
  delete form;
  EXPECT_EQ(CountedPanel::destroyed, 3);
}

TEST_F(VclTest, AControlOwnedElsewhereOutlivesItsParent) {
  TForm owner(nullptr);
  auto* shown_in = new TForm(nullptr);
  auto* pages = new TPageControl(shown_in);
  pages->Parent = shown_in;
  auto* edit = new TEdit(&owner);
  edit->Parent = shown_in;
  auto* sheet = new TTabSheet(&owner);
  sheet->PageControl = pages;
  ASSERT_EQ(pages->PageCount(), 1);
  delete shown_in;  // the edit and the sheet belong to the other form
  EXPECT_EQ(edit->Parent.get(), nullptr);
  EXPECT_EQ(sheet->PageControl.get(), nullptr);
  edit->Text = "still here";
  EXPECT_EQ(edit->widget()->parentWidget(), nullptr);
  edit->Parent = &owner;  // and can be shown again elsewhere
  EXPECT_EQ(edit->widget()->parentWidget(), owner.widget());
}

TEST_F(VclTest, PropertiesMirrorOntoTheWidget) {
  TForm form(nullptr);
  form.Caption = "Win_Ongo";
  form.SetBounds(10, 20, 300, 200);
  auto* label = new TLabel(&form);
  label->Parent = &form;
  label->SetBounds(5, 6, 100, 20);
  label->Caption = "Initialising:";
  label->Hint = "help";
  EXPECT_EQ(form.widget()->windowTitle(), "Win_Ongo");
  auto* ql = qobject_cast<QLabel*>(label->widget());
  ASSERT_NE(ql, nullptr);
  EXPECT_EQ(ql->text(), "Initialising:");
  EXPECT_EQ(ql->toolTip(), "help");
  EXPECT_EQ(ql->parentWidget(), form.widget());
  EXPECT_EQ(ql->x(), 5);
  EXPECT_FALSE(form.Visible);
  form.Show();
  EXPECT_TRUE(form.widget()->isVisible());
  EXPECT_TRUE(ql->isVisible());
  label->Visible = false;
  EXPECT_FALSE(ql->isVisible());
  form.widget()->hide();  // hidden by Qt, the property follows
  EXPECT_FALSE(form.Visible);
}

TEST_F(VclTest, AControlMovedToAnotherParentKeepsItsVisibility) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* first = new TPanel(&form);
  auto* second = new TPanel(&form);
  auto* shown = new TLabel(&form);
  auto* hidden = new TLabel(&form);
  for (TControl* c : {static_cast<TControl*>(first), static_cast<TControl*>(second)}) c->Parent = &form;
  shown->Parent = first;
  hidden->Parent = first;
  hidden->Visible = false;
  form.Show();
  ASSERT_TRUE(shown->widget()->isVisible());
  shown->Parent = second;
  hidden->Parent = second;
  EXPECT_TRUE(shown->Visible);
  EXPECT_TRUE(shown->widget()->isVisible());
  EXPECT_FALSE(hidden->Visible);
  EXPECT_FALSE(hidden->widget()->isVisible());
}

TEST_F(VclTest, AlignedChildrenShareTheParentArea) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* top = new TPanel(&form);
  top->Parent = &form;
  top->Height = 40;
  top->Align = alTop;
  auto* left = new TPanel(&form);
  left->Parent = &form;
  left->Width = 100;
  left->Align = alLeft;
  auto* client = new TPanel(&form);
  client->Parent = &form;
  client->Align = alClient;
  form.Show();
  run_until([&] { return client->Width == 300; }, 2000);
  EXPECT_EQ(top->Width, 400);
  EXPECT_EQ(left->Top, 40);
  EXPECT_EQ(left->Height, 260);
  EXPECT_EQ(client->Left, 100);
  EXPECT_EQ(client->Width, 300);
  EXPECT_EQ(client->Height, 260);
  form.Width = 500;  // growing the window re-arranges the children
  run_until([&] { return client->Width == 400; }, 2000);
  EXPECT_EQ(client->widget()->width(), 400);
}

TEST_F(VclTest, ClicksReachOnClickWithTheSender) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->Parent = &form;
  button->SetBounds(10, 10, 80, 30);
  auto* box = new TCheckBox(&form);
  box->Parent = &form;
  box->SetBounds(10, 50, 80, 30);
  auto* tool = new TToolButton(&form);
  tool->Parent = &form;
  tool->SetBounds(10, 90, 40, 30);
  form.Show();
  std::vector<TObject*> senders;
  button->OnClick = [&](TObject* s) { senders.push_back(s); };
  box->OnClick = [&](TObject* s) { senders.push_back(s); };
  tool->OnClick = [&](TObject* s) { senders.push_back(s); };
  QTest::mouseClick(button->widget(), Qt::LeftButton);
  QTest::mouseClick(box->widget(), Qt::LeftButton, {}, QPoint(6, 8));
  QTest::mouseClick(tool->widget(), Qt::LeftButton);
  ASSERT_EQ(senders.size(), 3u);
  EXPECT_EQ(senders[0], button);
  EXPECT_EQ(senders[1], box);
  EXPECT_EQ(senders[2], tool);
  EXPECT_TRUE(box->Checked);
  box->Checked = false;  // set by the program: no click event
  EXPECT_FALSE(qobject_cast<QCheckBox*>(box->widget())->isChecked());
  EXPECT_EQ(senders.size(), 3u);
}

TEST_F(VclTest, EditAndComboFollowTheUser) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->Parent = &form;
  auto* combo = new TComboBox(&form);
  combo->Parent = &form;
  combo->Items->Add("Default");
  combo->Items->Add("Line2");
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  form.Show();
  QTest::keyClicks(edit->widget(), "ab");
  EXPECT_EQ(edit->Text.get().utf8(), "ab");
  EXPECT_EQ(changes, 2);
  combo->ItemIndex = 1;
  EXPECT_EQ(combo->Text().utf8(), "Line2");
}

TEST_F(VclTest, ClosingAFormAsksItsCloseHandler) {
  TForm form(nullptr);
  form.Show();
  form.OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
  form.Close();
  EXPECT_TRUE(form.Visible);
  form.OnClose = nullptr;
  form.Close();
  EXPECT_FALSE(form.Visible);
}

// A window drawn at once as it is shown (the splash) is on the screen and
// painted once when Repaint returns; on the screen, each Repaint paints it.
TEST_F(VclTest, RepaintOfAWindowJustShownPaintsItOnce) {
  TForm form(nullptr);
  int paints = 0;
  form.OnPaint = [&](TObject*) { ++paints; };
  form.Show();
  form.Repaint();
  ASSERT_NE(form.widget()->windowHandle(), nullptr);
  EXPECT_TRUE(form.widget()->windowHandle()->isExposed());
  EXPECT_EQ(paints, 1);
  form.Repaint();
  EXPECT_EQ(paints, 2);
}

TEST_F(VclTest, ShowModalReturnsTheResultOfItsButton) {
  TForm form(nullptr);
  auto* ok = new TButton(&form);
  ok->Parent = &form;
  ok->Caption = "OK";
  ok->ModalResult = mrOk;
  QTimer::singleShot(200, [&] { QTest::mouseClick(ok->widget(), Qt::LeftButton); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_FALSE(form.Visible);
  QTimer::singleShot(200, [&] { form.Close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
}

// A modal dialog stands in front of the windows that stay on top and takes
// the keyboard in its first field; afterwards it is an ordinary window again.
TEST_F(VclTest, ShowModalIsInFrontWithTheFocusInTheFirstField) {
  TForm on_top(nullptr);
  on_top.FormStyle = fsStayOnTop;
  on_top.Show();
  TForm form(nullptr);
  auto* label = new TLabel(&form);
  label->Parent = &form;
  auto* field = new TEdit(&form);
  field->Parent = &form;
  auto* ok = new TButton(&form);
  ok->Parent = &form;
  ok->ModalResult = mrOk;
  bool in_front = false, focused = false;
  QTimer::singleShot(200, [&] {
    in_front = form.widget()->windowFlags() & Qt::WindowStaysOnTopHint;
    focused = field->widget()->hasFocus();
    QTest::mouseClick(ok->widget(), Qt::LeftButton);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(in_front);
  EXPECT_TRUE(focused);
  EXPECT_FALSE(form.widget()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(VclTest, MessageBoxAnswersWithThePressedButton) {
  struct Case {
    int flags;
    QMessageBox::StandardButton press;
    int expected;
  };
  for (Case c : {Case{MB_OKCANCEL, QMessageBox::Ok, IDOK},
                 Case{MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
                 Case{MB_YESNO, QMessageBox::No, IDNO}, Case{MB_OK, QMessageBox::Ok, IDOK}}) {
    answer_next_box(c.press);
    EXPECT_EQ(Application->MessageBox("text", "caption", c.flags), c.expected);
  }
}

TEST_F(VclTest, TimerFiresOnlyWhileEnabled) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.Interval = 20;
  run_for(150);
  EXPECT_EQ(ticks, 0);
  timer.Enabled = true;
  ASSERT_TRUE(run_until([&] { return ticks >= 3; }));
  timer.Enabled = false;
  int seen = ticks;
  run_for(150);
  EXPECT_EQ(ticks, seen);
}

TEST_F(VclTest, StringGridCellsWidthsAndColours) {
  TForm form(nullptr);
  auto* g = new TAdvStringGrid(&form);
  g->Parent = &form;
  g->ColCount = 3;
  g->RowCount = 4;
  g->Cells[2][3] = "last";
  g->Cells[3][0] = "outside";  // past the columns: ignored
  g->Colors[1][1] = clAqua;
  g->DefaultColWidth = 70;
  g->ColWidths[0] = 21;
  auto* t = qobject_cast<QTableWidget*>(g->widget());
  EXPECT_EQ(String(g->Cells[2][3]).utf8(), "last");
  EXPECT_EQ(t->item(3, 2)->text(), "last");
  EXPECT_EQ(t->columnCount(), 3);
  EXPECT_TRUE(String(g->Cells[0][0]).IsEmpty());
  EXPECT_EQ(static_cast<TColor>(g->Colors[1][1]), clAqua);
  EXPECT_EQ(t->item(1, 1)->background().color(), QColor(0, 255, 255));
  EXPECT_EQ(g->ColWidths[0], 21);
  EXPECT_EQ(g->ColWidths[1], 70);
}

TEST_F(VclTest, PageControlPagesAndChange) {
  TForm form(nullptr);
  auto* pc = new TPageControl(&form);
  pc->Parent = &form;
  auto* a = new TTabSheet(&form);
  a->Caption = "Ongo";
  a->PageControl = pc;
  auto* b = new TTabSheet(&form);
  b->Parent = pc;  // a sheet's parent is its page control
  b->Caption = "Dogs";
  int changes = 0;
  pc->OnChange = [&](TObject*) { ++changes; };
  auto* tw = qobject_cast<QTabWidget*>(pc->widget());
  ASSERT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(tw->tabText(1), "Dogs");
  EXPECT_EQ(b->PageIndex(), 1);
  pc->ActivePageIndex = 1;  // by the program: no change event
  EXPECT_EQ(tw->currentIndex(), 1);
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_EQ(changes, 0);
  tw->setCurrentIndex(0);  // as the user's click does
  EXPECT_EQ(pc->ActivePageIndex, 0);
  EXPECT_EQ(changes, 1);
}

// A shown row of tabs follows its sheets' captions and visibility, whether
// a step changes them or gives them again as they are.
TEST_F(VclTest, TabsFollowTheirSheetsCaptionsAndVisibility) {
  TForm form(nullptr);
  TPageControl* pc = page_control_on(form, 480, 280);
  pc->TabHeight = 30;
  TTabSheet* sheets[3];
  for (TTabSheet*& sheet : sheets) {
    sheet = new TTabSheet(&form);
    sheet->Caption = "Tab";
    sheet->PageControl = pc;
  }
  form.Show();
  auto* tw = qobject_cast<QTabWidget*>(pc->widget());
  struct Step {
    int sheet;
    const char* caption;  // null: the visibility is set
    bool visible;
    const char* texts[3];
    bool shown[3];
  };
  const Step steps[] = {
      {1, "Tab", true, {"Tab", "Tab", "Tab"}, {true, true, true}},
      {1, "A much longer caption", true, {"Tab", "A much longer caption", "Tab"}, {true, true, true}},
      {1, "A much longer caption", true, {"Tab", "A much longer caption", "Tab"}, {true, true, true}},
      {2, nullptr, false, {"Tab", "A much longer caption", "Tab"}, {true, true, false}},
      {2, nullptr, false, {"Tab", "A much longer caption", "Tab"}, {true, true, false}},
      {0, "Ongo", true, {"Ongo", "A much longer caption", "Tab"}, {true, true, false}},
      {2, nullptr, true, {"Ongo", "A much longer caption", "Tab"}, {true, true, true}},
      {1, "Tab", true, {"Ongo", "Tab", "Tab"}, {true, true, true}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.caption ? step.caption : step.visible ? "shown" : "hidden") + " on " +
                 std::to_string(step.sheet));
    if (step.caption)
      sheets[step.sheet]->Caption = step.caption;
    else
      sheets[step.sheet]->TabVisible = step.visible;
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(tw->tabText(i).toStdString(), step.texts[i]) << i;
      EXPECT_EQ(tw->isTabVisible(i), step.shown[i]) << i;
      EXPECT_EQ(tw->tabBar()->isTabEnabled(i), step.shown[i]) << i;
    }
    // The row is laid out for the texts it shows: a longer one, a wider tab.
    const int plain = tw->tabBar()->tabRect(2).width(), second = tw->tabBar()->tabRect(1).width();
    if (step.shown[2]) {
      if (std::string(step.texts[1]).size() > 3) {
        EXPECT_GT(second, plain);
      } else {
        EXPECT_EQ(second, plain);
      }
    }
  }
}

// The tab height is the tab row's alone: no style sheet anywhere, and the
// controls on the pages keep the application's style; the pages take the
// area below the row at once, shown or not (a page control not yet shown
// has laid out none of its sheets).
TEST_F(VclTest, TabHeightSizesTheTabsAndLeavesThePagesTheirStyle) {
  TForm form(nullptr);
  TPageControl* pc = page_control_on(form, 400, 300);
  auto* front_sheet = new TTabSheet(&form);
  front_sheet->Caption = "Front";
  front_sheet->PageControl = pc;
  auto* back_sheet = new TTabSheet(&form);
  back_sheet->Caption = "Back";
  back_sheet->PageControl = pc;
  auto* edit = new TEdit(&form);
  edit->Parent = back_sheet;
  auto* tw = qobject_cast<QTabWidget*>(pc->widget());
  ASSERT_NE(tw, nullptr);
  const int plain = tw->tabBar()->sizeHint().height();
  for (const bool shown : {false, true}) {
    if (shown) form.Show();
    for (const int height : {30, 44, 0, 30}) {
      SCOPED_TRACE(std::string(shown ? "shown" : "not shown") + ", tab height " + std::to_string(height));
      pc->TabHeight = height;
      const int row = height > 0 ? height : plain;
      EXPECT_EQ(tw->tabBar()->tabRect(0).height(), row);
      EXPECT_EQ(tw->tabBar()->tabRect(1).height(), row);
      EXPECT_TRUE(tw->styleSheet().isEmpty());
      EXPECT_TRUE(tw->tabBar()->styleSheet().isEmpty());
      EXPECT_EQ(edit->widget()->style(), QApplication::style()) << "the page's controls keep the style";
      EXPECT_EQ(tw->style(), QApplication::style());
      EXPECT_EQ(tw->tabBar()->style() == QApplication::style(), height == 0);
      // Both sheets lie below the row, the one behind as the one in front.
      for (TTabSheet* sheet : {front_sheet, back_sheet}) {
        EXPECT_LE(sheet->widget()->height(), 300 - row) << sheet->Caption.get().utf8();
        EXPECT_GE(sheet->widget()->height(), 300 - row - 4) << sheet->Caption.get().utf8();
        if (shown) {
          EXPECT_GE(sheet->widget()->mapTo(tw, QPoint(0, 0)).y(), row) << sheet->Caption.get().utf8();
        }
        EXPECT_EQ(sheet->Top.get(), sheet->widget()->y());
      }
    }
  }
}

// A sheet behind made visible stays behind, with its controls not yet shown,
// while the sheet in front stays in front; brought to the front it shows them
// at the size the sheet had behind, which is the one in front's.
TEST_F(VclTest, ASheetBehindMadeVisibleStaysBehindUntilItComesToTheFront) {
  TForm form(nullptr);
  TPageControl* pc = page_control_on(form, 400, 300);
  pc->TabHeight = 30;
  form.Show();
  TTabSheet* sheets[3];
  TPanel* panels[3];
  for (int i = 0; i < 3; i++) {
    sheets[i] = new TTabSheet(&form);
    sheets[i]->Caption = "Page";
    sheets[i]->PageControl = pc;
    sheets[i]->Align = alClient;
    sheets[i]->Visible = true;
    panels[i] = new TPanel(&form);
    panels[i]->Parent = sheets[i];
    panels[i]->Align = alClient;
    panels[i]->Visible = true;
  }
  auto* tw = qobject_cast<QTabWidget*>(pc->widget());
  ASSERT_EQ(tw->currentIndex(), 0);
  const QRect area = sheets[0]->widget()->geometry();
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE("page " + std::to_string(i));
    EXPECT_EQ(sheets[i]->widget()->isVisible(), i == 0);
    EXPECT_EQ(panels[i]->widget()->isVisible(), i == 0);
    EXPECT_EQ(sheets[i]->widget()->geometry(), area);
    EXPECT_EQ(panels[i]->widget()->size(), area.size());
  }
  for (const int front : {2, 1, 0}) {
    SCOPED_TRACE("page " + std::to_string(front) + " in front");
    pc->ActivePageIndex = front;
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(sheets[i]->widget()->isVisible(), i == front) << i;
      EXPECT_EQ(panels[i]->widget()->isVisible(), i == front) << i;
      EXPECT_EQ(panels[i]->widget()->size(), area.size()) << i;
    }
  }
  // Hidden in front, it is hidden.
  sheets[0]->Visible = false;
  EXPECT_FALSE(sheets[0]->widget()->isVisible());
  sheets[0]->Visible = true;
  EXPECT_TRUE(sheets[0]->widget()->isVisible());
}

// A control takes its parent's font until it is given one of its own, as in
// the window library, inside a page control with a tab height too: a combo
// box given 16 points shows its text (its editor) in 16 points, a label
// without a font of its own follows its panel's, one with its own keeps it.
TEST_F(VclTest, ControlsTakeTheirParentsFontUntilGivenTheirOwn) {
  TForm form(nullptr);
  TPageControl* pc = page_control_on(form, 580, 380);
  pc->Font.Size = 10;
  pc->TabHeight = 30;
  auto* sheet = new TTabSheet(&form);
  sheet->PageControl = pc;
  auto* panel = new TPanel(&form);
  panel->Parent = sheet;
  panel->SetBounds(0, 0, 500, 300);
  panel->Font.Size = 10;
  auto* box = new TComboBox(&form);
  box->Style = csDropDown;
  box->Parent = panel;
  box->Font.Size = 16;
  auto* plain = new TLabel(&form);
  plain->Parent = panel;
  plain->Caption = "plain";
  auto* own = new TLabel(&form);
  own->Parent = panel;
  own->Font.Size = 8;
  own->Caption = "own";
  form.Show();
  auto* combo = qobject_cast<QComboBox*>(box->widget());
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(combo->lineEdit(), nullptr);
  struct Case {
    int panel_size;
    int box, editor, plain, own;
  };
  const Case cases[] = {{10, 16, 16, 10, 8}, {20, 16, 16, 20, 8}, {12, 16, 16, 12, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("panel font " + std::to_string(c.panel_size));
    panel->Font.Size = c.panel_size;
    EXPECT_EQ(combo->font().pointSize(), c.box);
    EXPECT_EQ(combo->lineEdit()->font().pointSize(), c.editor);
    EXPECT_EQ(plain->widget()->font().pointSize(), c.plain);
    EXPECT_EQ(own->widget()->font().pointSize(), c.own);
    EXPECT_EQ(qobject_cast<QTabWidget*>(pc->widget())->tabBar()->font().pointSize(), 10);
  }
}

TEST_F(VclTest, ApplicationEventsSeeKeysAndMouseMoves) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->Parent = &form;
  form.Show();
  TApplicationEvents events(nullptr);
  int keys = 0, moves = 0;
  events.OnMessage = [&](TMsg& m, bool&) {
    if (m.message == msgKeyDown) ++keys;
    if (m.message == msgMouseMove) ++moves;
  };
  QTest::keyClick(edit->widget(), Qt::Key_A);
  QTest::mouseMove(form.widget(), QPoint(30, 30));
  EXPECT_GE(keys, 1);
  EXPECT_GE(moves, 1);
}

TEST_F(VclTest, AnExceptionInAHandlerIsShownAndTheLoopGoesOn) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->Parent = &form;
  form.Show();
  button->OnClick = [](TObject*) { throw std::runtime_error("boom"); };
  QString shown;
  QTimer::singleShot(200, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    }
  });
  QTest::mouseClick(button->widget(), Qt::LeftButton);
  EXPECT_EQ(shown, "boom");
}

TEST(HtmlListMarkup, IndentAndColoursBecomeRichText) {
  std::string rich = html_list_markup_to_rich_text(
      "<ind x = \"20\"<font bgcolor = \"#008833\" color = \"#FFFFFF\">Robot 1</font>");
  EXPECT_NE(rich.find("margin-left:20px"), std::string::npos) << rich;
  EXPECT_NE(rich.find("background-color:#008833;color:#FFFFFF;"), std::string::npos) << rich;
  EXPECT_NE(rich.find(">Robot 1</span>"), std::string::npos) << rich;
  EXPECT_EQ(rich.find("<ind"), std::string::npos);
}

namespace {
// Counts the paints of a widget and its children.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) paints++;
    return false;
  }
};

// A one-column grid of that many rows filling the shown form, painted at
// most every `ms`.
TStringGrid* shown_paced_grid(TForm* form, int rows, int ms) {
  form->SetBounds(0, 0, 400, 300);
  auto* grid = new TStringGrid(form);
  grid->Parent = form;
  grid->Align = alClient;
  grid->ColCount = 1;
  grid->RowCount = rows;
  grid->ScrollBars = ssVertical;
  grid->PaintAtMostEvery(ms);
  form->Show();
  return grid;
}
}  // namespace

// A grid that gets a line every few milliseconds is painted a few times a
// second, not at every line, and what it shows at the end is the last
// line; a grid left alone is not painted again.
TEST_F(VclTest, APacedGridPaintsOncePerIntervalAndShowsTheLastChange) {
  auto* form = new TForm(nullptr);
  TStringGrid* grid = shown_paced_grid(form, 50, 200);
  PaintCounter counter;
  auto* view = static_cast<QTableWidget*>(grid->widget());
  view->viewport()->installEventFilter(&counter);
  QTest::qWait(50);
  counter.paints = 0;
  QElapsedTimer t;
  t.start();
  int n = 0;
  while (t.elapsed() < 1000) {
    grid->Cells[0][0] = ("line " + std::to_string(++n)).c_str();
    grid->Invalidate();
    QTest::qWait(5);
  }
  // One change more, counted before the loop runs again: none of the paints
  // so far can have shown it.
  grid->Cells[0][0] = ("line " + std::to_string(++n)).c_str();
  grid->Invalidate();
  const int paints_while_busy = counter.paints;
  EXPECT_GT(n, 50);
  EXPECT_GE(paints_while_busy, 2);
  EXPECT_LE(paints_while_busy, 8) << n << " changes";
  QTest::qWait(400);  // the last change is painted when the time is up
  EXPECT_GT(counter.paints, paints_while_busy);
  EXPECT_EQ(view->item(0, 0)->text().toStdString(), "line " + std::to_string(n));
  const int settled = counter.paints;
  QTest::qWait(500);
  EXPECT_EQ(counter.paints, settled) << "nothing changed, nothing painted";
  delete form;
}

// A list that takes its lines on top moves every row, but its scroll bar
// keeps its range and place: it is not painted again for the lines. It is
// painted when its range changes, and a scroll made while the list's
// painting is held shows once the time is up.
TEST_F(VclTest, APacedGridPaintsItsScrollBarOnlyWhenItChanges) {
  auto* form = new TForm(nullptr);
  TStringGrid* grid = shown_paced_grid(form, 200, 100);
  auto* view = static_cast<QTableWidget*>(grid->widget());
  QScrollBar* bar = view->verticalScrollBar();
  PaintCounter bar_paints, list_paints;
  bar->installEventFilter(&bar_paints);
  view->viewport()->installEventFilter(&list_paints);
  QTest::qWait(300);
  ASSERT_TRUE(bar->isVisible());
  bar_paints.paints = list_paints.paints = 0;
  for (int n = 1; n <= 40; n++) {
    grid->RemoveRows(199, 1);
    grid->InsertRows(0, 1);
    grid->Cells[0][0] = ("line " + std::to_string(n)).c_str();
    grid->Invalidate();
    QTest::qWait(20);
  }
  QTest::qWait(300);
  EXPECT_GE(list_paints.paints, 3);
  EXPECT_EQ(bar_paints.paints, 0) << "the bar kept its range and place";
  EXPECT_EQ(view->item(0, 0)->text().toStdString(), "line 40");

  grid->RowCount = 400;
  QTest::qWait(300);
  EXPECT_GE(bar_paints.paints, 1) << "the range changed";

  // A paint starts a hold; a scroll during it is shown when the hold ends.
  grid->Cells[0][0] = "held";
  grid->Invalidate();
  QTest::qWait(5);
  list_paints.paints = bar_paints.paints = 0;
  bar->setValue(bar->maximum() / 2);
  QTest::qWait(300);
  EXPECT_GE(list_paints.paints, 1);
  EXPECT_GE(bar_paints.paints, 1);
  delete form;
}

namespace {
// Where a grid cell's text is: the box of the pixels that differ from the
// cell's background, and how many they are.
struct Ink {
  QRect box;
  int pixels = 0;
};
Ink ink_in(const QImage& image, const QRect& cell, QRgb background) {
  Ink ink;
  for (int y = cell.top(); y <= cell.bottom(); y++)
    for (int x = cell.left(); x <= cell.right(); x++) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
              std::abs(qBlue(p) - qBlue(background)) < 120)
        continue;
      ink.box |= QRect(x, y, 1, 1);
      ink.pixels++;
    }
  return ink;
}
}  // namespace

// The grid paints its plain cells itself (each text laid out once): short
// texts, texts wider than their cells (broken at words, the lines that fit
// shown, the last with an ellipsis), an empty cell and a cell with a colour
// of its own look as the style paints them, in the grid's font colour.
TEST_F(VclTest, AGridPaintsItsPlainCellsAsTheStyleDoes) {
  // The trace list's: a time column too narrow for its numbers.
  const struct {
    int first_width, font_size;
  } looks[] = {{60, 12}, {50, 15}};
  for (const auto& look : looks) {
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 420, 200);
    auto* grid = new TStringGrid(form);
    grid->Parent = form;
    grid->Align = alClient;
    grid->FixedRows = 0;
    grid->FixedCols = 0;
    grid->ColCount = 2;
    grid->RowCount = 4;
    grid->DefaultRowHeight = 26;
    grid->ColWidths[0] = look.first_width;
    grid->ColWidths[1] = 300;
    grid->Color = clGreen;
    grid->Font.Color = clWhite;
    grid->Font.Size = look.font_size;
    grid->Cells[0][0] = "0.125";
    grid->Cells[1][0] = "Sending Ask {4B,0,6,1}[3][0][32][0][75]";
    grid->Cells[0][1] = "1.5";
    grid->Cells[1][1] = "a line of trace text that is much too long for the column it is shown in";
    grid->Cells[1][2] = "";
    grid->Cells[1][3] = "coloured";
    auto* view = static_cast<QTableWidget*>(grid->widget());
    view->item(3, 1)->setBackground(QBrush(Qt::blue));
    view->setCurrentCell(-1, -1);
    form->Show();
    QTest::qWait(100);
    const QImage ours = view->viewport()->grab().toImage();
    QStyledItemDelegate style_painter;
    QAbstractItemDelegate* own = view->itemDelegate();
    view->setItemDelegate(&style_painter);
    const QImage styles = view->viewport()->grab().toImage();
    view->setItemDelegate(own);
    const QRgb green = ours.pixel(view->visualItemRect(view->item(0, 0)).center().x(),
                                  view->visualItemRect(view->item(0, 0)).bottom() - 1);
    for (int row = 0; row < 4; row++)
      for (int col = 0; col < 2; col++) {
        const QRect cell = view->visualRect(view->model()->index(row, col)).adjusted(0, 0, -1, -1);
        const QRgb background = row == 3 && col == 1 ? styles.pixel(cell.topLeft() + QPoint(2, 2)) : green;
        const Ink a = ink_in(ours, cell, background), b = ink_in(styles, cell, background);
        SCOPED_TRACE("font " + std::to_string(look.font_size) + " row " + std::to_string(row) + " column " + std::to_string(col));
        EXPECT_EQ(a.pixels == 0, b.pixels == 0);
        if (b.pixels == 0) continue;
        EXPECT_LE(std::abs(a.box.left() - b.box.left()), 2);
        // A text wider than its cell may be cut a few characters from where
        // the style cuts it.
        const bool too_wide = view->fontMetrics().horizontalAdvance(view->item(row, col)->text()) > cell.width();
        EXPECT_LE(std::abs(a.box.right() - b.box.right()), too_wide ? 40 : 3);
        EXPECT_LE(a.box.right(), cell.right());
        EXPECT_LE(std::abs(a.box.top() - b.box.top()), 2);
        EXPECT_LE(std::abs(a.box.bottom() - b.box.bottom()), 2);
        EXPECT_NEAR(a.pixels, b.pixels, b.pixels / 5 + 3);
      }
    // The text is white on the green of the list.
    const QRect first = view->visualRect(view->model()->index(0, 1));
    int white = 0;
    for (int x = first.left(); x < first.right(); x++)
      for (int y = first.top(); y < first.bottom(); y++)
        if (qRed(ours.pixel(x, y)) > 200 && qGreen(ours.pixel(x, y)) > 200 && qBlue(ours.pixel(x, y)) > 200) white++;
    EXPECT_GT(white, 3);
    delete form;
  }
}
