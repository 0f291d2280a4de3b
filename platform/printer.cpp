#include "platform/printer.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <array>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "base/units.h"
#include "cups/queue_defaults.h"
#include "platform/controls.h"

namespace vorinth {

namespace {

// A page of nothing but black and white as one bit a pixel, the same pixels in a 24th of the data
// for the print system to compress and carry; a null image when any pixel has another colour.
QImage MonoPage(const PixelBuffer& page) {
    const int32_t w = page.Width(), h = page.Height();
    QImage mono(w, h, QImage::Format_Mono);
    if (mono.isNull()) return mono;
    // index 0 black, 1 white: the table Qt's PDF engine writes as a one-bit image
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Eight pixels as they are when every one is black or white, for the byte of their bits; a row
    // that does not read back the same from its bits has another colour somewhere.
    static const auto expand = [] {
        std::array<std::array<uint8_t, 24>, 256> t{};
        for (int bits = 0; bits < 256; ++bits)
            for (int k = 0; k < 8; ++k)
                t[bits][3 * k] = t[bits][3 * k + 1] = t[bits][3 * k + 2] = (bits >> (7 - k) & 1) ? 255 : 0;
        return t;
    }();
    const int32_t whole = w / 8, rest = w % 8;
    std::vector<uint8_t> again(static_cast<size_t>(page.Stride()) + 24);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = page.Row(y);
        uchar* out = mono.scanLine(y);
        uint8_t* back = again.data();
        const uint8_t* p = row;
        for (int32_t i = 0; i < whole; ++i, p += 24, back += 24) {
            const unsigned bits = (p[0] & 0x80u) | (p[3] & 0x80u) >> 1 | (p[6] & 0x80u) >> 2 | (p[9] & 0x80u) >> 3 |
                                  (p[12] & 0x80u) >> 4 | (p[15] & 0x80u) >> 5 | (p[18] & 0x80u) >> 6 |
                                  (p[21] & 0x80u) >> 7;
            out[i] = static_cast<uchar>(bits);
            std::memcpy(back, expand[bits].data(), 24);
        }
        if (rest) {
            unsigned bits = 0;
            for (int k = 0; k < rest; ++k) bits |= (p[3 * k] & 0x80u) >> k;
            out[whole] = static_cast<uchar>(bits);
            std::memcpy(back, expand[bits].data(), 24);
        }
        if (std::memcmp(again.data(), row, static_cast<size_t>(page.Stride())) != 0) return QImage();
    }
    return mono;
}

// The printer's own entry for the paper, so that the job names it as the driver does.
QPageSize PrinterPage(const QString& printerName, const QueueDefaults& d) {
    const QString key = QString::fromStdString(d.PaperKey);
    const QList<QPageSize> sizes = QPrinterInfo::printerInfo(printerName).supportedPageSizes();
    for (const QPageSize& s : sizes)
        if (s.key() == key) return s;
    return QPageSize(QSizeF(d.WidthPt, d.HeightPt), QPageSize::Point, key, QPageSize::FuzzyMatch);
}
}  // namespace

TPrinter::TPrinter() { Reset(); }
TPrinter::~TPrinter() = default;

void TPrinter::Reset() {
    page_.reset();
    canvas_.reset();
    chosenPage_.reset();
    chosenOrientation_.reset();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull()) printer_->setPrinterName(def.printerName());
    TakePrinterDefaults();
    CapResolution();
}

void TPrinter::SelectPrinter(const QString& name) {
    printer_->setOutputFormat(QPrinter::NativeFormat);
    printer_->setOutputFileName(QString());
    printer_->setPrinterName(name);
    TakePrinterDefaults();
    CapResolution();
    // Qt quietly keeps its former queue for a name it does not know; printing there would be a surprise.
    if (QPrinterInfo::printerInfo(name).isNull()) hasOutput_ = false;
}

