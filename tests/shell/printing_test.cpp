// Printing to a PDF when no printer is installed, and memo lines.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/shell/printing.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// The words of a PDF with their boxes in points, from pdftotext -bbox.
struct Word {
  double x, y;
};
// Runs pdftotext and picks each word and its top left corner out of the HTML it writes to standard
// output. Without output the map is empty, which the caller notices through its count checks.
std::map<QString, Word> pdf_words(const std::string& file) {
  QProcess p;
  p.start("pdftotext", {"-bbox", QString::fromStdString(file), "-"});
  p.waitForFinished(30000);
  QString html = QString::fromUtf8(p.readAllStandardOutput());
  std::map<QString, Word> words;
  static const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  for (auto it = word.globalMatch(html); it.hasNext();) {
    auto m = it.next();
    // emplace keeps the entry already there, so a word that occurs several times is found at its
    // first place in the output.
    words.emplace(m.captured(3), Word{m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return words;
}

}  // namespace

TEST(Printing, APageGoesToAPdfWithItsTextsWhereThePercentagesSay) {
  QTemporaryDir dir;
  // Set before printing begins, because the test later expects the PDF's path to start with this
  // temporary directory.
  setenv("DUROVAZOD_PRINTS", dir.path().toUtf8().constData(), 1);
  ensure_application();
  print_begin(poPortrait);
  EXPECT_EQ(print_page_number, 2);  // the foot of page 1 is printed
  EXPECT_EQ(print_frame.Left, 130);
  EXPECT_EQ(print_frame.Right, Printer()->PageWidth() - 130);
  // 50 % across and down is the centre of the frame.
  EXPECT_NEAR(print_x(50), (print_frame.Left + print_frame.Right) / 2.0, 1);
  EXPECT_NEAR(print_y(50), (print_frame.Top + print_frame.Bottom) / 2.0, 1);
  print_font_size(12);
  print_text_at(10, 10, "Production");
  // Three line advances bring the column text to 6 percent down, which is 2 percent a line.
  print_next_line();
  print_next_line();
  print_next_line();
  print_column_text(1, "Pallets");
  TStrings list;
  list.Add("Layer");
  list.Add("Boxes");
  // The start is cut to 60 and 40 percent and the step is 5, so "Layer" lands at 40 percent down
  // and "Boxes" at 45.
  print_lines(&list, 60.7f, 40.2f, 5);
  print_end();
  ASSERT_FALSE(Printer()->last_file.empty());
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the path has this prefix.
  EXPECT_EQ(Printer()->last_file.rfind(dir.path().toStdString(), 0), 0u);
  ASSERT_TRUE(QFile::exists(QString::fromStdString(Printer()->last_file)));

  auto words = pdf_words(Printer()->last_file);
  ASSERT_TRUE(words.count("Production")) << "no text in the PDF";
  ASSERT_TRUE(words.count("Pallets"));
  ASSERT_TRUE(words.count("Layer"));
  ASSERT_TRUE(words.count("Boxes"));
  ASSERT_TRUE(words.count("1"));  // the page number at the foot
  // A printer unit is 1/600 inch and a point 1/72 inch, so one unit is 0.12 points; the 130 unit
  // margin comes to 15.6 points.
  const double pt = 72.0 / 600.0;  // points per printer unit
  // Turns the percentages into printer units with the same print_x and print_y as the printing
  // side, then into points. The count checks above must come first, since words[w] would insert a
  // word at 0, 0 if it were absent.
  auto near = [&](const char* w, float x, float y) {
    EXPECT_NEAR(words[w].x, print_x(x) * pt, 3) << w;
    EXPECT_NEAR(words[w].y, print_y(y) * pt, 4) << w;
  };
  near("Production", 10, 10);
  near("Pallets", 20, 6);  // column 1 after three lines
  near("Layer", 60, 40);   // cut to whole percent
  near("Boxes", 60, 45);
  near("1", 50, 98);
}

TEST(MemoLines, EachFunctionAddsOneLine) {
  ensure_application();
  TMemo memo(nullptr);
  memo.Lines->Add("old");
  memo_prepare(&memo);
  EXPECT_EQ(memo.Lines->Count(), 0);
  EXPECT_EQ(memo.Font.Size, 10);
  EXPECT_EQ(memo.ScrollBars, ssVertical);
  // The 2 shows that a nonzero flag prints as 1: the three values give "101" after eight spaces.
  const int16_t flags[] = {1, 0, 2};
  memo_add(&memo, "plain");
  memo_add_rule(&memo);
  memo_add_pair(&memo, "Pattern", "P12");
  memo_add_two(&memo, "Robot", "Ready");
  memo_add_value(&memo, "Layers", 7);
  memo_add_bits(&memo, flags, 3);
  // The index is padded to three digits, 7 giving "007". A null last text leaves out the brackets
  // but keeps the space after the value, as the expected "Line007 Boxes = 3 " shows.
  memo_add_indexed(&memo, "Line", 7, 3, "Boxes", nullptr);
  memo_add_indexed(&memo, "Var", 12, -1, "Lift", "low");
  const std::string expected[] = {"plain",         std::string(50, '-'), "Pattern = P12",
                                  "Robot Ready",   "Layers = 7",         "        101",
                                  "Line007 Boxes = 3 ", "Var012 Lift = -1 [low]"};
  ASSERT_EQ(memo.Lines->Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(memo.Lines->Strings(i).utf8(), expected[i]) << i;
  memo_add(nullptr, "nothing");  // no memo: nothing happens
  memo_add_bits(nullptr, flags, 3);
}
