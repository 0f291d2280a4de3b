#pragma once
// The command line: `vorinth --export FILE [options]`, `--plan`, `--render-3d FILE.png`, `--kit FILE`, `--help`,
// `--version`. It runs the same model code as the windows and never opens a display: no application object is made on
// this path.
#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/page.h"

namespace vorinth {

// Exit codes: 0 done, 1 the work failed (a file could not be written), 2 the command line is wrong.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// Everything the options say; what is not given stays empty and takes its default later.
struct CliRequest {
    std::optional<std::string> Command;  // the option that chose the command: "--export", "--help", ...
    std::optional<std::string> ExportFile;
    std::optional<std::array<int32_t, 3>> Sides;
    std::optional<int32_t> Flap, FlapAngle;
    std::optional<PaperSize> Paper;
    std::optional<std::string> PaperName;
    bool Landscape = false, Portrait = false;
    bool CutOnce = false;
    bool CutOnly = false, Score = false;
    bool Marks = false;  // registration marks for print-then-cut
    std::optional<Extended> MarkSize, MarkLine, MarkInset;
    std::optional<std::string> DxfVersionName;  // "R2000" or "R12"
    std::optional<Extended> Margin;
    std::optional<int32_t> Dpi;
    std::optional<int32_t> Generations;
    std::optional<uint32_t> Seed;
    std::optional<std::string> SettingsFile;
    std::optional<std::string> RenderFile;
    std::optional<std::string> KitFile;
    std::optional<std::string> PolyhedronKey;
    std::optional<int32_t> ImageSize;
    bool AllSolids = false;   // --plan --all: flat solids too
    bool EachMember = false;  // --plan --members: a family's members one by one
};

// What a command needs from the outside world; tests and the real program fill it differently.
struct CliContext {
    std::ostream& Out;
    std::ostream& Err;
    std::string ExecutablePath;  // for the version record and the settings file beside it
    // The default printer's page, or nothing without one; empty means: never ask.
    std::function<std::optional<ExportPage>()> DefaultPrinterPage;
    // The settings file the window would use.
    std::function<std::string()> DefaultSettingsFile;
};

// A wrong command line: the message names the argument and what it allows.
struct UsageError {
    std::string Message;
};

// One row per option. A command row has Run; an option row has Apply. New commands (a planner's
// --plan, a 3D view's --render-3d) are added as rows of this table with their own Run and their
// options as further rows; RunCommandLine needs no other change.
struct CliOption {
    std::string_view Name;
    std::string_view Value;  // the value's placeholder in the help; empty for a flag
    std::string Help;
    std::function<void(CliRequest&, std::string_view value)> Apply;  // throws UsageError
    std::function<int(const CliRequest&, CliContext&)> Run;          // set for commands only
    // The commands an option row serves, separated by spaces; any other command refuses it.
    std::string_view For = {};
};

const std::vector<CliOption>& CliOptions();

// True when the arguments ask for a command line run: any of them is not one of Qt's own options
// (-platform, -style, ... with their values), so the window starts only with those or none.
bool WantsCommandLine(std::span<const std::string_view> args);

// Qt's own options, with one dash or two; nothing for any other argument.
enum class ToolkitOptionKind { Flag, TakesValue };
std::optional<ToolkitOptionKind> ToolkitOption(std::string_view arg);

// A user's argument as an error line shows it: control characters and broken UTF-8 escaped
// (\n, \t, \x1b), a backslash doubled, and cut after `limit` characters with "...".
std::string ShownArgument(std::string_view value, size_t limit = 80);

// Why the window program cannot start here (no display to open, no such platform plugin), as one
// line; nothing when it can. Asked before any application object exists, which would abort.
std::optional<std::string> WindowProgramBlocker(std::span<const std::string_view> args);
std::optional<std::string> WindowProgramBlocker(int argc, char** argv);

// Parses args (without the program name) into a request; throws UsageError.
CliRequest ParseCommandLine(std::span<const std::string_view> args);

// Parses and runs; returns the exit code. Errors go to ctx.Err as one line.
int RunCommandLine(std::span<const std::string_view> args, CliContext& ctx);

// The real program's entry: std::cout, std::cerr, CUPS and the window's settings file.
int CommandLineMain(int argc, char** argv);
bool WantsCommandLine(int argc, char** argv);

}  // namespace vorinth
