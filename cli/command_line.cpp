/*
 * Turns the program's arguments into a CliRequest and carries out its one command without opening
 * a window: export a sheet, list polyhedra, draw one as an image, or write one as nets. A single
 * table, CliOptions, drives parsing, help text and dispatch: a row's Apply stores a value in the
 * request, its Run makes it a command, and its For names the commands it serves. After parsing, a
 * command checks its option combinations, loads settings with the options laid over them, and most
 * commands then choose a page before building any output. Wrong usage is thrown as UsageError from
 * wherever it is noticed, and RunCommandLine turns it into one error line and an exit code. Text
 * from the user passes through ShownArgument before it is shown, and error lines built from
 * exceptions also pass through OneLine.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "about/version.h"
#include "base/atomic_file.h"
#include "cli/cups_page.h"
#include "cli/pattern_image.h"
#include "cli/plan_table.h"
#include "export/export_sheet.h"
#include "export/kit_writer.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
#include "export/true_type.h"
#include "polyhedra/kit.h"
#include "polyhedra/solids.h"
#include "render/solid_renderer.h"
#include "settings/ini_file.h"
#include "settings/settings_location.h"
#include "settings/stored_settings.h"
#include "sheet/triangle.h"

namespace vorinth {

namespace {

// The command line checks values against the main window's track-bar ranges instead of clamping.
constexpr int32_t kSideMin = kSideRange.Min, kSideMax = kSideRange.Max;
// All in millimetres. kMinPrintable is the strip a margin given by option must leave on the
// paper's shorter side; ChoosePage derives the largest allowed margin from it.
constexpr Extended kPaperMin = 50, kPaperMax = 1000, kMarginMax = 50, kMinPrintable = 20;
constexpr int32_t kGenerationsMax = 100000;
constexpr int32_t kImageSizeMin = 64, kImageSizeMax = 4096, kImageSizeDefault = 800;

std::string Range(const IntRange& r) { return std::to_string(r.Min) + " to " + std::to_string(r.Max); }

// Being noreturn, this lets callers use an optional straight after the check that calls it, and
// lets switch cases end in it without a break. The exception is caught in RunCommandLine, which
// returns kExitUsage for it.
[[noreturn]] void Usage(std::string message) { throw UsageError{std::move(message)}; }

}  // namespace

// Decodes UTF-8 one character at a time and copies a character only when it is well formed and
// printable; otherwise a single byte is escaped and decoding resumes at the next byte. So the
// bytes C3 A9 pass unchanged, while the overlong pair C0 AF comes out as \xc0\xaf.
std::string ShownArgument(std::string_view value, size_t limit) {
    // Whatever the user typed is shown, but a line break must not split the message, an escape
    // sequence must not reach the terminal, and a huge value must not become a huge line.
    std::string out;
    size_t shown = 0;  // characters, not bytes: a Japanese file name is not cut mid-character
    for (size_t i = 0; i < value.size();) {
        // Tested only while input remains, so a value of exactly limit characters is shown whole
        // and gets no dots. An escape counts as one character here, although it takes two or four
        // bytes in the output.
        if (shown == limit) {
            out += "...";
            break;
        }
        const auto b = static_cast<unsigned char>(value[i]);
        // The lead byte gives the sequence length. A continuation byte standing alone, or a lead
        // byte of F8 and above, gives 0 and is treated as invalid.
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        uint32_t cp = len == 1 ? b : len == 2 ? b & 0x1Fu : len == 3 ? b & 0x0Fu : b & 0x07u;
        // A sequence cut off by the end of the value is refused here, before the loop below could
        // read past the end.
        bool valid = len != 0 && i + len <= value.size();
        // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 shifted by six plus
        // 0x29 gives 0xE9. The loop stops at the first byte that does not have the form 10xxxxxx.
        for (size_t k = 1; valid && k < len; ++k) {
            const auto c = static_cast<unsigned char>(value[i + k]);
            valid = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3Fu);
        }
        // Overlong forms, surrogates and C1 controls (0x9B is a one-byte escape) are escaped too.
        valid = valid && !(len == 2 && cp < 0x80) && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
                !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0x80 && cp < 0xA0);
        static constexpr char kHex[] = "0123456789abcdef";
        if (valid && cp == '\n') {
            out += "\\n", i += 1;
        } else if (valid && cp == '\t') {
            out += "\\t", i += 1;
        } else if (!valid || cp < 0x20 || cp == 0x7F) {
            // Only one byte is consumed even when the lead byte promised more, so a valid
            // character right after a broken one is still found. The byte 1B becomes the four
            // characters \x1b.
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
            i += 1;
        } else if (cp == '\\') {
            // A typed backslash is doubled so that it cannot be mistaken for the start of an
            // escape made here: the typed text \n is shown as \\n, a real line break as \n.
            out += "\\\\", i += 1;
        } else {
            out.append(value.substr(i, len));
            i += len;
        }
        ++shown;
    }
    return out;
}

namespace {

// The option and its value as the user gave them, to open an error line: the value shown safely.
std::string AsGiven(std::string_view name, std::string_view value) {
    // The name comes from the option table or a literal in this code, so only the value needs
    // escaping.
    return std::string(name) + " " + ShownArgument(value);
}

// The last guard of an error line: a message built from a file name or a system's text still
// ends at its one line break. Escapes already made are left as they are.
std::string OneLine(std::string_view message) {
    std::string out;
    for (const char c : message) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    // Measured in bytes after escaping, not in characters as in ShownArgument.
    constexpr size_t kMaxLine = 1000;
    if (out.size() > kMaxLine) {
        // The cut moves back over continuation bytes to the start of a character, so the dots
        // never follow half a UTF-8 sequence.
        size_t cut = kMaxLine;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out = out.substr(0, cut) + "...";
    }
    return out;
}

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "12mm" leaves p short of end and is refused. A leading minus is read, but a plus sign or leading
// space is not. A number too large for 64 bits also gives nullopt.
std::optional<int64_t> WholeNumber(std::string_view text) {
    int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// from_chars also reads the words "inf" and "nan", which would slip through or confuse later range
// checks, hence the isfinite test. It ignores the locale, so the decimal sign is a point
// everywhere and "7,5" is refused.
std::optional<Extended> Decimal(std::string_view text) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The bounds are 64-bit so that a range beyond int32_t, such as the seed's, can be checked before
// the narrowing at the end. Within int32_t bounds the cast changes nothing; callers with wider
// bounds must convert the result back themselves.
int32_t IntIn(std::string_view name, std::string_view text, int64_t lo, int64_t hi, std::string_view unit) {
    const auto v = WholeNumber(text);
    const std::string range = "allowed " + std::to_string(lo) + " to " + std::to_string(hi) + std::string(unit);
    if (!v) Usage(AsGiven(name, text) + ": not a whole number; " + range);
    if (*v < lo || *v > hi) Usage(AsGiven(name, text) + ": out of range; " + range);
    return static_cast<int32_t>(*v);
}

// Stream output drops trailing zeros, so 50 is shown as "50" and 7.5 as "7.5", where
// std::to_string would give six decimals.
std::string Mm(Extended v) {
    std::ostringstream s;
    s << static_cast<double>(v);
    return s.str();
}

// Both bounds are themselves allowed. The range is part of either message, so the user sees what
// to type without opening the help.
Extended MmIn(std::string_view name, std::string_view text, Extended lo, Extended hi) {
    const auto v = Decimal(text);
    const std::string range = "allowed " + Mm(lo) + " to " + Mm(hi) + " mm";
    if (!v) Usage(AsGiven(name, text) + ": not a number; " + range);
    if (*v < lo || *v > hi) Usage(AsGiven(name, text) + ": out of range; " + range);
    return *v;
}

// Checks the form first, then each length, then that the three close a triangle. Sides that come
// from the settings file do not pass through here.
std::array<int32_t, 3> ParseSides(std::string_view text) {
    std::array<int32_t, 3> sides{};
    std::string_view rest = text;
    const std::string form = AsGiven("--sides", text) + ": three whole lengths A,B,C in mm, each " +
                             std::to_string(kSideMin) + " to " + std::to_string(kSideMax);
    for (int i = 0; i < 3; ++i) {
        const size_t comma = rest.find(',');
        // A comma must follow the first two numbers and must not follow the third. "48,48" fails
        // at the second number, "48,48,48,5" at the third.
        if ((i < 2) != (comma != std::string_view::npos)) Usage(form);
        const auto v = WholeNumber(rest.substr(0, comma));
        if (!v) Usage(form);
        if (*v < kSideMin || *v > kSideMax) Usage(form);
        sides[i] = static_cast<int32_t>(*v);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    const auto [a, b, c] = sides;
    // Equality is refused too, since 48,48,96 would lie flat on a line with no area.
    if (a >= b + c || b >= a + c || c >= a + b) {
        // The message keeps the first two sides and says which third would do. For 30 and 50 the
        // third must be more than 20 and less than 80, so 21 to 79, then narrowed to the range
        // allowed for any side.
        const int32_t lo = std::max(kSideMin, std::abs(a - b) + 1), hi = std::min(kSideMax, a + b - 1);
        Usage(AsGiven("--sides", text) + ": no triangle; with " + std::to_string(a) + " and " + std::to_string(b) +
              " the third side must be " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return sides;
}

// Named papers are tried before the WxH form, because a name may itself contain an x. The size is
// kept the way round it was given; ChoosePage decides on turning it.
PaperSize ParsePaper(std::string_view text) {
    if (auto named = NamedPaper(text)) return *named;
    const std::string allowed = AsGiven("--paper", text) + ": unknown paper; allowed " + NamedPaperList() +
                                " or WxH in mm, each " + Mm(kPaperMin) + " to " + Mm(kPaperMax);
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) Usage(allowed);
    // Text after a second x, or a unit such as "mm", stays in the height part and makes Decimal
    // refuse it.
    const auto w = Decimal(text.substr(0, x)), h = Decimal(text.substr(x + 1));
    if (!w || !h || *w < kPaperMin || *w > kPaperMax || *h < kPaperMin || *h > kPaperMax) Usage(allowed);
    return PaperSize{*w, *h};
}

// Declared ahead because the option table below points to these functions, while their definitions
// further down use the table themselves, directly or through FindOption.
std::string HelpText();
int RunExport(const CliRequest& r, CliContext& ctx);
int RunPlan(const CliRequest& r, CliContext& ctx);
int RunRender3d(const CliRequest& r, CliContext& ctx);
int RunKit(const CliRequest& r, CliContext& ctx);

// The option groups: which commands each option row serves.
constexpr std::string_view kSheetCommands = "--export --plan --kit";
// ParseCommandLine splits these lists at spaces and compares whole words with the command, and the
// help prints them as they stand. A new command must be added here, spelled as in its table row,
// for the shared options to be accepted with it.
constexpr std::string_view kTriangleCommands = "--export --plan --render-3d --kit";
constexpr std::string_view kPatternCommands = "--export --render-3d --kit";

int RunHelp(const CliRequest&, CliContext& ctx) {
    ctx.Out << HelpText();
    return kExitOk;
}

// The version is read from the program file at ExecutablePath, so when that path could not be
// found or holds no record the command fails instead of printing an empty version.
int RunVersion(const CliRequest&, CliContext& ctx) {
    const TVersion version(ctx.ExecutablePath);
    if (!version.HasInfo()) {
        ctx.Err << "vorinth: no version record in " << ctx.ExecutablePath << "\n";
        return kExitFailed;
    }
    ctx.Out << version.GetProductName() << " " << version.GetFileVersion() << "\n";
    return kExitOk;
}

template <typename T>
void Once(std::optional<T>& slot, std::string_view name, T value) {
    // The value has already been parsed when this runs, so a second value that is itself malformed
    // is reported as such rather than as a repetition.
    if (slot) Usage(std::string(name) + ": given twice");
    slot = std::move(value);
}

// A switch: set once, refused when given again.
void Once(bool& flag, std::string_view name) {
    // Unlike an optional, a bool cannot tell "not given" from "given as off", which is enough here
    // because no switch takes a value.
    if (flag) Usage(std::string(name) + ": given twice");
    flag = true;
}

}  // namespace

// Built on the first call and never changed afterwards, so the pointers that FindOption returns
// and ParseCommandLine collects stay valid. An empty Value makes the row a switch, a null Run
// makes it an option rather than a command, and an empty For exempts it from the check against the
// command. The order of the rows is the order in the help.
const std::vector<CliOption>& CliOptions() {
    static const std::vector<CliOption> options = {
        // Commands.
        {"--export", "FILE", "write the sheet to FILE (.svg or .dxf cut file, .png image) and exit",
         [](CliRequest& r, std::string_view v) { Once(r.ExportFile, "--export", std::string(v)); }, RunExport},
        {"--help", "", "show this help and exit", nullptr, RunHelp},
        {"--version", "", "show the version and exit", nullptr, RunVersion},
        {"--plan", "", "list the polyhedra the triangle builds and the sheets each needs, and exit", nullptr, RunPlan},
        {"--render-3d", "FILE.png", "draw the polyhedron named by --polyhedron into a PNG image and exit",
         [](CliRequest& r, std::string_view v) { Once(r.RenderFile, "--render-3d", std::string(v)); }, RunRender3d},
        {"--kit", "FILE",
         "write the polyhedron named by --polyhedron as numbered nets to FILE (.pdf, .svg, .png or .dxf; "
         "one .svg, .png or .dxf per sheet) and exit",
         [](CliRequest& r, std::string_view v) { Once(r.KitFile, "--kit", std::string(v)); }, RunKit},
        // Further commands join here, each with its Run; their own options go below with the others,
        // each saying which commands it serves.

        // Options; For names the commands that take them.
        {"--sides", "A,B,C",
         "side lengths in mm, each " + Range(kSideRange) + ", making a triangle (default: settings file)",
         [](CliRequest& r, std::string_view v) { Once(r.Sides, "--sides", ParseSides(v)); }, nullptr,
         kTriangleCommands},
        {"--flap", "MM", "glue flap width in mm, " + Range(kFlapRange) + " (default: settings file)",
         [](CliRequest& r, std::string_view v) {
             Once(r.Flap, "--flap", IntIn("--flap", v, kFlapRange.Min, kFlapRange.Max, " mm"));
         },
         nullptr, kSheetCommands},
        {"--flap-angle", "DEG", "glue flap angle in degrees, " + Range(kFlapAngleRange) + " (default: settings file)",
         [](CliRequest& r, std::string_view v) {
             Once(r.FlapAngle, "--flap-angle",
                  IntIn("--flap-angle", v, kFlapAngleRange.Min, kFlapAngleRange.Max, " degrees"));
         },
         nullptr, kSheetCommands},
        {"--paper", "NAME|WxH", "A4, A3, A5, B5, Letter, Legal or WxH in mm (default: the default printer's, else A4)",
         [](CliRequest& r, std::string_view v) {
             // The size is stored for the page, and the text as typed is kept beside it because
             // RunKit quotes it when a face does not fit that paper.
             Once(r.Paper, "--paper", ParsePaper(v));
             r.PaperName = std::string(v);
         },
         nullptr, kSheetCommands},
        {"--landscape", "", "lay the paper landscape, its long side across",
         [](CliRequest& r, std::string_view) {
             // Both switches test for the other one, so the clash is found in either order and the
             // message opens with the switch that came second.
             if (r.Portrait) Usage("--landscape: only one of --landscape and --portrait");
             Once(r.Landscape, "--landscape");
         },
         nullptr, kSheetCommands},
        {"--portrait", "", "lay the paper portrait, its long side down, whatever the printer's default",
         [](CliRequest& r, std::string_view) {
             // Checked before the flag is set; otherwise both could be true and ChoosePage would
             // silently take landscape.
             if (r.Landscape) Usage("--portrait: only one of --landscape and --portrait");
             Once(r.Portrait, "--portrait");
         },
         nullptr, kSheetCommands},
        {"--cut-once", "", "cut every line once, shared lines merged and joined into few paths (cut files only)",
         [](CliRequest& r, std::string_view) { Once(r.CutOnce, "--cut-once"); }, nullptr, "--export"},
        {"--cut-only", "", "write only the cut contours: no images, no text, no print outlines (cut files only)",
         [](CliRequest& r, std::string_view) { Once(r.CutOnly, "--cut-only"); }, nullptr, "--export --kit"},
        {"--score", "", "add the folds as their own layer SCORE, in plain solid lines (cut files only)",
         [](CliRequest& r, std::string_view) { Once(r.Score, "--score"); }, nullptr, "--export --kit"},
        {"--dxf-version", "R2000|R12",
         "the DXF's version: R2000 (default) or R12, with POLYLINE and VERTEX entities for old cutter software",
         [](CliRequest& r, std::string_view v) {
             // Only these two spellings are accepted, in this case. The commands later compare the
             // stored name with "R12" and leave the default version in place otherwise.
             if (v != "R2000" && v != "R12") Usage(AsGiven("--dxf-version", v) + ": allowed R2000 or R12");
             Once(r.DxfVersionName, "--dxf-version", std::string(v));
         },
         nullptr, "--export --kit"},
        {"--marks", "",
         "add registration marks for print-then-cut: a square top left, corner marks top right and bottom left, "
         "kept clear of faces, at the same place in the print and the cut file",
         [](CliRequest& r, std::string_view) { Once(r.Marks, "--marks"); }, nullptr, kSheetCommands},
        {"--mark-size", "MM",
         "the marks' size (the square's side, an L's arm) in mm, " + Mm(kMarkSizeMin) + " to " + Mm(kMarkSizeMax) +
             " (default " + Mm(MarkOptions{}.SizeMm) + ")",
         [](CliRequest& r, std::string_view v) {
             Once(r.MarkSize, "--mark-size", MmIn("--mark-size", v, kMarkSizeMin, kMarkSizeMax));
         },
         nullptr, kSheetCommands},
        {"--mark-line", "MM",
         "the width of an L's arms in mm, " + Mm(kMarkLineMin) + " to " + Mm(kMarkLineMax) +
             " and at most half the size (default " + Mm(MarkOptions{}.LineMm) + ")",
         [](CliRequest& r, std::string_view v) {
             // Only the fixed range can be checked here. The rule of at most half the mark's size
             // waits for ChooseMarks, because --mark-size may still follow on the command line.
             Once(r.MarkLine, "--mark-line", MmIn("--mark-line", v, kMarkLineMin, kMarkLineMax));
         },
         nullptr, kSheetCommands},
        {"--mark-inset", "MM",
         "the marks' distance from the paper's edges in mm, " + Mm(kMarkInsetMin) + " to " + Mm(kMarkInsetMax) +
             ", at least the printer's margins (default " + Mm(MarkOptions{}.InsetMm) + ")",
         [](CliRequest& r, std::string_view v) {
             Once(r.MarkInset, "--mark-inset", MmIn("--mark-inset", v, kMarkInsetMin, kMarkInsetMax));
         },
         nullptr, kSheetCommands},
        {"--margin", "MM", "margin on every side in mm, 0 to " + Mm(kMarginMax) + " (default: the printer's, else 5)",
         [](CliRequest& r, std::string_view v) {
             // This is the limit for any paper. How much a particular paper allows is checked in
             // ChoosePage, once the paper is known.
             const auto m = Decimal(v);
             const std::string range = "allowed 0 to " + Mm(kMarginMax) + " mm";
             if (!m) Usage(AsGiven("--margin", v) + ": not a number; " + range);
             if (*m < 0 || *m > kMarginMax) Usage(AsGiven("--margin", v) + ": out of range; " + range);
             Once(r.Margin, "--margin", *m);
         },
         nullptr, kSheetCommands},
        {"--dpi", "N",
         "PNG resolution, " + std::to_string(kMinPngDpi) + " to " + std::to_string(kMaxPngDpi) + " (default " +
             std::to_string(kDefaultPngDpi) + ")",
         [](CliRequest& r, std::string_view v) {
             // Whether a resolution makes sense for the chosen file type is decided by the
             // command, which knows the extension.
             Once(r.Dpi, "--dpi", IntIn("--dpi", v, kMinPngDpi, kMaxPngDpi, " dpi"));
         },
         nullptr, "--export --kit"},
        {"--pattern", "N",
         "fill the faces with the generator's pattern after N generations, 1 to " + std::to_string(kGenerationsMax),
         [](CliRequest& r, std::string_view v) {
             // At least one generation is required, so leaving the option out is the way to ask
             // for plain faces.
             Once(r.Generations, "--pattern", IntIn("--pattern", v, 1, kGenerationsMax, " generations"));
         },
         nullptr, kPatternCommands},
        {"--seed", "S", "start the pattern from S, 0 to 4294967295 (default 0, as the window's first run)",
         [](CliRequest& r, std::string_view v) {
             // Seeds above 2147483647 survive the trip through int32_t: 4294967295 becomes -1
             // there and the cast back to uint32_t gives 4294967295 again. The range check runs on
             // the 64-bit value before either cast.
             Once(r.Seed, "--seed", static_cast<uint32_t>(IntIn("--seed", v, 0, 4294967295LL, "")));
         },
         nullptr, kPatternCommands},
        {"--settings", "FILE", "read the defaults from this settings file instead of the window's",
         [](CliRequest& r, std::string_view v) { Once(r.SettingsFile, "--settings", std::string(v)); }, nullptr,
         kTriangleCommands},
        {"--polyhedron", "NAME", "the polyhedron --render-3d draws or --kit unfolds, one of the names --plan lists",
         [](CliRequest& r, std::string_view v) { Once(r.PolyhedronKey, "--polyhedron", std::string(v)); }, nullptr,
         "--render-3d --kit"},
        {"--all", "",
         "list flat solids too (see below), marked flat, and every "
         "member of a family",
         [](CliRequest& r, std::string_view) { Once(r.AllSolids, "--all"); }, nullptr, "--plan"},
        {"--members", "",
         "list every member of a family (bipyramid-N, ...) on its own line instead of one line "
         "for the family",
         [](CliRequest& r, std::string_view) { Once(r.EachMember, "--members"); }, nullptr, "--plan"},
        {"--size", "PX",
         "width and height of the --render-3d image in pixels, " + std::to_string(kImageSizeMin) + " to " +
             std::to_string(kImageSizeMax) + " (default " + std::to_string(kImageSizeDefault) + ")",
         [](CliRequest& r, std::string_view v) {
             Once(r.ImageSize, "--size", IntIn("--size", v, kImageSizeMin, kImageSizeMax, " pixels"));
         },
         nullptr, "--render-3d"},
    };
    return options;
}

namespace {

// An exact, case-sensitive match: abbreviations are not completed, and the caller must have
// removed any "=value" first.
const CliOption* FindOption(std::string_view name) {
    for (const CliOption& o : CliOptions())
        if (o.Name == name) return &o;
    return nullptr;
}

// Built from the option table, so a new row shows up in the help and, when it has a For, in the
// list of commands served, without a change here.
std::string HelpText() {
    std::string text =
        "Usage: vorinth [--export FILE | --plan | --render-3d FILE.png --polyhedron NAME |\n"
        "                --kit FILE --polyhedron NAME] [options]\n"
        "       vorinth --help | --version\n"
        "Without arguments the window opens. The commands work without a window or a display.\n\n";
    for (const CliOption& o : CliOptions()) {
        std::string left = "  " + std::string(o.Name) + (o.Value.empty() ? "" : " " + std::string(o.Value));
        // Short entries are padded to one column and longer ones are left whole, pushing their
        // help text to the right: "  --plan" has 8 characters and gets 16 spaces, then one more as
        // separator.
        if (left.size() < 24) left.resize(24, ' ');
        text += left + " " + std::string(o.Help) + "\n";
    }
    text += "\nA solid is flat when a dihedral angle is below " + std::to_string(static_cast<int>(kFlatBelowDeg)) +
            " or above " + std::to_string(static_cast<int>(kFlatAboveDeg)) +
            " degrees: it folds, but hardly holds a shape.\n";
    text += "\nOptions serve these commands:\n";
    // The commands have no For and are skipped, which leaves just the options that depend on a
    // command.
    for (const CliOption& o : CliOptions())
        if (!o.For.empty()) {
            std::string left = "  " + std::string(o.Name);
            if (left.size() < 24) left.resize(24, ' ');
            text += left + " " + std::string(o.For) + "\n";
        }
    text +=
        "\nExamples: vorinth --export sheet.svg --sides 48,48,48 --flap 5 --paper A4\n"
        "          vorinth --plan --sides 48,48,48\n"
        "          vorinth --render-3d icosahedron.png --polyhedron icosahedron --sides 48,48,48 --pattern 200\n"
        "          vorinth --kit icosahedron.pdf --polyhedron icosahedron --sides 48,48,48 --paper A4\n";
    return text;
}

// The marks the options ask for, checked against the page they go on.
MarkOptions ChooseMarks(const CliRequest& r, const ExportPage& page) {
    // Starts from the default marks and replaces only what was given. The result depends on paper,
    // orientation and margins together, so the page passed in must already be final.
    MarkOptions m;
    if (r.MarkSize) m.SizeMm = *r.MarkSize;
    if (r.MarkLine) m.LineMm = *r.MarkLine;
    if (r.MarkInset) m.InsetMm = *r.MarkInset;
    const PageMargins& g = page.Margins;
    const auto problem = CheckMarks(m, page.Paper.WidthMm, page.Paper.HeightMm, g.Left, g.Top, g.Right, g.Bottom);
    if (!problem) return m;
    const std::string paper = DescribePaper(page.Paper) + (page.Landscape() ? " landscape" : " portrait");
    switch (problem->What) {
        // The line may come from the default while only the size was given, so the message shows
        // both values rather than quoting what was typed.
        case MarkProblem::Line:
            Usage("--mark-line " + Mm(m.LineMm) + ": wider than half the marks' size (" + Mm(m.SizeMm) +
                  " mm); an L needs its corner");
        // The suggested inset is rounded up to a tenth: a margin of 4.23 mm leads to 4.3, where
        // rounding to the nearest would offer 4.2 and have it refused again.
        case MarkProblem::Margin:
            Usage("--marks: at " + Mm(m.InsetMm) + " mm from the paper's edges the marks lie outside the printable " +
                  "area of " + paper + " (margins up to " + Mm(problem->Least) + " mm); give --mark-inset " +
                  Mm(std::ceil(problem->Least * 10) / 10) + " or more");
        case MarkProblem::Paper:
            Usage("--marks: marks of " + Mm(m.SizeMm) + " mm at " + Mm(m.InsetMm) + " mm from the edges, with " +
                  Mm(kMarkClearanceMm) + " mm clear around them, do not fit " + paper +
                  "; give a smaller --mark-size or --mark-inset");
        case MarkProblem::Size:
        case MarkProblem::Inset: break;  // the options' own ranges are checked as they are read
    }
    // Reached for the two cases that break out above, so that no problem CheckMarks reports can
    // end in marks being returned.
    Usage("--marks: the marks do not fit " + paper);
}

ExportPage ChoosePage(const CliRequest& r, CliContext& ctx) {
    // Without this check a mark option given alone would have no effect and the user would not
    // learn why.
    for (const auto& [given, name] :
         {std::pair{r.MarkSize.has_value(), "--mark-size"}, std::pair{r.MarkLine.has_value(), "--mark-line"},
          std::pair{r.MarkInset.has_value(), "--mark-inset"}})
        if (given && !r.Marks) Usage(std::string(name) + ": only with --marks");
    std::optional<ExportPage> printer;
    // The context may have no printer lookup at all, or the lookup may find no printer; both lead
    // to FileStandInPage.
    if (ctx.DefaultPrinterPage) printer = ctx.DefaultPrinterPage();
    ExportPage page = printer ? *printer : FileStandInPage();
    // As in the window: the printer's default orientation holds for any paper, unless a switch says
    // otherwise. Paper and margins are given portrait.
    const bool printerLandscape = page.Landscape();
    page = TurnedTo(page, false);
    if (r.Paper) {
        // The printer's margins and resolution still hold; only its pixel counts belong to its own paper.
        page.Paper = *r.Paper;
        page.PrintableWidthPx.reset();
        page.PrintableHeightPx.reset();
    }
    if (r.Margin) {
        // At least 20 mm must remain on the shorter side. For paper 60 mm wide that gives (60 -
        // 20) / 2 = 20 mm; for A4, (210 - 20) / 2 = 95, so the general maximum of 50 applies.
        const Extended limit =
            std::min(kMarginMax, (std::min(page.Paper.WidthMm, page.Paper.HeightMm) - kMinPrintable) / 2);
        // The limit shown is rounded down to a tenth so that typing it is accepted: 75.25 mm wide
        // paper has a limit of 27.625, shown as 27.6.
        if (*r.Margin > limit)
            Usage("--margin " + Mm(*r.Margin) + ": too wide for " + DescribePaper(page.Paper) + "; allowed 0 to " +
                  Mm(std::floor(limit * 10) / 10) + " mm");
        page.Margins = PageMargins{*r.Margin, *r.Margin, *r.Margin, *r.Margin};
        // The pixel counts describe the area inside the printer's own margins, so they no longer
        // match once the margins are replaced, even on the printer's own paper.
        page.PrintableWidthPx.reset();
        page.PrintableHeightPx.reset();
    }
    // Landscape is the long side across: a paper given that way round is turned no further.
    if (r.Landscape || r.Portrait) page = TurnedTo(page, r.Landscape);
    else if (printerLandscape) page = TurnedTo(page, true);
    // Comes last because ChooseMarks compares the marks with the final width, height and margins;
    // turning the page afterwards would make that check meaningless.
    if (r.Marks) page.Marks = ChooseMarks(r, page);
    return page;
}

// The file supplies all values first and an option replaces just its own, so --flap 5 alone keeps
// the sides and flap angle from the file. The file itself is not changed.
SheetSettings ChooseSettings(const CliRequest& r, const TIniFile& ini) {
    SheetSettings st = LoadSheetSettings(ini);
    if (r.Sides) std::tie(st.SideA, st.SideB, st.SideC) = std::tuple((*r.Sides)[0], (*r.Sides)[1], (*r.Sides)[2]);
    if (r.Flap) st.FlapWidth = *r.Flap;
    if (r.FlapAngle) st.FlapAngleDeg = *r.FlapAngle;
    return st;
}

// A file named by the user must exist, so that a typing mistake does not quietly lead to default
// values. The path found by the default rule is passed on without that check.
std::string SettingsFileFor(const CliRequest& r, CliContext& ctx) {
    if (r.SettingsFile) {
        std::error_code ec;
        // Tested before the general case to give a clearer message. The error_code forms are used
        // so that an unreadable path counts as "not found" instead of throwing.
        if (std::filesystem::is_directory(*r.SettingsFile, ec))
            Usage(AsGiven("--settings", *r.SettingsFile) + ": a folder, not a settings file");
        if (!std::filesystem::is_regular_file(*r.SettingsFile, ec))
            Usage(AsGiven("--settings", *r.SettingsFile) + ": no such settings file");
        return *r.SettingsFile;
    }
    return ctx.DefaultSettingsFile ? ctx.DefaultSettingsFile() : std::string();
}

// A file to write needs a name: "out/" has none, and ".svg" is to the system a hidden file without an
// extension, where the user gave the extension alone.
void RequireFileName(std::string_view option, const std::string& value,
                     bool (*knownExtension)(const std::filesystem::path&)) {
    // For ".svg" the standard library reports a name without an extension, so the test puts an x
    // in front: "x.svg" has a known extension, hence the name was missing. A plain "sheet" becomes
    // "xsheet", passes here, and gets the caller's message about the ending.
    const std::filesystem::path name = std::filesystem::path(value).filename();
    if (name.empty() || (name.extension().empty() && knownExtension("x" + name.string())))
        Usage(AsGiven(option, value) + ": the file name is missing");
}

std::string SidesText(int32_t a, int32_t b, int32_t c) {
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
}

// The name shortened as the success line shows it, so that the reason, which says what to do, is
// never cut off a long path.
std::string WriteFailure(const FileWriteError& e) {
    // Callers pass this text through OneLine, which cuts at the end of a long line; shortening the
    // path first keeps the reason within the part that is kept.
    return "cannot write " + ShownArgument(e.File().string()) + ": " + e.Reason();
}

// The file's extension decides the format, and options that do not suit it are refused before
// settings or printer are consulted. Refusing them, rather than ignoring them, tells the user that
// the file would not have what was asked for.
int RunExport(const CliRequest& r, CliContext& ctx) {
    RequireFileName("--export", *r.ExportFile,
                    [](const std::filesystem::path& p) { return ExportFormatOf(p).has_value(); });
    const std::filesystem::path file = *r.ExportFile;
    const auto format = ExportFormatOf(file);
    if (!format) Usage(AsGiven("--export", *r.ExportFile) + ": the file must end in .svg, .dxf or .png");
    if (r.Dpi && *format != ExportFormat::Png) Usage("--dpi: only for a .png file");
    if (r.CutOnce && *format == ExportFormat::Png) Usage("--cut-once: only for a cut file (.svg or .dxf)");
    if (r.DxfVersionName && *format != ExportFormat::Dxf) Usage("--dxf-version: only for a .dxf file");
    if (r.CutOnly && *format == ExportFormat::Png) Usage("--cut-only: only for a cut file (.svg or .dxf)");
    if (r.Score && *format == ExportFormat::Png) Usage("--score: only for a cut file (.svg or .dxf)");
    if (r.Seed && !r.Generations) Usage("--seed: only with --pattern N");

    const TIniFile ini(SettingsFileFor(r, ctx));
    const SheetSettings settings = ChooseSettings(r, ini);
    const ExportPage page = ChoosePage(r, ctx);

    ExportJob job;
    job.File = file;
    job.Format = *format;
    job.Page = page;
    job.Settings = settings;
    // The image and the pattern are declared outside the block below because the job keeps a
    // pointer to one and a lambda with a reference to the other. Both must live until ExportSheet
    // has returned.
    TBitmap faceImage;
    std::optional<GrownPattern> pattern;
    if (r.Generations) {
        // The triangle comes from the merged settings, so sides given as options shape the pattern
        // as well as the sheet. Without a seed it starts from 0, which makes repeated runs
        // comparable.
        pattern.emplace(LoadGeneratorSettings(ini), ComputeTriangle(settings.SideA, settings.SideB, settings.SideC),
                        *r.Generations, r.Seed.value_or(0));
        pattern->FaceImage(kSheetFaceImageWidth, faceImage);
        job.FaceImage = &faceImage;
        // The SVG asks for the same kaleidoscope at its print width, as the window's export does.
        job.FaceImageAt = [&pattern](int32_t width, TBitmap& image) { pattern->FaceImage(width, image); };
    }
    if (*format == ExportFormat::Png) job.PngDpi = r.Dpi.value_or(kDefaultPngDpi);
    // Stays at one path per face unless --cut-once was given; that switch has already been refused
    // for a PNG.
    job.Cut = r.CutOnce ? CutMode::Once : CutMode::PerFace;
    if (r.DxfVersionName == "R12") job.Dxf = DxfVersion::R12;
    job.CutFile = CutFileOptions{r.CutOnly, r.Score};
    // Only failures to write are handled here, to name the file in the message. Other exceptions
    // travel on to RunCommandLine, which gives the same exit code.
    try {
        const ExportResult result = ExportSheet(job);
        ctx.Out << "wrote " << ShownArgument(*r.ExportFile) << ": " << DescribeExport(result, page) << "\n";
        return kExitOk;
    } catch (const FileWriteError& e) {
        ctx.Err << "vorinth: " << OneLine(WriteFailure(e)) << "\n";
        return kExitFailed;
    }
}

// Works out how many faces one sheet holds and which solids the triangle closes, and prints both
// as a table. It needs the page just as the export does, because the sheet counts depend on paper,
// margins, flaps and marks. It writes no file, and a triangle that closes nothing is still a
// successful run.
int RunPlan(const CliRequest& r, CliContext& ctx) {
    const TIniFile ini(SettingsFileFor(r, ctx));
    const SheetSettings st = ChooseSettings(r, ini);
    const ExportPage page = ChoosePage(r, ctx);
    // The faces the export would put on this page, so that the sheets agree with what it writes.
    const auto facesPerSheet =
        static_cast<int32_t>(BuildSheetGeometry(page, st, ComputeTriangle(st.SideA, st.SideB, st.SideC)).Faces.size());
    // Filled by PlanPolyhedra through the pointer in its options, so that the table can mention
    // how many flat solids were left out when --all was not given.
    int32_t flatLeftOut = 0;
    const std::vector<Polyhedron> plan =
        PlanPolyhedra(st.SideA, st.SideB, st.SideC, PlanOptions{r.AllSolids, &flatLeftOut});
    // Where the sheet's rows hold no face, the sheets --kit writes, turning each face to fit; a flat
    // solid is listed, not built.
    const bool kitFits = FaceFitsArea(st, page);
    // Holds one number per solid in the order of plan, with 0 where no kit is counted. It stays
    // empty when the sheet's rows hold at least one face, since the count then follows from
    // facesPerSheet.
    std::vector<int32_t> kitSheets;
    if (facesPerSheet <= 0)
        for (const Polyhedron& p : plan)
            kitSheets.push_back(kitFits && !p.Flat ? static_cast<int32_t>(BuildKit(p, st, page).Sheets.size()) : 0);
    // The last but one argument asks for families to be folded into one line; either --all or
    // --members turns that off.
    ctx.Out << FormatPlanTable(st.SideA, st.SideB, st.SideC, plan, facesPerSheet, flatLeftOut,
                               !r.AllSolids && !r.EachMember, kitSheets);
    if (!plan.empty()) {
        const std::string paper = DescribePaper(page.Paper) + (page.Landscape() ? " landscape" : " portrait");
        const std::string flaps =
            "flaps " + std::to_string(st.FlapWidth) + " mm at " + std::to_string(st.FlapAngleDeg) + " deg";
        // Three outcomes: the rows hold faces, or only the kit's turned faces fit, or nothing
        // fits. The line names paper and flaps because changing either can move the result from
        // one case to another.
        if (facesPerSheet > 0)
            ctx.Out << "Sheets: " << facesPerSheet << (facesPerSheet == 1 ? " face" : " faces") << " on " << paper
                    << ", " << flaps << "\n";
        else if (kitFits)
            ctx.Out << "Sheets: no row of faces fits on " << paper << " with " << flaps
                    << "; the sheets given are the kit's, which turns each face to fit\n";
        else ctx.Out << "Sheets: no face fits on " << paper << " with " << flaps << "\n";
    }
    return kExitOk;
}

// The solid --polyhedron names among those the triangle builds; a usage error listing them otherwise.
const Polyhedron* ChosenSolid(const CliRequest& r, const SheetSettings& st, const std::vector<Polyhedron>& plan) {
    // Does not return null: a missing or unknown name ends in Usage below. The result is looked up
    // in the caller's plan, so that vector must stay alive and unchanged while the pointer is in
    // use.
    const Polyhedron* solid = r.PolyhedronKey ? FindSolid(plan, *r.PolyhedronKey) : nullptr;
    if (!solid) {
        const std::string sides = SidesText(st.SideA, st.SideB, st.SideC);
        std::string what = r.PolyhedronKey ? AsGiven("--polyhedron", *r.PolyhedronKey) + ": not built by the triangle "
                                           : std::string("--polyhedron NAME: missing; the triangle ");
        if (plan.empty()) {
            // When no solid closes, a list of names would be empty, so the message instead offers
            // sides that would work, provided NearestSturdyTriangle finds some.
            what += sides + (r.PolyhedronKey ? "; it" : "") + " closes none";
            if (const auto t = NearestSturdyTriangle(st.SideA, st.SideB, st.SideC))
                what += ", nearest that builds a sturdy one: --sides " + SidesText(t->Sides.A, t->Sides.B, t->Sides.C) +
                        " (" + t->Key + ")";
        } else {
            what += sides + (r.PolyhedronKey ? "; it builds " : " builds ");
            std::string names;
            // Families appear as one entry, as in the folded table of --plan, which keeps the list
            // short. OneLine still cuts it if the whole message passes its limit.
            for (const PlanRow& row : FoldPlan(plan)) names += (names.empty() ? "" : ", ") + PlanRowKey(plan, row);
            what += names;
        }
        Usage(what);
    }
    return solid;
}

// Draws one solid into a square image. No page is chosen, because nothing is laid out on paper;
// only sides, pattern and image size matter.
int RunRender3d(const CliRequest& r, CliContext& ctx) {
    RequireFileName("--render-3d", *r.RenderFile,
                    [](const std::filesystem::path& p) { return ExportFormatOf(p) == ExportFormat::Png; });
    const std::filesystem::path file = *r.RenderFile;
    if (ExportFormatOf(file) != ExportFormat::Png)
        Usage(AsGiven("--render-3d", *r.RenderFile) + ": the file must end in .png");
    if (r.Seed && !r.Generations) Usage("--seed: only with --pattern N");

    const TIniFile ini(SettingsFileFor(r, ctx));
    const SheetSettings st = ChooseSettings(r, ini);
    // Any solid the triangle closes can be drawn, a flat one too.
    const std::vector<Polyhedron> plan = PlanPolyhedra(st.SideA, st.SideB, st.SideC, PlanOptions{true});
    // The plan above was asked for with flat solids included, so a name shown by --plan --all can
    // be found here too.
    const Polyhedron* solid = ChosenSolid(r, st, plan);

    // Stays empty without --pattern, and the renderer then receives a null pointer in place of a
    // texture.
    std::optional<FaceTexture> texture;
    if (r.Generations) {
        const TTriangle triangle = ComputeTriangle(st.SideA, st.SideB, st.SideC);
        TBitmap image;
        GrowFaceImage(LoadGeneratorSettings(ini), triangle, *r.Generations, r.Seed.value_or(0), kSheetFaceImageWidth,
                      image);
        texture = FaceTextureOf(image, triangle, kSheetFaceImageWidth);
    }
    const int32_t size = r.ImageSize.value_or(kImageSizeDefault);
    const std::string png = SolidPng(*solid, QSize(size, size), texture ? &*texture : nullptr);
    // An empty result means the drawing failed. Testing it before the write keeps an existing file
    // of that name from being replaced by an empty one.
    if (png.empty()) {
        ctx.Err << "vorinth: cannot draw " << solid->Key << "\n";
        return kExitFailed;
    }
    try {
        WriteFileAtomically(file, png);
    } catch (const FileWriteError& e) {
        ctx.Err << "vorinth: " << OneLine(WriteFailure(e)) << "\n";
        return kExitFailed;
    }
    ctx.Out << "wrote " << ShownArgument(*r.RenderFile) << ": " << solid->Key << ", " << solid->Faces << " faces, "
            << size << "x" << size << " pixels\n";
    return kExitOk;
}

// Unfolds one solid onto numbered sheets. Everything that can be refused is checked before
// anything is written: format and options first, then the solid's name, then whether a single face
// fits the page, and finally the font for the guide page.
int RunKit(const CliRequest& r, CliContext& ctx) {
    RequireFileName("--kit", *r.KitFile, [](const std::filesystem::path& p) { return KitFormatOf(p).has_value(); });
    const std::filesystem::path file = *r.KitFile;
    const auto format = KitFormatOf(file);
    if (!format) Usage(AsGiven("--kit", *r.KitFile) + ": the file must end in .pdf, .svg, .png or .dxf");
    if (r.Dpi && *format != KitFormat::Png) Usage("--dpi: only for a .png file");
    if (r.DxfVersionName && *format != KitFormat::Dxf) Usage("--dxf-version: only for a .dxf file");
    const bool cutFile = *format == KitFormat::Svg || *format == KitFormat::Dxf;
    if (r.CutOnly && !cutFile) Usage("--cut-only: only for a cut file (.svg or .dxf)");
    if (r.Score && !cutFile) Usage("--score: only for a cut file (.svg or .dxf)");
    if (r.Seed && !r.Generations) Usage("--seed: only with --pattern N");

    const TIniFile ini(SettingsFileFor(r, ctx));
    const SheetSettings st = ChooseSettings(r, ini);
    const ExportPage page = ChoosePage(r, ctx);
    // Uses the default plan options, while RunRender3d passes true to admit flat solids: a flat
    // one can be drawn but is not offered as a kit.
    const std::vector<Polyhedron> plan = PlanPolyhedra(st.SideA, st.SideB, st.SideC);
    const Polyhedron* solid = ChosenSolid(r, st, plan);
    // BuildKit needs room for at least one face with its flaps, so the page is tested first and
    // the user gets a reason instead of a kit without sheets.
    if (!FaceFitsArea(st, page)) {
        const std::string paper = DescribePaper(page.Paper) + (page.Landscape() ? " landscape" : " portrait");
        // The argument to blame: the margins when the bare paper would hold the face, else the paper
        // when one was asked for, else the triangle.
        const bool paperHolds = FaceFitsArea(st, PageOf(page.Paper));
        // A copy of the page without marks shows whether the marks alone are to blame. They are
        // tested first; a margin is blamed only if it was given by option and the bare paper would
        // hold the face.
        ExportPage unmarked = page;
        unmarked.Marks.reset();
        const std::string what = page.Marks && FaceFitsArea(st, unmarked) ? std::string("--marks")
                                 : r.Margin && paperHolds                 ? "--margin " + Mm(*r.Margin)
                                 : r.Paper                                ? AsGiven("--paper", *r.PaperName)
                                           : AsGiven("--sides", SidesText(st.SideA, st.SideB, st.SideC));
        // The printable size is rounded down to a tenth so that the message does not claim more
        // room than there is.
        Usage(what + ": one face with its " + std::to_string(st.FlapWidth) +
              " mm flaps does not fit the printable area" + (page.Marks ? " beside the marks' corners" : "") + " of " +
              paper + " (" + Mm(std::floor(page.PrintableWidthMm() * 10) / 10) + " x " +
              Mm(std::floor(page.PrintableHeightMm() * 10) / 10) + " mm)");
    }
    const Kit kit = BuildKit(*solid, st, page);

    // The face image at the resolution the sheets are printed at.
    const int32_t dpi = *format == KitFormat::Png ? r.Dpi.value_or(kDefaultPngDpi) : kDefaultPngDpi;
    TBitmap faceImage;
    // Holds a pointer to faceImage, so both are declared at this level and outlive the call to
    // WriteKitFiles. It is passed on only when a pattern was asked for.
    KitImage image;
    if (r.Generations) {
        const TTriangle triangle = ComputeTriangle(st.SideA, st.SideB, st.SideC);
        const int32_t w = FaceImageWidthFor(triangle, dpi);
        GrowFaceImage(LoadGeneratorSettings(ini), triangle, *r.Generations, r.Seed.value_or(0), w, faceImage);
        image = KitImage{&faceImage, FaceImageCorners(triangle, w)};
    }
    // A cutter's files get no guide page: it has nothing to cut.
    std::optional<KitGuidePage> guide;
    // Built before the first file is written, so a missing font ends the command without leaving
    // half a kit behind. The failure is fatal only when a guide is wanted: a DXF or a --cut-only
    // kit never gets here.
    if (*format != KitFormat::Dxf && !r.CutOnly) try {
            guide = BuildKitGuidePage(kit, *solid);
        } catch (const FontError& e) {
            ctx.Err << "vorinth: the guide page needs a Japanese font: " << e.what() << "\n";
            return kExitFailed;
        }
    try {
        KitFileOptions options;
        if (r.DxfVersionName == "R12") options.Dxf = DxfVersion::R12;
        options.CutFile = CutFileOptions{r.CutOnly, r.Score};
        // The image and the guide are handed over as pointers to locals, null when there are none;
        // they are valid for the length of this call.
        const KitWriteResult written = WriteKitFiles(kit, file, *format, dpi, r.Generations ? &image : nullptr, options,
                                                     guide ? &*guide : nullptr);
        const auto& files = written.Files;
        const std::string paper = DescribePaper(page.Paper) + (page.Landscape() ? " landscape" : " portrait");
        for (size_t i = 0; i < files.size(); ++i) {
            ctx.Out << "wrote " << ShownArgument(files[i].string()) << ": " << solid->Key << ", ";
            // As many files as sheets means one file per sheet, so each line can say "sheet 2 of
            // 5". A single file, such as a PDF holding all sheets, gives the total instead.
            if (files.size() == kit.Sheets.size() && files.size() > 1)
                ctx.Out << "sheet " << i + 1 << " of " << kit.Sheets.size();
            else ctx.Out << kit.Sheets.size() << (kit.Sheets.size() == 1 ? " sheet" : " sheets");
            ctx.Out << ", " << kit.Pieces << (kit.Pieces == 1 ? " piece" : " pieces") << ", " << kit.Seams << " seams, "
                    << paper << (*format == KitFormat::Pdf && guide ? "; the guide page last" : "") << "\n";
        }
        // Set when the guide went into a file of its own. For a PDF the lines above already
        // mention it as the last page.
        if (written.Guide)
            ctx.Out << "wrote " << ShownArgument(written.Guide->string()) << ": " << solid->Key
                    << ", the guide page: the solid from two sides, the order to glue the pieces and what the marks "
                       "mean\n";
        // Files deleted and files kept despite a sheet's name are both reported, because the
        // command touched or skipped them without being told their names.
        for (const auto& f : written.Removed)
            ctx.Out << "removed " << ShownArgument(f.string()) << ": a sheet of an older kit of this name\n";
        for (const auto& f : written.LeftAlone)
            ctx.Out << "left alone " << ShownArgument(f.string())
                    << ": named like a sheet, but not one Vorinth wrote\n";
        return kExitOk;
    } catch (const FileWriteError& e) {
        ctx.Err << "vorinth: " << OneLine(WriteFailure(e)) << "\n";
        return kExitFailed;
    }
}
}  // namespace

// Tells whether an argument belongs to the Qt toolkit and whether it uses up the next argument.
// "-style" gives TakesValue, "-style=fusion" gives Flag because the value is already attached, and
// an unknown name gives nullopt. The entries are stored without dashes, since one or two are
// accepted.
std::optional<ToolkitOptionKind> ToolkitOption(std::string_view arg) {
    static constexpr std::string_view kValued[] = {"platform",
                                                   "platformpluginpath",
                                                   "platformtheme",
                                                   "plugin",
                                                   "qwindowgeometry",
                                                   "qwindowicon",
                                                   "qwindowtitle",
                                                   "session",
                                                   "display",
                                                   "geometry",
                                                   "name",
                                                   "title",
                                                   "visual",
                                                   "style",
                                                   "stylesheet",
                                                   "ncols"};
    static constexpr std::string_view kFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "cmap"};
    if (!arg.starts_with('-')) return std::nullopt;
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    // This one counts only with a value attached; the bare word is not treated as the toolkit's.
    if (name == "qmljsdebugger" && eq != std::string_view::npos) return ToolkitOptionKind::Flag;
    // A flag with "=value" attached is not recognised: "-reverse=1" matches neither list and ends
    // as nullopt.
    if (std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags) && eq == std::string_view::npos)
        return ToolkitOptionKind::Flag;
    if (std::find(std::begin(kValued), std::end(kValued), name) != std::end(kValued))
        return eq == std::string_view::npos ? ToolkitOptionKind::TakesValue : ToolkitOptionKind::Flag;
    return std::nullopt;
}

bool WantsCommandLine(std::span<const std::string_view> args) {
    // Only the toolkit's own options (one dash or two) leave the decision to the window program;
    // anything else is meant for us, even a bare word or a misspelt option, and gets its one-line
    // answer rather than a window program that may find no display.
    for (size_t i = 0; i < args.size(); ++i) {
        const auto option = ToolkitOption(args[i]);
        if (!option) return true;
        // Skips the option's value, which would otherwise look like a bare word and send
        // "-platform xcb" to the command line. When the option stands last there is nothing to
        // skip.
        if (*option == ToolkitOptionKind::TakesValue && i + 1 < args.size()) ++i;
    }
    // Reached with no arguments at all, or with nothing but toolkit options: the window opens.
    return false;
}

// Goes through the arguments once, storing values as it goes, and checks only at the end whether
// each option suits the command. That way options may come before the command, as in "--flap 5
// --export a.svg".
CliRequest ParseCommandLine(std::span<const std::string_view> args) {
    CliRequest r;
    std::vector<const CliOption*> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The split is at the first equals sign, so a value may contain more of them.
        const size_t eq = arg.find('=');
        // The one short option everybody tries first.
        const std::string_view name = arg == "-h" ? std::string_view("--help") : arg.substr(0, eq);
        if (!name.starts_with("--"))
            Usage(ShownArgument(arg) + ": unexpected argument; options start with -- (see --help)");
        const CliOption* option = FindOption(name);
        if (!option) Usage(ShownArgument(name) + ": unknown option (see --help)");
        std::string_view value;
        if (!option->Value.empty()) {
            if (eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                value = args[++i];
            } else {
                Usage(std::string(name) + ": missing value " + std::string(option->Value) + "; " +
                      std::string(option->Help));
            }
        } else if (eq != std::string_view::npos) {
            Usage(std::string(name) + ": takes no value");
        }
        if (option->Run) {
            // Repeating one command and mixing two get different messages, so the test for the
            // same name has to come first.
            if (r.Command == name) Usage(std::string(name) + ": given twice");
            if (r.Command)
                Usage(std::string(name) + ": only one of the commands at a time, " + *r.Command + " was given");
            r.Command = std::string(name);
        }
        // Null for rows that only select a command, such as --plan; for the rest it checks and
        // stores the value, and may throw.
        if (option->Apply) option->Apply(r, value);
        given.push_back(option);
    }
    if (!r.Command)
        Usage(
            "a command is missing: --export FILE, --plan, --render-3d FILE.png or --kit FILE; options need one (see "
            "--help)");
    // --help and --version answer whatever else is given.
    if (*r.Command != "--help" && *r.Command != "--version")
        for (const CliOption* o : given) {
            if (o->For.empty()) continue;
            bool serves = false;
            // Takes the list apart word by word. For "--export --kit" and the command --kit, the
            // first word does not match, the rest becomes "--kit", and the second round matches
            // and ends the loop.
            for (std::string_view rest = o->For; !rest.empty() && !serves;) {
                const size_t space = rest.find(' ');
                serves = rest.substr(0, space) == *r.Command;
                rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            }
            if (!serves)
                Usage(std::string(o->Name) + ": not an option of " + *r.Command + "; it serves " + std::string(o->For));
        }
    return r;
}

// The one place where exceptions become exit codes: kExitUsage when the arguments were wrong,
// kExitFailed when the work itself failed. The text goes to ctx.Err, so ctx.Out carries results
// only.
int RunCommandLine(std::span<const std::string_view> args, CliContext& ctx) {
    try {
        const CliRequest r = ParseCommandLine(args);
        // Neither the pointer nor Run can be null here: ParseCommandLine throws when no command
        // was given, and stores a command's name only after finding its row with a Run.
        return FindOption(*r.Command)->Run(r, ctx);
    } catch (const UsageError& e) {
        ctx.Err << "vorinth: " << OneLine(e.Message) << "\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        ctx.Err << "vorinth: " << OneLine(e.what()) << "\n";
        return kExitFailed;
    }
}

bool WantsCommandLine(int argc, char** argv) {
    // Skips the program's name. The minimum keeps the range valid when argc is 0, where starting
    // at argv + 1 would lie beyond its end.
    std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    return WantsCommandLine(args);
}

int CommandLineMain(int argc, char** argv) {
    std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    std::error_code ec;
    // On Linux this link names the running program wherever it was started from. With the
    // error_code form a failure leaves the path empty instead of throwing outside RunCommandLine's
    // handlers.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The window's settings file, found by the window's own rule.
    CliContext ctx{std::cout, std::cerr, exe.string(), CupsDefaultPage,
                   [exe] { return SettingsFilePathOfExe(exe).string(); }};
    return RunCommandLine(args, ctx);
}

}  // namespace vorinth