void TPrinter::TakePrinterDefaults() {
    if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->printerName().isEmpty()) {
        // What a queue prints on when nobody chooses: CUPS's answer, not Qt's (Qt starts every printer
        // on A4 and keeps it whenever the printer has A4).
        if (const std::optional<QueueDefaults> d = CupsQueueDefaults(printer_->printerName().toStdString())) {
            const ExportPage page = PageOfQueue(*d);
            printer_->setPageSize(PrinterPage(printer_->printerName(), *d));
            printer_->setPageOrientation(page.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
            printer_->setResolution(page.Dpi);
        }
    } else if (printer_->outputFormat() == QPrinter::PdfFormat) {
        // A PDF has no device resolution of its own: the page goes in as fine as the raster allows.
        printer_->setResolution(kMaxDpi);
    }
    if (chosenPage_) printer_->setPageSize(*chosenPage_);
    if (chosenOrientation_) printer_->setPageOrientation(*chosenOrientation_);
}

void TPrinter::SelectFile(const QString& pdfPath) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfPath);
    TakePrinterDefaults();
    CapResolution();
}

void TPrinter::CapResolution() {
    // A page is kept as one raster; beyond 600 dpi it would take several hundred megabytes. Below
    // that the printer's own resolution stands.
    if (printer_->resolution() > kMaxDpi) printer_->setResolution(kMaxDpi);
    CheckOutput();
}

void TPrinter::CheckOutput() {
    // Qt silently falls back to PDF output with no file name when there is no printer, and keeps a
    // queue name that CUPS does not know; neither can print.
    if (printer_->outputFormat() == QPrinter::PdfFormat) hasOutput_ = !printer_->outputFileName().isEmpty();
    else
        hasOutput_ = !printer_->printerName().isEmpty() && !QPrinterInfo::printerInfo(printer_->printerName()).isNull();
}

bool TPrinter::HasOutput() const { return hasOutput_; }

QString TPrinter::OutputName() const {
    if (printer_->outputFormat() == QPrinter::PdfFormat) return printer_->outputFileName();
    return printer_->printerName();
}

int32_t TPrinter::PageWidth() const {
    if (!HasOutput()) return StandInPage().WidthPx();
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).width();
}

int32_t TPrinter::PageHeight() const {
    if (!HasOutput()) return StandInPage().HeightPx();
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
}

int32_t TPrinter::PixelsPerInchX() const { return HasOutput() ? printer_->resolution() : StandInPage().Dpi; }
int32_t TPrinter::PixelsPerInchY() const { return PixelsPerInchX(); }

void TPrinter::BeginDoc() {
    if (page_) throw PrinterError("印刷中です");
    if (!HasOutput())
        throw PrinterError(
            "プリンタがありません。プリンタを追加するか、印刷設定で「PDF ファイルに出力」を選んでください。");
    page_ = std::make_unique<PixelBuffer>(PageWidth(), PageHeight());
    canvas_ = std::make_unique<TCanvas>(page_.get());
}

TCanvas& TPrinter::Canvas() {
    if (!canvas_) throw PrinterError("印刷中ではありません");
    return *canvas_;
}

void TPrinter::Abort() {
    canvas_.reset();
    page_.reset();
}

void TPrinter::EndDoc() {
    if (!page_) throw PrinterError("印刷中ではありません");
    struct Closer {
        TPrinter* p;
        ~Closer() { p->Abort(); }
    } closer{this};
    printer_->setDocName(QString());
    printer_->setFullPage(false);
    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw PrinterError(
            ("「" + OutputName() + "」に印刷できません: 印刷システムが文書を受け付けませんでした").toStdString());
    // The PDF engine would store the page as JPEG otherwise, blurring thin lines.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    QImage mono = MonoPage(*page_);
    if (!mono.isNull()) {
        Abort();
        painter.drawImage(QPoint(0, 0), mono);
    } else {
        // Qt's engines work on 32-bit pixels and would convert a copy of the page; converting it here
        // lets the raster go before Qt makes its own data, which keeps the peak near two pages, not three.
        QImage page = ImageOf(*page_).convertToFormat(QImage::Format_RGB32);
        Abort();
        if (page.isNull()) throw PrinterError("ページを作るメモリが足りません");
        painter.drawImage(QPoint(0, 0), page);
    }
    const bool ended = painter.end();
    if (!ended || printer_->printerState() == QPrinter::Error)
        throw PrinterError(
            ("「" + OutputName() + "」に印刷できません: 印刷システムがエラーを返しました").toStdString());
}

