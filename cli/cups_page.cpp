#include "cli/cups_page.h"

#include <cups/cups.h>

#include <algorithm>

namespace vorinth {

namespace {
constexpr int32_t kMaxDpi = 600;

int32_t DefaultResolution(cups_dest_t* dest, cups_dinfo_t* info) {
    ipp_attribute_t* attr = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution");
    if (!attr) return kMaxDpi;
    ipp_res_t units = IPP_RES_PER_INCH;
    int yres = 0;
    int xres = ippGetResolution(attr, 0, &yres, &units);
    if (units == IPP_RES_PER_CM) xres = static_cast<int>(xres * 2.54 + 0.5);
    return xres > 0 ? std::min(xres, kMaxDpi) : kMaxDpi;
}
}  // namespace

std::optional<ExportPage> CupsDefaultPage() {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return std::nullopt;
    std::optional<ExportPage> page;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        cups_size_t size{};
        if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 && size.length > 0) {
            ExportPage p;
            // CUPS gives hundredths of a millimetre.
            p.Paper = PaperSize{size.width / 100.0L, size.length / 100.0L};
            p.Margins = PageMargins{size.left / 100.0L, size.top / 100.0L, size.right / 100.0L, size.bottom / 100.0L};
            p.Dpi = DefaultResolution(dest, info);
            page = p;
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return page;
}

}  // namespace vorinth
