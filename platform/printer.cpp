#include "platform/printer.h"

#include <QPainter>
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

void TPrinter::CapResolution() {
    // A page is kept as one raster; more than 600 dpi would make it several hundred megabytes.
    int best = 0;
    for (int r : printer_->supportedResolutions())
        if (r <= kMaxDpi && r > best) best = r;
    if (printer_->resolution() > kMaxDpi || best == 0) printer_->setResolution(best ? best : kMaxDpi);
}

bool TPrinter::HasOutput() const {
    return !(printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty());
}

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
    painter.drawImage(QPoint(0, 0), ImageOf(*page_));
    const bool ended = painter.end();
    if (!ended || printer_->printerState() == QPrinter::Error)
        throw PrinterError(("Printing to \"" + OutputName() + "\" failed.").toStdString());
}

bool TPrinter::ExecuteSetupDialog(QWidget* parent) {
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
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