void TPrinter::PrintPages(int32_t pages, const std::function<void(int32_t, PixelBuffer&)>& draw) {
    if (page_) throw PrinterError("印刷中です");
    if (!HasOutput())
        throw PrinterError(
            "プリンタがありません。プリンタを追加するか、印刷設定で「PDF ファイルに出力」を選んでください。");
    if (pages <= 0) return;
    const int32_t w = PageWidth(), h = PageHeight();
    printer_->setDocName(QString());
    printer_->setFullPage(false);
    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw PrinterError(
            ("「" + OutputName() + "」に印刷できません: 印刷システムが文書を受け付けませんでした").toStdString());
    painter.setRenderHint(QPainter::LosslessImageRendering);
    try {
        for (int32_t n = 0; n < pages; ++n) {
            if (n > 0 && !printer_->newPage())
                throw PrinterError(
                    ("「" + OutputName() + "」に印刷できません: 印刷システムがエラーを返しました").toStdString());
            QImage image;
            {
                PixelBuffer raster(w, h);
                draw(n, raster);
                image = MonoPage(raster);
                if (image.isNull()) image = ImageOf(raster).convertToFormat(QImage::Format_RGB32);
            }
            if (image.isNull()) throw PrinterError("ページを作るメモリが足りません");
            painter.drawImage(QPoint(0, 0), image);
        }
    } catch (...) {
        // The job goes no further: what was drawn so far is dropped with it.
        printer_->abort();
        painter.end();
        throw;
    }
    const bool ended = painter.end();
    if (!ended || printer_->printerState() == QPrinter::Error)
        throw PrinterError(
            ("「" + OutputName() + "」に印刷できません: 印刷システムがエラーを返しました").toStdString());
}

bool TPrinter::ExecuteSetupDialog(QWidget* parent) {
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setWindowTitle(QStringLiteral("印刷設定"));
    // Only the settings are chosen here; printing is the Print button's job.
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setText(QStringLiteral("OK"));
    const QString printerBefore = printer_->printerName();
    const QPrinter::OutputFormat formatBefore = printer_->outputFormat();
    const QPageLayout layoutBefore = printer_->pageLayout();
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        // The dialog tells nothing of what the user touched. A paper or orientation that differs from
        // before was chosen, unless another printer was picked and it is that printer's own default,
        // which the dialog shows for a new printer by itself.
        const QPageLayout layout = printer_->pageLayout();
        const bool otherPrinter = printer_->printerName() != printerBefore || printer_->outputFormat() != formatBefore;
        std::optional<QueueDefaults> own;
        if (otherPrinter && printer_->outputFormat() == QPrinter::NativeFormat)
            own = CupsQueueDefaults(printer_->printerName().toStdString());
        const bool ownPaper = own && PrinterPage(printer_->printerName(), *own).isEquivalentTo(layout.pageSize());
        const bool ownOrientation =
            own && (own->Landscape ? QPageLayout::Landscape : QPageLayout::Portrait) == layout.orientation();
        if (!layout.pageSize().isEquivalentTo(layoutBefore.pageSize()) && !ownPaper) chosenPage_ = layout.pageSize();
        if (layout.orientation() != layoutBefore.orientation() && !ownOrientation)
            chosenOrientation_ = layout.orientation();
        if (otherPrinter) TakePrinterDefaults();
    }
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

ExportPage PageOfPrinter(TPrinter& printer) {
    if (!printer.HasOutput()) return StandInPage();
    const QPageLayout layout = printer.Native().pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    ExportPage page;
    page.Paper = PaperSize{full.width(), full.height()};
    page.Margins = PageMargins{paint.left(), paint.top(), full.width() - paint.right(), full.height() - paint.bottom()};
    page.Dpi = printer.PixelsPerInchX();
    page.PrintableWidthPx = printer.PageWidth();
    page.PrintableHeightPx = printer.PageHeight();
    return page;
}

ExportPage KitPageOfPrinter(TPrinter& printer) {
    const ExportPage page = PageOfPrinter(printer);
    const bool toFile = !printer.HasOutput() || printer.Native().outputFormat() == QPrinter::PdfFormat;
    return toFile ? WithFileMargins(page) : page;
}

}  // namespace vorinth
