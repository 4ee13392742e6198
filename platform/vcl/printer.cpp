// The printer of the window layer on Qt's print support. With no printer
// installed a job is written as a PDF file into the print folder.
#include <QDateTime>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdlib>

#include "platform/vcl/vcl_qt.h"

// The painter is declared after the printer and so is destroyed before it, while the device it
// draws on still exists.
struct TPrinter::Impl {
  QPrinter printer{QPrinter::HighResolution};
  QPainter painter;
  bool to_pdf = false;
};

TPrinter::TPrinter() : impl_(new Impl) {
  // Decided once, at construction; a printer installed later does not change the mode.
  impl_->to_pdf = QPrinterInfo::availablePrinters().isEmpty();
  QPrinter& p = impl_->printer;
  p.setResolution(600);
  if (impl_->to_pdf) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setFullPage(true);
  }
  Title = "durovazod";
  Orientation.bind([this](const TPrinterOrientation& o) {
    impl_->printer.setPageOrientation(o == poLandscape ? QPageLayout::Landscape
                                                       : QPageLayout::Portrait);
  });
}

TPrinter::~TPrinter() {
  // A job still open is closed first, so that its last page is finished before the printer goes.
  if (printing_) EndDoc();
  delete impl_;
}

std::string TPrinter::PrintFolder() {
  const char* env = getenv("DUROVAZOD_PRINTS");
  // A variable that is unset and one that is empty both give the relative folder "prints".
  return env && *env ? env : "prints";
}

int TPrinter::PageWidth() const {
  return impl_->printer.pageLayout().paintRectPixels(impl_->printer.resolution()).width();
}

int TPrinter::PageHeight() const {
  return impl_->printer.pageLayout().paintRectPixels(impl_->printer.resolution()).height();
}

void TPrinter::BeginDoc() {
  if (printing_) return;
  QPrinter& p = impl_->printer;
  p.setDocName(qs(Title));
  if (impl_->to_pdf) {
    // The running number keeps apart two jobs started within the same second.
    static int job = 0;
    QDir().mkpath(QString::fromStdString(PrintFolder()));
    QString file = QString("%1/print_%2_%3.pdf")
                       .arg(QString::fromStdString(PrintFolder()))
                       .arg(QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss"))
                       .arg(++job);
    p.setOutputFileName(file);
    last_file = file.toStdString();
  }
  // When the painter cannot start, printing_ stays false, so NewPage and EndDoc do nothing and the
  // canvas gets no painter.
  if (!impl_->painter.begin(&p)) return;
  canvas_.set_painter(&impl_->painter);
  printing_ = true;
}

void TPrinter::NewPage() {
  if (printing_) impl_->printer.newPage();
}

void TPrinter::EndDoc() {
  if (!printing_) return;
  impl_->painter.end();
  canvas_.set_painter(nullptr);
  printing_ = false;
}

TPrinter* Printer() {
  // Made at the first call and never deleted, so its destructor does not close a job at exit;
  // callers have to call EndDoc.
  static TPrinter* printer = new TPrinter;
  return printer;
}
