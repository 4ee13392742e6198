// What painted controls keep between paints (a glow button's fitted caption,
// a chart's stretched picture, an organisation chart's fitted texts) is
// worked out again when what it was made from changes: after each change the
// control draws what a new control in the same state draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "platform/vcl/screen_controls.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Grabs controls as images and compares them pixel by pixel. The button and the organisation chart
// are painted in one state, changed and painted again, then held against a fresh control put
// straight into the final state. The chart with a picture goes through a series of sizes and
// pictures, and each result is held against the same picture stretched by QPainter. The paint
// before a change matters: without it the control would have nothing kept that could be out of
// date.
QImage drawn(TControl* control) { return control->widget()->grab().toImage(); }

struct Glow_State {
  const char* caption;
  int points;
  int width, height;
};

// Used for both the changed and the fresh button, so the two reach the final state through the
// same setters in the same order.
void set_up(TAdvGlowButton* b, const Glow_State& s) {
  b->SetBounds(0, 0, s.width, s.height);
  b->Font.Size = s.points;
  b->Caption = String(s.caption);
}

// A picture with a fine pattern of its own in every pixel, so that a
// picture stretched to another size, or from another source pixel, shows.
QImage patterned(int w, int h, int seed) {
  // Neighbouring pixels differ in red by 37 along a row and by 11 down a column, modulo 256. With
  // seed 0 the pixel at (1, 0) is (37, 5, 29).
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 37 + y * 11 + seed) % 256, (x * 5 + y * 53 + 2 * seed) % 256,
                                ((x ^ y) * 29 + seed) % 256));
  return image;
}

// The plot area of a chart as the picture stretched straight into it draws it.
QImage plot_area(const QImage& of, const QRect& chart) { return of.copy(chart.adjusted(1, 1, -1, -1)); }

// The caller passes the size and format of the grabbed image, so both pictures are blended and
// compared in the same pixel format.
QImage stretched(const QImage& picture, const QRect& chart, const QSize& whole, QImage::Format format) {
  QImage image(whole, format);
  // A new QImage starts with undefined pixels. The black also sets what transparent parts must
  // look like: a source pixel with alpha 0 leaves it as it is.
  image.fill(Qt::black);
  QPainter p(&image);
  p.drawImage(chart, picture);
  // The painter must let go of the image before the image is returned.
  p.end();
  return image;
}

}  // namespace

