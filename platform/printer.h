#pragma once
// The current printer. A page is a raster canvas at the printer's resolution, handed to the
// print system as one image at true size when the document ends.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "base/canvas.h"
#include "sheet/page.h"

class QWidget;

namespace vorinth {

class PrinterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPrinter;

// The page the printer would print: its paper, margins, resolution and printable pixels; the A4
// 600 dpi stand-in (StandInPage) when there is nothing to print to. The model's one page type, as the
// command line makes it from CUPS.
ExportPage PageOfPrinter(TPrinter& printer);
// The page a kit is laid out for: the printer's, where a printer prints it; going into a file (no
// printer, or printing to a PDF file) it keeps the command line's margins, so any printer prints it whole.
ExportPage KitPageOfPrinter(TPrinter& printer);

class TPrinter {
public:
    TPrinter();
    ~TPrinter();

    // Printable page in device pixels and the resolution, for the printer, paper and orientation
    // now chosen. A printer starts with its own default paper, orientation and resolution as CUPS
    // reports them (the queue's and the user's lpoptions); a paper or orientation chosen in the
    // setup dialog replaces them for every printer from then on. With nothing to print to, an A4
    // portrait page at 600 dpi stands in.
    int32_t PageWidth() const;
    int32_t PageHeight() const;
    int32_t PixelsPerInchX() const;
    int32_t PixelsPerInchY() const;
    // False while no printer is installed and no file was chosen to print to.
    bool HasOutput() const;
    QString OutputName() const;

    void BeginDoc();  // refused while a document is open
    TCanvas& Canvas();
    void EndDoc();  // sends the page; throws when the print system does not take it
    void Abort();   // drops an open document
    // Several pages in one job, each drawn into a fresh printable-area raster of PageWidth x
    // PageHeight pixels when its turn comes, so that only one page is held at a time. Throws as
    // BeginDoc and EndDoc do; refused while a document is open.
    void PrintPages(int32_t pages, const std::function<void(int32_t page, PixelBuffer& raster)>& draw);
    bool Printing() const { return page_ != nullptr; }

    // The print-setup dialog (printer, paper, orientation, print to file); true when confirmed.
    bool ExecuteSetupDialog(QWidget* parent);

    QPrinter& Native() { return *printer_; }
    // Picks the default printer again after the set of printers changed, and forgets the paper and
    // orientation chosen in the dialog.
    void Reset();
    // Prints to the named queue from now on, as the setup dialog would.
    void SelectPrinter(const QString& name);
    // Prints into a PDF file from now on, as the dialog's print-to-file does; an empty name means nowhere.
    void SelectFile(const QString& pdfPath);

private:
    void TakePrinterDefaults();
    void CapResolution();
    void CheckOutput();
    bool hasOutput_ = false;
    std::optional<QPageSize> chosenPage_;
    std::optional<QPageLayout::Orientation> chosenOrientation_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<PixelBuffer> page_;
    std::unique_ptr<TCanvas> canvas_;
};

// The program's current printer, made on first use.
TPrinter& Printer();
// Before the application object goes: Qt's printer must not outlive it.
void ReleasePrinter();

}  // namespace vorinth
