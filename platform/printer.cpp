#include "platform/printer.h"

#include <QPainter>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/numeric.h"
#include "platform/controls.h"

namespace vorinth {

namespace {
constexpr Extended kA4WidthMm = 210.0L, kA4HeightMm = 297.0L;

// What a queue prints on when nobody chooses: CUPS's answer, not Qt's (Qt starts every printer on
// A4 and keeps it whenever the printer has A4).
struct QueueDefaults {
    QString paperKey;    // the driver's name for the paper, e.g. "Letter"
    QSizeF paperPoints;  // portrait
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int dpi = 0;         // 0: the driver does not say
};

int ParseDpi(const char* text) {
    int x = 0, y = 0;
    char unit[8] = {};
    if (!text) return 0;
    if (std::sscanf(text, "%dx%d%7s", &x, &y, unit) == 3) return std::strcmp(unit, "dpi") == 0 ? std::min(x, y) : 0;
    if (std::sscanf(text, "%d%7s", &x, unit) == 2) return std::strcmp(unit, "dpi") == 0 ? x : 0;
    return 0;
}

bool IsLandscape(const cups_dest_t* dest) {
    if (cupsGetOption("landscape", dest->num_options, dest->options)) return true;
    const char* o = cupsGetOption("orientation-requested", dest->num_options, dest->options);
    return o && (std::strcmp(o, "4") == 0 || std::strcmp(o, "5") == 0);
}

// The PPD API is deprecated but it is what applies the user's lpoptions (PageSize as well as media)
// to the driver's defaults exactly as the filters will.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool DefaultsFromPpd(const char* queue, cups_dest_t* dest, QueueDefaults& d) {
    const char* file = cupsGetPPD(queue);
    if (!file) return false;
    ppd_file_t* ppd = ppdOpenFile(file);
    unlink(file);
    if (!ppd) return false;
    ppdMarkDefaults(ppd);
    cupsMarkOptions(ppd, dest->num_options, dest->options);
    const ppd_size_t* size = ppdPageSize(ppd, nullptr);
    if (size && size->width > 0 && size->length > 0) {
        d.paperKey = QString::fromUtf8(size->name);
        d.paperPoints = QSizeF(size->width, size->length);
    }
    if (const ppd_choice_t* r = ppdFindMarkedChoice(ppd, "Resolution")) d.dpi = ParseDpi(r->choice);
    if (!d.dpi)
        if (const ppd_attr_t* a = ppdFindAttr(ppd, "DefaultResolution", nullptr)) d.dpi = ParseDpi(a->value);
    ppdClose(ppd);
    return !d.paperKey.isEmpty();
}
#pragma GCC diagnostic pop

// A driverless queue has no PPD; it reports its defaults as IPP attributes.
bool DefaultsFromIpp(cups_dest_t* dest, QueueDefaults& d) {
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) return false;
    cups_size_t size{};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 && size.length > 0) {
        d.paperKey = QString::fromUtf8(size.media);
        d.paperPoints = QSizeF(size.width * 72.0 / 2540.0, size.length * 72.0 / 2540.0);
    }
    if (ipp_attribute_t* r = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
        ipp_res_t units;
        int y = 0;
        const int x = ippGetResolution(r, 0, &y, &units);
        if (units == IPP_RES_PER_INCH) d.dpi = std::min(x, y);
    }
    if (ipp_attribute_t* o = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "orientation-requested")) {
        const int v = ippGetInteger(o, 0);
        if (v == 4 || v == 5) d.orientation = QPageLayout::Landscape;
    }
    cupsFreeDestInfo(info);
    return !d.paperKey.isEmpty();
}

