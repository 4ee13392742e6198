// Pictures: JPEG through libjpeg, BMP and PNG, into an image control.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <jpeglib.h>

#include "platform/vcl/screen_controls.h"
#include "tests/vcl/offscreen_app.h"

namespace {

// Writes a w x h JPEG of one colour with libjpeg itself.
void write_jpeg(const std::string& path, int w, int h, unsigned char r, unsigned char g,
                unsigned char b) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  fclose(f);
}

}  // namespace

TEST(Picture, LoadsJpegBmpAndPngAndRefusesDamage) {
  ensure_application();
  QTemporaryDir dir;
  std::string base = dir.path().toStdString();
  write_jpeg(base + "/red.JPG", 32, 16, 250, 10, 10);
  QImage blue(8, 4, QImage::Format_RGB888);
  blue.fill(QColor(0, 0, 255));
  blue.save(QString::fromStdString(base + "/blue.bmp"));
  blue.save(QString::fromStdString(base + "/blue.png"));
  // A picture named as a bitmap that is none is still read for what it is.
  blue.save(QString::fromStdString(base + "/png_named.BMP"), "PNG");
  FILE* bad = fopen((base + "/bad.jpg").c_str(), "wb");
  fputs("\xFF\xD8\xFF\xE0 not really a jpeg", bad);
  fclose(bad);

  TForm form(nullptr);
  auto* image = new TImage(&form);
  image->Parent = &form;
  ASSERT_TRUE(image->Picture.LoadFromFile(base + "/red.JPG"));
  EXPECT_EQ(image->Picture.Width(), 32);
  EXPECT_EQ(image->Picture.Height(), 16);
  EXPECT_GT(image->Picture.rgb()[0], 230);
  EXPECT_LT(image->Picture.rgb()[1], 30);
  auto* label = qobject_cast<QLabel*>(image->widget());
  EXPECT_EQ(label->pixmap().width(), 32);

  for (const char* name : {"/blue.bmp", "/blue.png", "/png_named.BMP"}) {
    TPicture p;
    ASSERT_TRUE(p.LoadFromFile(base + name)) << name;
    EXPECT_EQ(p.Width(), 8);
    EXPECT_EQ(p.rgb()[2], 255);
  }
  TPicture damaged;
  EXPECT_FALSE(damaged.LoadFromFile(base + "/bad.jpg"));
  EXPECT_FALSE(damaged.LoadFromFile(base + "/missing.png"));
  EXPECT_EQ(damaged.Width(), 0);
}

// A chart's background picture fills the area inside its rims from its first
// paint; charts given the same file show the same picture, and a file that
// cannot be read leaves the chart's own colour.
TEST(Picture, AChartPaintsItsBackgroundFromItsFirstPaint) {
  ensure_application();
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  write_jpeg(base + "/plan.jpg", 64, 48, 20, 200, 30);
  QImage violet(16, 12, QImage::Format_RGB888);
  violet.fill(QColor(150, 0, 200));
  violet.save(QString::fromStdString(base + "/plan.png"));
  struct Case {
    std::string file;
    QColor inside;
  };
  const Case cases[] = {
      {"plan.jpg", QColor(20, 200, 30)},
      {"plan.jpg", QColor(20, 200, 30)},  // a second chart, the picture read once
      {"plan.png", QColor(150, 0, 200)},
      {"missing.jpg", QColor(0, 0, 0)},  // the chart's colour (black) shows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TForm form(nullptr);
    TRChart* chart = make_control<TRChart>(&form, &form, "chart");
    chart->SetBounds(0, 0, 200, 150);
    chart->SetBackgroundImage(String((base + "/" + c.file).c_str()));
    const QImage drawn = chart->widget()->grab().toImage();
    const QColor got = drawn.pixelColor(100, 75);
    EXPECT_NEAR(got.red(), c.inside.red(), 6);
    EXPECT_NEAR(got.green(), c.inside.green(), 6);
    EXPECT_NEAR(got.blue(), c.inside.blue(), 6);
    EXPECT_EQ(drawn.pixelColor(5, 5), QColor(255, 255, 255)) << "the rims keep the window colour";
  }
}
