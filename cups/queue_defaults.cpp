/*
 * Asks CUPS for a destination and fills one QueueDefaults from its PPD or, where that yields no
 * paper, from its IPP attributes. Both readers share that record and report success by whether
 * PaperKey was filled, so the key must be set only along with a usable size. Lengths end up in
 * millimetres with the paper upright; orientation is kept as a flag, and PageOfQueue turns the
 * page at the end.
 */
#include "cups/queue_defaults.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/units.h"

namespace vorinth {

namespace {

// To whole hundredths of a millimetre, as CUPS itself turns a PPD's points into IPP sizes.
double MmOfPoints(double pt) { return std::round(pt * 2540.0 / 72.0) / 100.0; }

int ParseDpi(const char* text) {
    int x = 0, y = 0;
    char unit[8] = {};
    if (!text) return 0;
    // "600x1200dpi" gives 600, the smaller of the two. "600dpi" stops at the missing x and is left
    // to the next pattern; a unit other than dpi gives 0, which means unknown.
    if (std::sscanf(text, "%dx%d%7s", &x, &y, unit) == 3) return std::strcmp(unit, "dpi") == 0 ? std::min(x, y) : 0;
    if (std::sscanf(text, "%d%7s", &x, unit) == 2) return std::strcmp(unit, "dpi") == 0 ? x : 0;
    return 0;
}

bool IsLandscape(const cups_dest_t* dest) {
    // The option's presence is enough here; its value is not looked at.
    if (cupsGetOption("landscape", dest->num_options, dest->options)) return true;
    const char* o = cupsGetOption("orientation-requested", dest->num_options, dest->options);
    // In IPP, 4 is landscape and 5 reverse landscape.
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
    // cupsGetPPD leaves a temporary file for the caller to delete. The PPD has been read by now,
    // and deleting it before the check covers a failed open too.
    unlink(file);
    if (!ppd) return false;
    ppdMarkDefaults(ppd);
    // Has to follow ppdMarkDefaults, which would otherwise put the driver's choices back over the
    // user's.
    cupsMarkOptions(ppd, dest->num_options, dest->options);
    const ppd_size_t* size = ppdPageSize(ppd, nullptr);
    if (size && size->width > 0 && size->length > 0) {
        d.PaperKey = size->name;
        d.WidthPt = size->width;
        d.HeightPt = size->length;
        // PWG sizes are in hundredths of a millimetre, so A4's 21000 becomes 210. Without a match
        // the points are converted: 612 gives 215.9.
        if (const pwg_media_t* pwg = pwgMediaForPPD(size->name)) {
            d.WidthMm = pwg->width / 100.0;
            d.HeightMm = pwg->length / 100.0;
        } else {
            d.WidthMm = MmOfPoints(size->width);
            d.HeightMm = MmOfPoints(size->length);
        }
        // The imageable area's corners count from the lower left of the paper.
        d.LeftMm = MmOfPoints(std::max(0.0f, size->left));
        d.BottomMm = MmOfPoints(std::max(0.0f, size->bottom));
        // The right and top edges are positions, not margins: on paper 612 points wide an edge at
        // 594 leaves 18 points, or 6.35 mm.
        d.RightMm = MmOfPoints(std::max(0.0f, size->width - size->right));
        d.TopMm = MmOfPoints(std::max(0.0f, size->length - size->top));
    }
    if (const ppd_choice_t* r = ppdFindMarkedChoice(ppd, "Resolution")) d.Dpi = ParseDpi(r->choice);
    // Also reached when a marked resolution exists but ParseDpi could not read it.
    if (!d.Dpi)
        if (const ppd_attr_t* a = ppdFindAttr(ppd, "DefaultResolution", nullptr)) d.Dpi = ParseDpi(a->value);
    ppdClose(ppd);
    return !d.PaperKey.empty();
}
#pragma GCC diagnostic pop

// A driverless queue has no PPD; it reports its defaults as IPP attributes.
bool DefaultsFromIpp(cups_dest_t* dest, QueueDefaults& d) {
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) return false;
    cups_size_t size{};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 && size.length > 0) {
        // CUPS gives hundredths of a millimetre.
        d.PaperKey = size.media;
        // Back to points at 2540 hundredths of a millimetre to the inch: 21590 gives 612.
        d.WidthPt = size.width * 72.0 / 2540.0;
        d.HeightPt = size.length * 72.0 / 2540.0;
        d.WidthMm = size.width / 100.0;
        d.HeightMm = size.length / 100.0;
        d.LeftMm = size.left / 100.0;
        d.TopMm = size.top / 100.0;
        d.RightMm = size.right / 100.0;
        d.BottomMm = size.bottom / 100.0;
    }
    if (ipp_attribute_t* r = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int y = 0;
        const int x = ippGetResolution(r, 0, &y, &units);
        const int dots = std::min(x, y);
        // Dots per centimetre are converted and rounded, so 118 becomes 300; with any other unit
        // Dpi stays as it was.
        if (units == IPP_RES_PER_INCH) d.Dpi = dots;
        else if (units == IPP_RES_PER_CM) d.Dpi = static_cast<int>(std::lround(dots * 2.54));
    }
    if (ipp_attribute_t* o = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "orientation-requested")) {
        const int v = ippGetInteger(o, 0);
        if (v == 4 || v == 5) d.Landscape = true;
    }
    // The attributes found above belong to `info`, so it is released only after they have been
    // read.
    cupsFreeDestInfo(info);
    return !d.PaperKey.empty();
}

}  // namespace

std::optional<QueueDefaults> CupsQueueDefaults(const std::string& name) {
    const size_t slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    // Null asks CUPS for the default destination, or for the queue without an instance:
    // "office/draft" splits into "office" and "draft", and "office" alone has none.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(),
                                         instance.empty() ? nullptr : instance.c_str());
    if (!dest) return std::nullopt;
    QueueDefaults d;
    // The default destination's own name, for its PPD.
    const bool found = DefaultsFromPpd(dest->name, dest, d) || DefaultsFromIpp(dest, d);
    // Can only switch landscape on, so an orientation found through IPP stands. It reads the
    // destination's options and must come before they are freed.
    if (IsLandscape(dest)) d.Landscape = true;
    cupsFreeDests(1, dest);
    if (!found) return std::nullopt;
    return d;
}

ExportPage PageOfQueue(const QueueDefaults& d) {
    ExportPage p;
    p.Paper = PaperSize{d.WidthMm, d.HeightMm};
    p.Margins = PageMargins{d.LeftMm, d.TopMm, d.RightMm, d.BottomMm};
    p.Dpi = d.Dpi > 0 ? std::min(d.Dpi, kMaxDpi) : kMaxDpi;
    // The margins were filled for upright paper, so they are turned together with it.
    return d.Landscape ? Landscaped(p) : p;
}

}  // namespace vorinth
