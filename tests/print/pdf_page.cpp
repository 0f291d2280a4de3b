/*
 * Runs poppler's tools through the shell and parses what they give into a gray bitmap or a list of
 * images. The search for dark runs needs only such a bitmap. It takes the scale from the bitmap's
 * dpi, so pages from another renderer can be measured the same way.
 */
#include "tests/print/pdf_page.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/shell.h"

using vorinth::testing::Shell;

GrayPage RenderPdf(const std::filesystem::path& pdf, int dpi, int pageNumber) {
    const std::filesystem::path prefix = pdf.string() + ".render";
    const std::string n = std::to_string(pageNumber);
    Shell("pdftoppm -gray -singlefile -f " + n + " -l " + n + " -r " + std::to_string(dpi) + " " + ShellQuoted(pdf) +
          " " + ShellQuoted(prefix) + " 2>&1");
    const std::filesystem::path pgm = prefix.string() + ".pgm";
    std::ifstream f(pgm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    GrayPage page;
    f >> magic >> page.width >> page.height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels; left unread, it would
    // shift the page by one pixel.
    f.get();
    // If no file could be opened, magic stays empty, so that case throws here too.
    if (magic != "P5" || maxval != 255 || page.width <= 0 || page.height <= 0)
        throw std::runtime_error("unexpected render of " + pdf.string());
    page.dpi = dpi;
    page.pixels.resize(static_cast<size_t>(page.width) * page.height);
    f.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    std::filesystem::remove(pgm);
    return page;
}

std::vector<PdfImage> Images(const std::filesystem::path& pdf) {
    std::istringstream lines(Shell("pdfimages -list " + ShellQuoted(pdf)));
    std::vector<PdfImage> images;
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        if (n++ < 2) continue;  // header lines
        std::istringstream cols(line);
        std::vector<std::string> c;
        for (std::string col; cols >> col;) c.push_back(col);
        if (c.size() < 14) continue;
        // The "object ID" heading covers two words of a row, which puts x-ppi at index 12.
        images.push_back({c[8], std::stoi(c[12]), std::stoi(c[7])});  // columns "enc", "x-ppi" and "bpc"
    }
    return images;
}

std::vector<DarkRun> HorizontalRuns(const GrayPage& page, double minMm, double maxMm, int dark) {
    std::vector<DarkRun> runs;
    std::vector<DarkRun> previousRow;
    for (int y = 0; y < page.height; ++y) {
        std::vector<DarkRun> row;
        for (int x = 0; x < page.width;) {
            if (page.at(x, y) >= dark) {
                ++x;
                continue;
            }
            int e = x;
            while (e < page.width && page.at(e, y) < dark) ++e;
            // e is one past the last dark pixel; 1134 pixels at 600 dpi give 48.006 mm.
            const double mm = page.Mm(e - x);
            if (mm >= minMm && mm <= maxMm) row.push_back({y, x, e - x});
            x = e;
        }
        for (const auto& r : row) {
            bool repeat = false;
            for (const auto& p : previousRow)
                repeat |= std::abs(p.x0 - r.x0) <= 2 && std::abs(p.length - r.length) <= 3;
            if (!repeat) runs.push_back(r);
        }
        // Repeats are kept as well, so a line three rows thick still counts once: its third row
        // matches the second.
        previousRow = row;
    }
    return runs;
}