TEST(KeptPaint, GlowButtonFitsItsCaptionAgainAfterACaptionFontOrSizeChange) {
  ensure_application();
  struct Case {
    const char* what;
    Glow_State before, after;
  };
  // Most changes come in both directions, since a size kept from before may be too large or too
  // small for the new state.
  const Case cases[] = {
      {"a long caption, then a short one",
       {"Start the palletising of line one", 12, 100, 41},
       {"Start", 12, 100, 41}},
      {"a short caption, then a long one", {"Stop", 12, 100, 41}, {"Stop the palletising of line one", 12, 100, 41}},
      {"a larger font, then a smaller one", {"Palletise", 20, 100, 41}, {"Palletise", 9, 100, 41}},
      {"a smaller font, then a larger one", {"Palletise", 9, 100, 41}, {"Palletise", 20, 100, 41}},
      {"a narrow button widened", {"Start line one", 14, 50, 41}, {"Start line one", 14, 200, 41}},
      {"a wide button narrowed", {"Start line one", 14, 200, 41}, {"Start line one", 14, 50, 41}},
      {"a low button made taller", {"Start line one now", 14, 100, 18}, {"Start line one now", 14, 100, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm form(nullptr);
    auto* changed = make_control<TAdvGlowButton>(&form, &form, "changed");
    set_up(changed, c.before);
    // This paint makes the button fit its caption for the first state; the change below then has
    // to replace that fit.
    const QImage first = drawn(changed);
    set_up(changed, c.after);
    const QImage after_change = drawn(changed);
    // The fresh button has the same bounds in the same form, but a grab renders only the widget
    // and its children, so neither button shows in the other's image.
    auto* fresh = make_control<TAdvGlowButton>(&form, &form, "fresh");
    set_up(fresh, c.after);
    const QImage expected = drawn(fresh);
    ASSERT_EQ(first.size(), QSize(c.before.width, c.before.height));
    EXPECT_TRUE(after_change == expected) << "the caption is drawn at the size fitted before the change";
    // The second paint may use what the first one kept, and must come out the same.
    EXPECT_TRUE(drawn(changed) == after_change) << "a paint with nothing changed draws the same";
  }
}

TEST(KeptPaint, ChartDrawsItsPictureStretchedToEachNewSizeAndEachNewPicture) {
  ensure_application();
  QTemporaryDir dir;
  const QString plan = dir.filePath("plan.png"), other = dir.filePath("other.png");
  const QString see_through = dir.filePath("see_through.png");
  const QImage plan_picture = patterned(97, 61, 0), other_picture = patterned(53, 89, 101);
  // RGB32 stores no alpha, so the picture is converted before its pixels are given one.
  QImage see_through_picture = patterned(71, 43, 57).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < see_through_picture.height(); ++y)
    for (int x = 0; x < see_through_picture.width(); ++x) {
      // Alpha runs through the whole range: 0 at (0, 0), 7 at (1, 0), 255 at (36, 1), and then
      // wraps.
      const QRgb c = see_through_picture.pixel(x, y);
      see_through_picture.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), (x * 7 + y * 3) % 256));
    }
  // PNG is lossless, so the file the chart loads has the same pixels as the picture in memory that
  // the expected image is made from.
  ASSERT_TRUE(plan_picture.save(plan));
  ASSERT_TRUE(other_picture.save(other));
  ASSERT_TRUE(see_through_picture.save(see_through));
  struct Step {
    const char* what;
    int width, height;
    const QString* path;
    const QImage* picture;
  };
  // The order counts, as one chart goes through all the steps: each starts from what the step
  // before left, so size and picture change separately as well as together.
  const Step steps[] = {
      {"first paint", 200, 150, &plan, &plan_picture},
      {"made larger", 333, 251, &plan, &plan_picture},
      {"made smaller than its picture", 120, 90, &plan, &plan_picture},
      {"only wider", 260, 90, &plan, &plan_picture},
      {"another picture at the same size", 260, 90, &other, &other_picture},
      {"back to the first size", 200, 150, &other, &other_picture},
      {"the first picture again", 200, 150, &plan, &plan_picture},
      {"a picture with transparency", 200, 150, &see_through, &see_through_picture},
      {"the picture with transparency made larger", 341, 233, &see_through, &see_through_picture},
  };
  TForm form(nullptr);
  TRChart* chart = make_control<TRChart>(&form, &form, "chart");
  chart->Scale1Y.DecPlaces = -1;
  const QString* shown = nullptr;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    chart->SetBounds(0, 0, s.width, s.height);
    // The picture is set only when the path differs from the last step's. In a step that changes
    // just the size, SetBounds alone must lead to a new stretch.
    if (s.path != shown) chart->SetBackgroundImage(String(s.path->toUtf8().constData()));
    shown = s.path;
    const QImage got = drawn(chart);
    ASSERT_EQ(got.size(), QSize(s.width, s.height));
    const QRect area(chart->LRim, chart->TRim, s.width - chart->LRim - chart->RRim,
                     s.height - chart->TRim - chart->BRim);
    // Made from the source picture at every step, never from an earlier stretch. The comparison
    // leaves out a one-pixel edge on each side of the area.
    const QImage want = stretched(*s.picture, area, got.size(), got.format());
    EXPECT_TRUE(plot_area(got, area) == plot_area(want, area)) << "the picture is not stretched to the plot area";
    EXPECT_EQ(got.pixelColor(3, 3), QColor(255, 255, 255)) << "the rims keep the window colour";
  }
}

TEST(KeptPaint, OrgChartFitsABoxTextAgainAfterItsTextOrTheChartsSizeChanges) {
  ensure_application();
  struct State {
    const char* text;
    int width, height;
  };
  struct Case {
    const char* what;
    State before, after;
  };
  // The last case keeps the text and cuts both sides of the chart to a quarter, so only the size
  // can call for a new fit.
  const Case cases[] = {
      {"a text that fits, then one too long", {"Line", 300, 200}, {"Palletising_line_one_infeed", 300, 200}},
      {"a text too long, then one that fits", {"Palletising_line_one_infeed", 300, 200}, {"Line", 300, 200}},
      {"the chart made smaller", {"Infeed_conveyor", 600, 400}, {"Infeed_conveyor", 150, 100}},
  };
  auto set_up_chart = [](TdxOrgChart* chart, const State& s) {
    chart->SetBounds(0, 0, s.width, s.height);
    chart->Zoom = true;
    chart->Font.Size = 12;
    // A box is added only to an empty chart. The second call on the same chart therefore changes
    // the text of the existing box, which is the change under test, and both charts end with one
    // box.
    if (chart->Count() == 0) chart->AddChild(nullptr, 1);
    chart->Items(0)->Text = String(s.text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm form(nullptr);
    auto* changed = make_control<TdxOrgChart>(&form, &form, "changed");
    set_up_chart(changed, c.before);
    // The image is dropped; the paint is needed so that a fit for the first state exists before
    // the change.
    drawn(changed);
    set_up_chart(changed, c.after);
    const QImage after_change = drawn(changed);
    auto* fresh = make_control<TdxOrgChart>(&form, &form, "fresh");
    set_up_chart(fresh, c.after);
    EXPECT_TRUE(after_change == drawn(fresh)) << "the box's text is drawn at the size fitted before the change";
  }
}