std::optional<QueueDefaults> CupsDefaults(const QString& printerName) {
    // Qt names an instance "queue/instance", as lpoptions does.
    const QByteArray full = printerName.toUtf8();
    const int slash = full.indexOf('/');
    const QByteArray queue = slash < 0 ? full : full.left(slash);
    const QByteArray instance = slash < 0 ? QByteArray() : full.mid(slash + 1);
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) return std::nullopt;
    QueueDefaults d;
    const bool found = DefaultsFromPpd(queue.constData(), dest, d) || DefaultsFromIpp(dest, d);
    if (IsLandscape(dest)) d.orientation = QPageLayout::Landscape;
    cupsFreeDests(1, dest);
    if (!found) return std::nullopt;
    return d;
}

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
            for (int k = 0; k < 8; ++k) t[bits][3 * k] = t[bits][3 * k + 1] = t[bits][3 * k + 2] = (bits >> (7 - k) & 1) ? 255 : 0;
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
                                  (p[12] & 0x80u) >> 4 | (p[15] & 0x80u) >> 5 | (p[18] & 0x80u) >> 6 | (p[21] & 0x80u) >> 7;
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
    const QList<QPageSize> sizes = QPrinterInfo::printerInfo(printerName).supportedPageSizes();
    for (const QPageSize& s : sizes)
        if (s.key() == d.paperKey) return s;
    return QPageSize(d.paperPoints, QPageSize::Point, d.paperKey, QPageSize::FuzzyMatch);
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
        if (const std::optional<QueueDefaults> d = CupsDefaults(printer_->printerName())) {
            printer_->setPageSize(PrinterPage(printer_->printerName(), *d));
            printer_->setPageOrientation(d->orientation);
            // Without a word from the driver the page is drawn at the most the raster allows.
            printer_->setResolution(d->dpi > 0 ? d->dpi : kMaxDpi);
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
    if (page_) throw PrinterError("印刷中です");
    if (!HasOutput())
        throw PrinterError("プリンタがありません。プリンタを追加するか、印刷設定で「PDF ファイルに出力」を選んでください。");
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
        throw PrinterError(("「" + OutputName() + "」に印刷できません: 印刷システムが文書を受け付けませんでした")
                               .toStdString());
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
        throw PrinterError(("「" + OutputName() + "」に印刷できません: 印刷システムがエラーを返しました").toStdString());
}

void TPrinter::PrintPages(int32_t pages, const std::function<void(int32_t, PixelBuffer&)>& draw) {
    if (page_) throw PrinterError("Printing in progress");
    if (!HasOutput())
        throw PrinterError(
            "No printer is installed. Install a printer, or choose \"Print to File (PDF)\" in 印刷設定.");
    if (pages <= 0) return;
    const int32_t w = PageWidth(), h = PageHeight();
    printer_->setDocName(QString());
    printer_->setFullPage(false);
    QPainter painter;
    if (!painter.begin(printer_.get()))
        throw PrinterError(("Printing to \"" + OutputName() + "\" failed: the print system refused the document.")
                               .toStdString());
    painter.setRenderHint(QPainter::LosslessImageRendering);
    try {
        for (int32_t n = 0; n < pages; ++n) {
            if (n > 0 && !printer_->newPage()) throw PrinterError(("Printing to \"" + OutputName() + "\" failed.").toStdString());
            QImage image;
            {
                PixelBuffer raster(w, h);
                draw(n, raster);
                image = MonoPage(raster);
                if (image.isNull()) image = ImageOf(raster).convertToFormat(QImage::Format_RGB32);
            }
            if (image.isNull()) throw PrinterError("Not enough memory for the page");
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
    const QString printerBefore = printer_->printerName();
    const QPrinter::OutputFormat formatBefore = printer_->outputFormat();
    const QPageLayout layoutBefore = printer_->pageLayout();
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        // The dialog tells nothing of what the user touched. A paper or orientation that differs from
        // before was chosen, unless another printer was picked and it is that printer's own default,
        // which the dialog shows for a new printer by itself.
        const QPageLayout layout = printer_->pageLayout();
        const bool otherPrinter =
            printer_->printerName() != printerBefore || printer_->outputFormat() != formatBefore;
        std::optional<QueueDefaults> own;
        if (otherPrinter && printer_->outputFormat() == QPrinter::NativeFormat)
            own = CupsDefaults(printer_->printerName());
        const bool ownPaper = own && PrinterPage(printer_->printerName(), *own).isEquivalentTo(layout.pageSize());
        const bool ownOrientation = own && own->orientation == layout.orientation();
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

}  // namespace vorinth
