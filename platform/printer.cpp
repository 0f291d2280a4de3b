#include "platform/printer.h"

#include <QPainter>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinterInfo>

#include "platform/controls.h"
#include "platform/numeric.h"

namespace vorinth {

namespace {
constexpr Extended kA4WidthMm = 210.0L, kA4HeightMm = 297.0L;
}

TPrinter::TPrinter() { Reset(); }
TPrinter::~TPrinter() = default;

void TPrinter::Reset() {
    page_.reset();
    canvas_.reset();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull()) printer_->setPrinterName(def.printerName());
    CapResolution();
}

void TPrinter::SelectPrinter(const QString& name) {
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setOutputFileName(QString());
    printer_->setPrinterName(name);
    CapResolution();
    // Qt quietly keeps its former queue for a name it does not know; printing there would be a surprise.
    if (QPrinterInfo::printerInfo(name).isNull()) hasOutput_ = false;
}

void TPrinter::SelectFile(const QString& pdfPath) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfPath);
    CapResolution();
}

void TPrinter::CapResolution() {
    // A page is kept as one raster; beyond 600 dpi it would take several hundred megabytes. Below
    // that the printer's own resolution stands: the print system takes any, the list a driver
    // reports is often just a nominal 72.
    if (printer_->resolution() > kMaxDpi) printer_->setResolution(kMaxDpi);
    CheckOutput();
}

void TPrinter::CheckOutput() {
    // Qt silently falls back to PDF output with no file name when there is no printer, and keeps a
    // queue name that CUPS does not know; neither can print.
    if (printer_->outputFormat() == QPrinter::PdfFormat)
        hasOutput_ = !printer_->outputFileName().isEmpty();
    else
        hasOutput_ = !printer_->printerName().isEmpty() && !QPrinterInfo::printerInfo(printer_->printerName()).isNull();
}

bool TPrinter::HasOutput() const { return hasOutput_; }

QString TPrinter::OutputName() const {
    if (printer_->outputFormat() == QPrinter::PdfFormat) return printer_->outputFileName();
    return printer_->printerName();
}

int32_t TPrinter::PageWidth() const {
    if (!HasOutput()) return Round(kA4WidthMm / 25.4L * kMaxDpi);
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).width();
}

int32_t TPrinter::PageHeight() const {
    if (!HasOutput()) return Round(kA4HeightMm / 25.4L * kMaxDpi);
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
}

int32_t TPrinter::PixelsPerInchX() const { return HasOutput() ? printer_->resolution() : kMaxDpi; }
int32_t TPrinter::PixelsPerInchY() const { return PixelsPerInchX(); }

void TPrinter::BeginDoc() {
    if (page_) throw PrinterError("Printing in progress");
    if (!HasOutput())
        throw PrinterError(
            "No printer is installed. Install a printer, or choose \"Print to File (PDF)\" in 印刷設定.");
    page_ = std::make_unique<PixelBuffer>(PageWidth(), PageHeight());
    canvas_ = std::make_unique<TCanvas>(page_.get());
}

TCanvas& TPrinter::Canvas() {
    if (!canvas_) throw PrinterError("Printer is not printing");
    return *canvas_;
}

void TPrinter::Abort() {
    canvas_.reset();
    page_.reset();
}

void TPrinter::EndDoc() {
    if (!page_) throw PrinterError("Printer is not printing");
    struct Closer {
        TPrinter* p;
        ~Closer() { p->Abort(); }
    } closer{this};
    printer_->setDocName(QString());
    printer_->setFullPage(false);
    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw PrinterError(("Printing to \"" + OutputName() + "\" failed: the print system refused the document.")
                               .toStdString());
    // The PDF engine would store the page as JPEG otherwise, blurring thin lines.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // Qt's engines work on 32-bit pixels and would convert a copy of the page; converting it here
    // lets the raster go before Qt makes its own data, which keeps the peak near two pages, not three.
    QImage page = ImageOf(*page_).convertToFormat(QImage::Format_RGB32);
    Abort();
    if (page.isNull()) throw PrinterError("Not enough memory for the page");
    painter.drawImage(QPoint(0, 0), page);
    const bool ended = painter.end();
    if (!ended || printer_->printerState() == QPrinter::Error)
        throw PrinterError(("Printing to \"" + OutputName() + "\" failed.").toStdString());
}

bool TPrinter::ExecuteSetupDialog(QWidget* parent) {
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setWindowTitle(QStringLiteral("印刷設定"));
    // Only the settings are chosen here; printing is the Print button's job.
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setText(QStringLiteral("OK"));
    const bool ok = dialog.exec() == QDialog::Accepted;
    CapResolution();
    return ok;
}

namespace {
std::unique_ptr<TPrinter>& PrinterSlot() {
    static std::unique_ptr<TPrinter> printer;
    return printer;
}
}  // namespace

TPrinter& Printer() {
    auto& slot = PrinterSlot();
    if (!slot) slot = std::make_unique<TPrinter>();
    return *slot;
}

void ReleasePrinter() { PrinterSlot().reset(); }

}  // namespace vorinth
