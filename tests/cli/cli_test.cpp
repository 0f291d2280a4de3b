// The real program on the command line, as a script would run it: no DISPLAY, no QT_QPA_PLATFORM,
// no printer (CUPS pointed nowhere), and the output read back by its consumers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/pattern_image.h"
#include "export/cut_paths.h"
#include "export/sheet_geometry.h"
#include "settings/ini_file.h"
#include "settings/stored_settings.h"
#include "sheet/triangle.h"
#include "tests/export/png_read.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

// POSIX leaves it to the program to declare this list of inherited variables; RunVorinth walks it
// up to its null end to build the child's environment.
extern char** environ;

using namespace vorinth;
using vorinth::testing::ReadBytes;
using vorinth::testing::ReadPng;
using vorinth::testing::TempDir;
using vorinth::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Code holds the exit status, or 128 plus the signal's number when a signal ended the run, so
// values from 128 up tell a crash from an ordinary error. Out and Err hold the two streams whole,
// kept apart.
struct Ran {
    int Code = -1;
    std::string Out, Err;
};

// The defaults suit most runs. A test that passes braces must keep the order of the fields: user,
// environment, program.
struct RunOptions {
    bool Unprivileged = false;  // as nobody, where we are root
    // NAME=value in place of the inherited NAME, after the display is removed; a bare NAME removes it.
    std::vector<std::string> ExtraEnv;
    // The path must stand on its own: execve does not search PATH, and it runs after the change of
    // folder, so a relative path would be looked up in the test's folder. Tests replace it with a
    // copy of the program or with a wrapper that starts it.
    std::string Exe = VORINTH_EXE;
};

// Prepares arguments and environment before the fork; the child then redirects its two streams,
// changes folder and becomes the program, while the parent polls for its end and reads the streams
// back. The streams go to files rather than pipes, so a run with much output cannot block on a
// full pipe while nobody reads.
Ran RunVorinth(const std::vector<std::string>& args, const fs::path& cwd, const RunOptions& opt = {}) {
    std::vector<std::string> argv;
    // Giving up the user takes root, so without root the option has no effect and the run stays
    // with the current user; tests that use it set folder modes for both cases. The double dash
    // ends setpriv's own options, which keeps it from taking the program's.
    if (opt.Unprivileged && ::geteuid() == 0)
        argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    argv.push_back(opt.Exe);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    // Compares the name together with its equals sign, so that replacing HOME leaves a variable
    // such as HOMEPAGE alone. For a bare name find returns npos and substr yields the whole name,
    // so it is dropped here, and the loop that appends the extras passes it over.
    const auto replaced = [&opt](const std::string& v) {
        for (const std::string& x : opt.ExtraEnv)
            if (v.starts_with(x.substr(0, x.find('=')) + "=")) return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        // The display variables go first and the extras are appended later, so a test that wants a
        // DISPLAY gets its own value and not the one of the session running the tests.
        if (v.starts_with("DISPLAY=") || v.starts_with("QT_QPA_PLATFORM=") || v.starts_with("WAYLAND_DISPLAY=") ||
            v.starts_with("CUPS_SERVER=") || replaced(v))
            continue;
        env.push_back(v);
    }
    env.push_back("CUPS_SERVER=/nonexistent/cups.sock");
    for (const std::string& x : opt.ExtraEnv)
        if (x.find('=') != std::string::npos) env.push_back(x);

    // The captured streams live in a folder of their own, because many tests count the entries of
    // the working folder and would otherwise count these two files as well. The child opens them
    // before setpriv changes the user, so a run as nobody can still write to them.
    TempDir io;
    const fs::path out = io / "out", err = io / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // execve wants arrays of plain pointers that end in a null one. The pointers lead into the
        // strings of argv and env, which must not change from here on.
        std::vector<char*> a, e;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env) e.push_back(s.data());
        e.push_back(nullptr);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int r = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 means the child could not be set up and 127, below, that the program could not be
        // started; both stay under 128 and cannot pass for a signal. _exit is used because the
        // child is a copy of the test program: a normal exit would flush the copied output buffers
        // and run the test program's exit handlers a second time.
        if (o < 0 || r < 0 || ::dup2(o, 1) < 0 || ::dup2(r, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(a[0], a.data(), e.data());
        ::_exit(127);
    }
    int status = 0;
    // A window program that started after all would never end by itself.
    for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        // 6000 polls 10 ms apart make a limit of about one minute. The second waitpid blocks until
        // the killed child is collected; it leaves no zombie and fills in status, so such a run is
        // reported as 128 + 9 = 137.
        if (waited == 60 * 100) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    Ran ran;
    // Follows the shell's convention: an abort, signal 6, becomes 134. The exit status alone would
    // not tell a signal from a normal end.
    ran.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.Out = ReadBytes(out);
    ran.Err = ReadBytes(err);
    return ran;
}

// Counts line ends, not lines of text: a last line without its line end adds nothing. A test that
// asks for 1 therefore also asks that the message is properly ended.
size_t Lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// Serves to tell a file rewritten in place, which keeps its number, from one replaced by a new
// file of the same name. It gives 0 when the file cannot be examined, so two failures would
// compare equal; the caller must know that the file exists.
ino_t InodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Looks at one level only, where a subfolder counts as one entry. Hidden files count too, so a
// temporary file left behind by a failed write shows up whatever its name.
size_t Entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// One command line that must be refused. The name also becomes the test's name, so it must stay
// unique after everything but letters and digits has turned into an underscore.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* line;  // all of standard error but its line end: the argument, what is wrong, what it allows
};

// The messages are compared whole, so a change of wording in the program needs the same change
// here. Their figures follow from the input: with sides 48 and 48 the third must stay under 96,
// hence 95 in whole millimetres; A5 less 5 mm on each side leaves 138 x 200, and A4 less 40 mm
// leaves 130 x 217; a mark of 4 mm allows a line of at most 2 mm; margins of 12.25 mm ask for an
// inset of 12.3, rounded up to a tenth.
const BadCase kBadCases[] = {
    {"no triangle",
     {"--export", "s.svg", "--sides", "48,48,100"},
     2,
     "vorinth: --sides 48,48,100: no triangle; with 48 and 48 the third side must be 10 to 95"},
    {"side out of range",
     {"--export", "s.svg", "--sides", "5,48,48"},
     2,
     "vorinth: --sides 5,48,48: three whole lengths A,B,C in mm, each 10 to 200"},
    {"two sides",
     {"--export", "s.svg", "--sides", "48,48"},
     2,
     "vorinth: --sides 48,48: three whole lengths A,B,C in mm, each 10 to 200"},
    {"flap too wide", {"--export", "s.svg", "--flap", "16"}, 2, "vorinth: --flap 16: out of range; allowed 0 to 15 mm"},
    {"flap not a number",
     {"--export", "s.svg", "--flap", "five"},
     2,
     "vorinth: --flap five: not a whole number; allowed 0 to 15 mm"},
    {"flap angle",
     {"--export", "s.svg", "--flap-angle", "5"},
     2,
     "vorinth: --flap-angle 5: out of range; allowed 10 to 90 degrees"},
    {"unknown paper",
     {"--export", "s.svg", "--paper", "A9"},
     2,
     "vorinth: --paper A9: unknown paper; allowed A4, A3, A5, B5, Letter, Legal or WxH in mm, each 50 to 1000"},
    {"paper too small",
     {"--export", "s.svg", "--paper", "10x20"},
     2,
     "vorinth: --paper 10x20: unknown paper; allowed A4, A3, A5, B5, Letter, Legal or WxH in mm, each 50 to 1000"},
    {"margin", {"--export", "s.svg", "--margin", "60"}, 2, "vorinth: --margin 60: out of range; allowed 0 to 50 mm"},
    {"margin with a decimal comma",
     {"--export", "s.svg", "--margin", "4,5"},
     2,
     "vorinth: --margin 4,5: not a number; allowed 0 to 50 mm"},
    {"margin for the paper",
     {"--export", "s.svg", "--paper", "60x60", "--margin", "25"},
     2,
     "vorinth: --margin 25: too wide for 60 x 60 mm; allowed 0 to 20 mm"},
    {"dpi", {"--export", "s.png", "--dpi", "1200"}, 2, "vorinth: --dpi 1200: out of range; allowed 72 to 600 dpi"},
    {"dpi for SVG", {"--export", "s.svg", "--dpi", "300"}, 2, "vorinth: --dpi: only for a .png file"},
    {"cut once for PNG",
     {"--export", "s.png", "--cut-once"},
     2,
     "vorinth: --cut-once: only for a cut file (.svg or .dxf)"},
    {"dxf version",
     {"--export", "s.dxf", "--dxf-version", "R14"},
     2,
     "vorinth: --dxf-version R14: allowed R2000 or R12"},
    {"dxf version for SVG",
     {"--export", "s.svg", "--dxf-version", "R12"},
     2,
     "vorinth: --dxf-version: only for a .dxf file"},
    {"cut only for PNG",
     {"--export", "s.png", "--cut-only"},
     2,
     "vorinth: --cut-only: only for a cut file (.svg or .dxf)"},
    {"score for a PDF kit",
     {"--kit", "k.pdf", "--polyhedron", "icosahedron", "--score"},
     2,
     "vorinth: --score: only for a cut file (.svg or .dxf)"},
    {"dxf version for a PDF kit",
     {"--kit", "k.pdf", "--polyhedron", "icosahedron", "--dxf-version", "R12"},
     2,
     "vorinth: --dxf-version: only for a .dxf file"},
    {"mark size",
     {"--export", "s.svg", "--marks", "--mark-size", "2"},
     2,
     "vorinth: --mark-size 2: out of range; allowed 3 to 30 mm"},
    {"mark line not a number",
     {"--export", "s.svg", "--marks", "--mark-line", "thin"},
     2,
     "vorinth: --mark-line thin: not a number; allowed 0.1 to 3 mm"},
    {"mark line for the size",
     {"--export", "s.dxf", "--marks", "--mark-size", "4", "--mark-line", "2.5"},
     2,
     "vorinth: --mark-line 2.5: wider than half the marks' size (4 mm); an L needs its corner"},
    {"marks in the margin",
     {"--export", "s.png", "--paper", "A4", "--margin", "12.25", "--marks"},
     2,
     "vorinth: --marks: at 10 mm from the paper's edges the marks lie outside the printable area of A4 portrait "
     "(margins up to 12.25 mm); give --mark-inset 12.3 or more"},
    {"marks on a small paper",
     {"--export", "k.svg", "--paper", "60x60", "--marks", "--mark-size", "20"},
     2,
     "vorinth: --marks: marks of 20 mm at 10 mm from the edges, with 3 mm clear around them, do not fit 60 x 60 mm "
     "portrait; give a smaller --mark-size or --mark-inset"},
    {"mark inset without marks",
     {"--export", "s.svg", "--mark-inset", "8"},
     2,
     "vorinth: --mark-inset: only with --marks"},
    {"marks for a drawing of the solid",
     {"--render-3d", "s.png", "--polyhedron", "octahedron", "--marks"},
     2,
     "vorinth: --marks: not an option of --render-3d; it serves --export --plan --kit"},
    {"no generations",
     {"--export", "s.svg", "--pattern", "0"},
     2,
     "vorinth: --pattern 0: out of range; allowed 1 to 100000 generations"},
    {"seed out of range",
     {"--export", "s.svg", "--pattern", "1", "--seed", "4294967296"},
     2,
     "vorinth: --seed 4294967296: out of range; allowed 0 to 4294967295"},
    {"seed alone", {"--export", "s.svg", "--seed", "3"}, 2, "vorinth: --seed: only with --pattern N"},
    {"unknown option", {"--export", "s.svg", "--colour", "red"}, 2, "vorinth: --colour: unknown option (see --help)"},
    {"unknown option alone, not the window program", {"--bogus"}, 2, "vorinth: --bogus: unknown option (see --help)"},
    {"missing value",
     {"--export", "s.svg", "--flap"},
     2,
     "vorinth: --flap: missing value MM; glue flap width in mm, 0 to 15 (default: settings file)"},
    {"missing file",
     {"--export"},
     2,
     "vorinth: --export: missing value FILE; write the sheet to FILE (.svg or .dxf cut file, .png image) and exit"},
    {"stray argument",
     {"--export", "s.svg", "extra"},
     2,
     "vorinth: extra: unexpected argument; options start with -- (see --help)"},
    {"bare word alone, not the window program",
     {"sheet.svg"},
     2,
     "vorinth: sheet.svg: unexpected argument; options start with -- (see --help)"},
    {"single dash", {"-"}, 2, "vorinth: -: unexpected argument; options start with -- (see --help)"},
    {"single-dash option",
     {"-export", "a.svg"},
     2,
     "vorinth: -export: unexpected argument; options start with -- (see --help)"},
    {"bare word among toolkit options",
     {"-style", "fusion", "sheet.svg"},
     2,
     "vorinth: -style: unexpected argument; options start with -- (see --help)"},
    {"line break and escape sequence in a value",
     {"--export", "a\nb\x1b[2J\t.pdf"},
     2,
     "vorinth: --export a\\nb\\x1b[2J\\t.pdf: the file must end in .svg, .dxf or .png"},
    {"broken UTF-8 and a C1 control",
     {"--flap",
      "\xff\xc2\x9b"
      "5",
      "--export", "s.svg"},
     2,
     "vorinth: --flap \\xff\\xc2\\x9b5: not a whole number; allowed 0 to 15 mm"},
    {"Japanese kept as it is",
     {"--export", "シート.pdf"},
     2,
     "vorinth: --export シート.pdf: the file must end in .svg, .dxf or .png"},
    {"format", {"--export", "s.pdf"}, 2, "vorinth: --export s.pdf: the file must end in .svg, .dxf or .png"},
    {"extension without a name", {"--export", ".svg"}, 2, "vorinth: --export .svg: the file name is missing"},
    {"folder without a name", {"--export", "out/"}, 2, "vorinth: --export out/: the file name is missing"},
    {"kit extension without a name",
     {"--kit", "sheets/.PDF", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --kit sheets/.PDF: the file name is missing"},
    {"picture extension without a name",
     {"--render-3d", ".png", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --render-3d .png: the file name is missing"},
    {"given twice", {"--export", "s.svg", "--flap", "3", "--flap", "4"}, 2, "vorinth: --flap: given twice"},
    {"no command",
     {"--sides", "48,48,48"},
     2,
     "vorinth: a command is missing: --export FILE, --plan, --render-3d FILE.png or --kit FILE; options "
     "need one (see --help)"},
    {"two commands",
     {"--export", "s.svg", "--version"},
     2,
     "vorinth: --version: only one of the commands at a time, --export was given"},
    {"settings file",
     {"--export", "s.svg", "--settings", "none.ini"},
     2,
     "vorinth: --settings none.ini: no such settings file"},
    {"settings file that is a folder",
     {"--export", "s.svg", "--settings", "/tmp"},
     2,
     "vorinth: --settings /tmp: a folder, not a settings file"},
    {"kit given twice",
     {"--kit", "a.svg", "--kit", "b.svg", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --kit: given twice"},
    {"plan given twice", {"--plan", "--plan"}, 2, "vorinth: --plan: given twice"},
    {"plan with bad sides",
     {"--plan", "--sides", "48,48,100"},
     2,
     "vorinth: --sides 48,48,100: no triangle; with 48 and 48 the third side must be 10 to 95"},
    {"plan with missing sides",
     {"--plan", "--sides"},
     2,
     "vorinth: --sides: missing value A,B,C; side lengths in mm, each 10 to 200, making a triangle "
     "(default: settings file)"},
    {"plan with a settings file",
     {"--plan", "--settings", "none.ini"},
     2,
     "vorinth: --settings none.ini: no such settings file"},
    {"dpi for the plan",
     {"--plan", "--dpi", "300"},
     2,
     "vorinth: --dpi: not an option of --plan; it serves --export --kit"},
    {"pattern for the plan",
     {"--plan", "--pattern", "5"},
     2,
     "vorinth: --pattern: not an option of --plan; it serves --export --render-3d --kit"},
    {"polyhedron for the plan",
     {"--plan", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --polyhedron: not an option of --plan; it serves --render-3d --kit"},
    {"polyhedron for the export",
     {"--export", "s.svg", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --polyhedron: not an option of --export; it serves --render-3d --kit"},
    {"size for the export",
     {"--export", "s.png", "--size", "300"},
     2,
     "vorinth: --size: not an option of --export; it serves --render-3d"},
    {"paper for the picture",
     {"--render-3d", "s.png", "--polyhedron", "icosahedron", "--paper", "A4"},
     2,
     "vorinth: --paper: not an option of --render-3d; it serves --export --plan --kit"},
    {"flap for the picture",
     {"--render-3d", "s.png", "--polyhedron", "icosahedron", "--flap", "3"},
     2,
     "vorinth: --flap: not an option of --render-3d; it serves --export --plan --kit"},
    {"plan and picture",
     {"--plan", "--render-3d", "s.png"},
     2,
     "vorinth: --render-3d: only one of the commands at a time, --plan was given"},
    {"picture and export",
     {"--render-3d", "s.png", "--export", "s.svg"},
     2,
     "vorinth: --export: only one of the commands at a time, --render-3d was given"},
    {"missing picture file",
     {"--render-3d"},
     2,
     "vorinth: --render-3d: missing value FILE.png; draw the polyhedron named by --polyhedron into a PNG "
     "image and exit"},
    {"picture format",
     {"--render-3d", "s.svg", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --render-3d s.svg: the file must end in .png"},
    {"missing polyhedron",
     {"--render-3d", "s.png", "--sides", "48,48,48"},
     2,
     "vorinth: --polyhedron NAME: missing; the triangle 48,48,48 builds tetrahedron, "
     "triangular-bipyramid, octahedron, pentagonal-bipyramid, snub-disphenoid, "
     "triaugmented-triangular-prism, gyroelongated-square-bipyramid, icosahedron"},
    {"missing polyhedron value",
     {"--render-3d", "s.png", "--polyhedron"},
     2,
     "vorinth: --polyhedron: missing value NAME; the polyhedron --render-3d draws or --kit unfolds, one "
     "of the names --plan lists"},
    {"unknown polyhedron",
     {"--render-3d", "s.png", "--sides", "48,48,48", "--polyhedron", "cube"},
     2,
     "vorinth: --polyhedron cube: not built by the triangle 48,48,48; it builds tetrahedron, "
     "triangular-bipyramid, octahedron, pentagonal-bipyramid, snub-disphenoid, "
     "triaugmented-triangular-prism, gyroelongated-square-bipyramid, icosahedron"},
    {"polyhedron of another triangle",
     {"--render-3d", "s.png", "--sides", "40,40,50", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --polyhedron icosahedron: not built by the triangle 40,40,50; it builds disphenoid, "
     "bipyramid-3, bipyramid-4, scalenohedron-rim40-2, dibipyramid-rim40-3, gyroelongated-bipyramid-4, "
     "tetrakis-hexahedron"},
    {"obtuse scalene triangle",
     {"--render-3d", "s.png", "--sides", "30,40,60", "--polyhedron", "tetrahedron"},
     2,
     "vorinth: --polyhedron tetrahedron: not built by the triangle 30,40,60; it builds scalenohedron-rim30-2, "
     "scalenohedron-rim40-2, scalenohedron-rim30-3"},
    {"picture size",
     {"--render-3d", "s.png", "--sides", "48,48,48", "--polyhedron", "icosahedron", "--size", "10"},
     2,
     "vorinth: --size 10: out of range; allowed 64 to 4096 pixels"},
    {"picture seed alone",
     {"--render-3d", "s.png", "--sides", "48,48,48", "--polyhedron", "icosahedron", "--seed", "3"},
     2,
     "vorinth: --seed: only with --pattern N"},
    {"kit format",
     {"--kit", "k.eps", "--polyhedron", "icosahedron"},
     2,
     "vorinth: --kit k.eps: the file must end in .pdf, .svg, .png or .dxf"},
    {"kit solid the triangle does not build",
     {"--kit", "k.pdf", "--sides", "48,48,48", "--polyhedron", "cube"},
     2,
     "vorinth: --polyhedron cube: not built by the triangle 48,48,48; it builds tetrahedron, "
     "triangular-bipyramid, octahedron, pentagonal-bipyramid, snub-disphenoid, "
     "triaugmented-triangular-prism, gyroelongated-square-bipyramid, icosahedron"},
    {"kit without a solid",
     {"--kit", "k.pdf", "--sides", "48,48,48"},
     2,
     "vorinth: --polyhedron NAME: missing; the triangle 48,48,48 builds tetrahedron, "
     "triangular-bipyramid, octahedron, pentagonal-bipyramid, snub-disphenoid, "
     "triaugmented-triangular-prism, gyroelongated-square-bipyramid, icosahedron"},
    // A family's range names its members; it is no solid of its own.
    {"kit of a family's range",
     {"--kit", "k.pdf", "--sides", "50,50,30", "--polyhedron", "bipyramid-3..10"},
     2,
     "vorinth: --polyhedron bipyramid-3..10: not built by the triangle 50,50,30; it builds disphenoid, "
     "bipyramid-3..10, scalenohedron-rim50-2, gyroelongated-bipyramid-4..10"},
    {"members twice", {"--plan", "--members", "--members"}, 2, "vorinth: --members: given twice"},
    {"members for a sheet",
     {"--export", "s.svg", "--members"},
     2,
     "vorinth: --members: not an option of --export; it serves --plan"},
    {"kit face larger than the paper",
     {"--kit", "k.svg", "--sides", "200,200,200", "--flap", "15", "--polyhedron", "tetrahedron", "--paper", "A5"},
     2,
     "vorinth: --paper A5: one face with its 15 mm flaps does not fit the printable area of A5 portrait "
     "(138 x 200 mm)"},
    {"kit face larger than the margins leave",
     {"--kit", "k.svg", "--sides", "150,150,150", "--polyhedron", "tetrahedron", "--paper", "A4", "--margin", "40"},
     2,
     "vorinth: --margin 40: one face with its 5 mm flaps does not fit the printable area of A4 portrait "
     "(130 x 217 mm)"},
    {"kit dpi for a PDF",
     {"--kit", "k.pdf", "--polyhedron", "icosahedron", "--dpi", "300"},
     2,
     "vorinth: --dpi: only for a .png file"},
    {"kit size",
     {"--kit", "k.pdf", "--polyhedron", "icosahedron", "--size", "300"},
     2,
     "vorinth: --size: not an option of --kit; it serves --render-3d"},
};

// GoogleTest finds this by looking in the namespace of BadCase, so it must stay beside the type.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; it only hands a row to the test below. A fresh object is made for each row, so
// rows cannot affect one another.
class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

}  // namespace

TEST_P(BadCommandLine, OneLineNamingTheArgumentAndExit2) {
    const BadCase& c = GetParam();
    // A fresh folder for the row is what makes the count of 0 entries meaningful: no sheet, no
    // temporary file and no settings file may appear. Comparing the whole of standard error also
    // rules out a second line from a library.
    TempDir dir;
    const Ran r = RunVorinth(c.args, dir.path());
    EXPECT_EQ(r.Code, c.code);
    EXPECT_EQ(r.Err, std::string(c.line) + "\n");
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_EQ(Entries(dir.path()), 0u);  // nothing written, not even in part
}

INSTANTIATE_TEST_SUITE_P(Rows, BadCommandLine, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& row) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters are replaced: "dpi for SVG" becomes dpi_for_SVG. Two
                             // rows whose names become equal this way would be rejected when the
                             // tests are registered.
                             std::string n = row.param.name;
                             std::replace_if(
                                 n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return n;
                         });

TEST(CommandLine, SvgTakesItsDefaultsFromTheSettingsFile) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "[TMainFm]\nSideLine1=30\nSideLine2=40\nSideLine3=50\nFlange=3\nFlangeAng=45\n");
    // These are the values of the settings file above, in the order of the struct. Building the
    // same sheet through the library gives the face count to expect, so the test does not depend
    // on a figure that changes with the layout.
    const SheetSettings fromFile{30, 40, 50, 3, 45};
    const size_t faces = BuildSheetGeometry(FileStandInPage(), fromFile, ComputeTriangle(30, 40, 50)).Faces.size();

    Ran r = RunVorinth({"--export", "s.svg", "--settings", "v.ini"}, dir.path());
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, "wrote s.svg: " + std::to_string(faces) + " faces, A4 portrait\n");
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    EXPECT_NE(ReadBytes(dir / "s.svg").find("<title>Vorinth 30-40-50 mm, flaps 3 mm at 45 deg</title>"),
              std::string::npos);

    // Options win over the file, one value at a time.
    r = RunVorinth({"--export", "t.svg", "--settings", "v.ini", "--sides", "60,60,60"}, dir.path());
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(ReadBytes(dir / "t.svg").find("<title>Vorinth 60-60-60 mm, flaps 3 mm at 45 deg</title>"),
              std::string::npos);
}

TEST(CommandLine, PngAtTheChosenResolutionAndPaper) {
    TempDir dir;
    // An empty file given by --settings makes the run use the program's defaults. Without it the
    // result would depend on whatever settings file the program finds for the user who runs the
    // tests.
    WriteBytes(dir / "v.ini", "");
    const Ran r = RunVorinth(
        {"--export", "p.png", "--settings", "v.ini", "--paper", "A5", "--landscape", "--margin", "5", "--dpi", "150"},
        dir.path());
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Out.starts_with("wrote p.png: ")) << r.Out;
    EXPECT_TRUE(r.Out.ends_with(" faces, A5 landscape\n")) << r.Out;
    const auto png = ReadPng(dir / "p.png");
    // 210 / 25.4 * 150 is 1240.2 and 148 / 25.4 * 150 is 874.0. The long side is the width because
    // of --landscape. The resolution is stored per metre: 150 / 0.0254 = 5905.5, rounded to 5906.
    EXPECT_EQ(png.Width, 1240u);  // 210 mm
    EXPECT_EQ(png.Height, 874u);  // 148 mm
    EXPECT_EQ(png.PpmX, 5906u);   // 150 dpi
    // The margin stays paper white; the sheet begins inside it.
    int inMargin = 0, inside = 0;
    for (uint32_t y = 0; y < png.Height; ++y)
        for (uint32_t x = 0; x < png.Width; ++x) {
            // 5 mm are 29.5 px at 150 dpi, so the band of 30 px on each side belongs to the
            // margin. Both counts are needed: an empty image would pass the first check, and only
            // the second one shows that something was drawn.
            const bool margin = x < 30 || y < 30 || x >= png.Width - 30 || y >= png.Height - 30;
            (margin ? inMargin : inside) += png.Darkness(x, y) > 0;
        }
    EXPECT_EQ(inMargin, 0);
    EXPECT_GT(inside, 1000);
}

TEST(CommandLine, PatternIsReproducibleFromItsSeed) {
    TempDir dir;
    // Colours are stored with red in the lowest byte: 255 is red, 65280 is 0xFF00 and so green,
    // 16711680 is 0xFF0000 and so blue. Strong colours make the pattern easy to tell from grey
    // lines and white paper.
    WriteBytes(dir / "v.ini",
               "[TImageMkFm]\nPtnW=40\nUseCol=32\nColDiv=3\nColor0=255\nColor1=65280\nColor2=16711680\n");
    // The files get different names and are compared byte by byte, so equality also means that a
    // file carries nothing that varies between runs, such as its own name or the time. The third
    // run shows that the seed has an effect at all.
    auto run = [&](const char* file, const char* seed) {
        const Ran r = RunVorinth(
            {"--export", file, "--settings", "v.ini", "--dpi", "100", "--pattern", "15", "--seed", seed}, dir.path());
        EXPECT_EQ(r.Code, 0) << r.Err;
        return ReadBytes(dir / file);
    };
    const std::string a = run("a.png", "7"), b = run("b.png", "7"), c = run("c.png", "8");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The faces carry colour: the key colours are pure red, green and blue.
    const auto png = ReadPng(dir / "a.png");
    int coloured = 0;
    for (uint32_t y = 0; y < png.Height; ++y)
        for (uint32_t x = 0; x < png.Width; ++x) {
            const uint8_t* p = png.At(x, y);
            // A grey, black or white pixel has three equal parts; any difference counts as colour.
            // Outlines and paper therefore add nothing, and the pattern alone must cover more than
            // a tenth of the page.
            coloured += p[0] != p[1] || p[1] != p[2];
        }
    EXPECT_GT(coloured, static_cast<int>(png.Width * png.Height / 10));
}

// The SVG carries the face image at print resolution, at least 300 px per inch over the face and
// never below the sheet's own 300 px, drawn from the same grown pattern at that width (not the small
// image stretched); rsvg-convert still draws it. A kit's SVG follows the same rule.
TEST(CommandLine, SvgFaceImageIsThePatternAtPrintResolution) {
    TempDir dir;
    const std::string ini = "[TImageMkFm]\nPtnW=40\nUseCol=32\nColDiv=3\nColor0=255\nColor1=65280\nColor2=16711680\n";
    WriteBytes(dir / "v.ini", ini);
    // Read from the same file the program is given, so the image grown below starts from the same
    // colours and sizes as the one in the SVG.
    const GeneratorSettings generator = LoadGeneratorSettings(TIniFile(dir / "v.ini"));
    // The expected width is the side at 300 px per inch, rounded up: 48 mm gives 566.9 and so 567,
    // 200 mm gives 2362.2 and so 2363. At 20 mm this would be 237, and the lower limit of 300
    // takes over.
    const struct {
        int32_t side;
        const char* paper;
        uint32_t width;
    } cases[] = {
        {20, "A5", 300},    // 236 px per inch over 20 mm: the sheet's image is sharper
        {48, "A4", 567},    // 48 mm at 300 px per inch
        {200, "A3", 2363},  // 200 mm
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        const std::string side = std::to_string(c.side);
        const Ran r = RunVorinth({"--export", "s.svg", "--settings", "v.ini", "--sides", side + "," + side + "," + side,
                                  "--paper", c.paper, "--pattern", "12", "--seed", "5"},
                                 dir.path());
        ASSERT_EQ(r.Code, 0) << r.Err;
        const auto pngs = vorinth::testing::EmbeddedPngs(ReadBytes(dir / "s.svg"));
        ASSERT_EQ(pngs.size(), 2u);  // upright and half-turned
        // ReadPng takes a path, so the picture taken out of the SVG is first written to a file of
        // its own. The name is reused, as each round overwrites it before reading.
        WriteBytes(dir / "face.png", pngs[0]);
        const auto face = ReadPng(dir / "face.png");
        EXPECT_EQ(face.Width, c.width);

        // The image the SVG should hold, grown here with the 12 generations and the seed 5 of the
        // command line and directly at the final width. A small image stretched to this width
        // would differ in many pixels.
        TBitmap expected;
        GrowFaceImage(generator, ComputeTriangle(c.side, c.side, c.side), 12, 5, static_cast<int32_t>(c.width),
                      expected);
        ASSERT_EQ(face.Height, static_cast<uint32_t>(expected.Height()));
        int64_t differing = 0;
        for (uint32_t y = 0; y < face.Height; ++y)
            for (uint32_t x = 0; x < face.Width; ++x) {
                // The PNG stores red, green and blue in that order while TColor packs them into
                // one number, so the parts are taken out one by one. Counting the differences
                // first gives one failure with a total instead of one message per pixel.
                const TColor e = expected.Pixels().Get(static_cast<int32_t>(x), static_cast<int32_t>(y));
                const uint8_t* p = face.At(x, y);
                differing += p[0] != GetRValue(e) || p[1] != GetGValue(e) || p[2] != GetBValue(e);
            }
        EXPECT_EQ(differing, 0);

        const fs::path drawn = dir / "drawn.png";
        // The name is the same in each round. Without this removal a renderer that wrote nothing
        // would leave the previous drawing in place, and the checks below would pass on it.
        fs::remove(drawn);
        ASSERT_EQ(std::system(("rsvg-convert -d 40 -p 40 -b white -o '" + drawn.string() + "' '" +
                               (dir / "s.svg").string() + "'")
                                  .c_str()),
                  0);
        const auto page = ReadPng(drawn);
        int64_t coloured = 0;
        for (uint32_t y = 0; y < page.Height; ++y)
            for (uint32_t x = 0; x < page.Width; ++x) {
                const uint8_t* p = page.At(x, y);
                coloured += p[0] != p[1] || p[1] != p[2];
            }
        // At least a twentieth of the page must be coloured in the drawing of another program,
        // which shows that the embedded pictures are found and placed, not merely present in the
        // file. A low resolution is enough for that and keeps the drawing quick.
        EXPECT_GT(coloured, static_cast<int64_t>(page.Width) * page.Height / 20);
    }

    // The kit goes to k.svg itself because it fits on one sheet; a kit of several sheets would be
    // written to numbered files, and the read below would find nothing.
    const Ran kit = RunVorinth({"--kit", "k.svg", "--settings", "v.ini", "--sides", "60,60,60", "--polyhedron",
                                "tetrahedron", "--paper", "A4", "--pattern", "12", "--seed", "5"},
                               dir.path());
    ASSERT_EQ(kit.Code, 0) << kit.Err;
    const auto kitPngs = vorinth::testing::EmbeddedPngs(ReadBytes(dir / "k.svg"));
    ASSERT_FALSE(kitPngs.empty());
    WriteBytes(dir / "kit-face.png", kitPngs[0]);
    // 709 px for 60 mm at 300 px per inch, and the 4 px the kit bleeds on every side.
    EXPECT_EQ(ReadPng(dir / "kit-face.png").Width, 709u + 8u);
}

TEST(CommandLine, HelpAndVersion) {
    TempDir dir;
    Ran r = RunVorinth({"--help"}, dir.path());
    EXPECT_EQ(r.Code, 0);
    // Looks for each option together with the form of its value, so the help must keep both. The
    // short -h is then compared with the whole text, not just searched.
    for (const char* option : {"--export FILE", "--sides A,B,C", "--flap MM", "--flap-angle DEG", "--paper",
                               "--landscape", "--margin MM", "--dpi N", "--pattern N", "--seed S", "--version",
                               "--plan", "--render-3d FILE.png", "--polyhedron NAME", "--size PX"})
        EXPECT_NE(r.Out.find(option), std::string::npos) << option;
    EXPECT_EQ(RunVorinth({"-h"}, dir.path()).Out, r.Out);
    r = RunVorinth({"--version"}, dir.path());
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, std::string("Vorinth ") + VORINTH_VERSION + "\n");
}

// A display that cannot be opened would abort any program that made a GUI application object.
TEST(CommandLine, NeverOpensTheDisplay) {
    TempDir dir;
    // RunVorinth first removes the display variables and then adds these, so the program meets a
    // display address that leads nowhere. Succeeding with an empty standard error shows that it
    // did not try to use it.
    const Ran r = RunVorinth({"--export", "s.png", "--dpi", "72"}, dir.path(),
                             RunOptions{false, {"DISPLAY=:4242", "QT_QPA_PLATFORM=xcb"}});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;  // nor a word from Qt about it
    EXPECT_TRUE(fs::exists(dir / "s.png"));
    const Ran solid =
        RunVorinth({"--render-3d", "v.png", "--sides", "48,48,48", "--polyhedron", "octahedron", "--pattern", "3"},
                   dir.path(), RunOptions{false, {"DISPLAY=:4242", "QT_QPA_PLATFORM=xcb"}});
    EXPECT_EQ(solid.Code, 0) << solid.Err;
    EXPECT_TRUE(solid.Err.empty()) << solid.Err;
    EXPECT_TRUE(fs::exists(dir / "v.png"));
}

// Where Qt would abort (no display, one that cannot be opened, no such platform), one line says so.
TEST(CommandLine, WindowProgramWithoutADisplayExplainsInOneLine) {
    // The arguments and variables of one start, and a piece of text its error line must contain.
    // The piece differs by cause, so a row also checks that the right cause was recognised.
    struct Case {
        std::vector<std::string> args, env;
        std::string mentions;
    };
    // Toolkit options such as -style still start the window program and so reach the check for a
    // display. A name on the command line or in the environment must appear in the message; a
    // platform list is not given up at its first unknown name, since nosuch;xcb ends with the
    // words about DISPLAY.
    const Case cases[] = {
        {{}, {}, "DISPLAY"},
        {{"-style", "fusion"}, {}, "DISPLAY"},
        {{"--reverse"}, {"XDG_SESSION_TYPE=wayland"}, "DISPLAY"},
        {{}, {"DISPLAY=:4242"}, ":4242 cannot be opened"},
        {{"-display", ":4243"}, {}, ":4243 cannot be opened"},
        {{"-platform", "nosuch"}, {}, "platform nosuch is not available"},
        {{}, {"QT_QPA_PLATFORM=nosuch;xcb"}, "DISPLAY"},
        {{"-platform", "wayland"}, {}, "WAYLAND_DISPLAY"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Ran r = RunVorinth(c.args, dir.path(), RunOptions{false, c.env});
        // The command line is acceptable here and the surroundings are not, so the status is 1 and
        // not the 2 of a bad argument.
        EXPECT_EQ(r.Code, 1) << c.mentions << ": " << r.Err;
        EXPECT_EQ(Lines(r.Err), 1u) << r.Err;
        EXPECT_NE(r.Err.find("vorinth: the window program needs a display"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(c.mentions), std::string::npos) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
    }
}

TEST(CommandLine, LongValueIsShortenedInItsErrorLine) {
    TempDir dir;
    // Linux takes at most 131072 bytes for one argument, its closing null included. 131000 leaves
    // room for the ".pdf" or the two dashes added below; a longer string would fail in execve, and
    // the test would see 127 instead of the program's answer.
    const std::string huge(131000, 'x');  // about the most one argument may hold
    // The long text comes once as a value, once as a bare word and once as an option name, because
    // each of the three is reported by a different message.
    for (const auto& args : {std::vector<std::string>{"--export", huge + ".pdf"}, std::vector<std::string>{huge},
                             std::vector<std::string>{"--" + huge}}) {
        const Ran r = RunVorinth(args, dir.path());
        EXPECT_EQ(r.Code, 2);
        EXPECT_EQ(Lines(r.Err), 1u);
        EXPECT_LT(r.Err.size(), 300u) << r.Err.substr(0, 300);
        EXPECT_NE(r.Err.find("xxx..."), std::string::npos) << r.Err.substr(0, 300);
    }
}

// Random argument vectors from the words people and scripts pass: whatever they are, the program
// ends by itself, never by a signal, with at most one error line.
TEST(CommandLine, FuzzedArgumentsNeverAbort) {
    // Mixes valid options and values, toolkit options, words cut short, control characters, broken
    // UTF-8, empty text and a very long word. Valid parts are as important as bad ones, since they
    // carry a run further into the program.
    const std::vector<std::string> words = {"--export",
                                            "s.svg",
                                            "s.png",
                                            "s.pdf",
                                            "--plan",
                                            "--render-3d",
                                            "v.png",
                                            "--polyhedron",
                                            "octahedron",
                                            "--help",
                                            "-h",
                                            "--version",
                                            "--sides",
                                            "48,48,48",
                                            "30,40,50",
                                            "1,2",
                                            "--flap",
                                            "3",
                                            "--flap-angle",
                                            "45",
                                            "--paper",
                                            "A5",
                                            "80x90",
                                            "--landscape",
                                            "--margin",
                                            "5",
                                            "--dpi",
                                            "72",
                                            "--pattern",
                                            "2",
                                            "--seed",
                                            "9",
                                            "--size",
                                            "64",
                                            "--settings",
                                            "none.ini",
                                            "-",
                                            "--",
                                            "-export",
                                            "sheet.svg",
                                            "-platform",
                                            "--platform",
                                            "xcb",
                                            "wayland",
                                            "nosuch",
                                            "-style",
                                            "fusion",
                                            "-display",
                                            ":4244",
                                            "-reverse",
                                            "--sync",
                                            "-geometry",
                                            "10x10",
                                            "-qwindowtitle",
                                            "-platformpluginpath",
                                            "/nonexistent",
                                            "--export=s.svg",
                                            "--flap=",
                                            "=",
                                            "\n",
                                            "\x1b[31m",
                                            "\xff\xfe",
                                            "",
                                            " ",
                                            "日本語",
                                            std::string(5000, 'y')};
    // The generator's numbers are fixed by the C++ standard, and taking remainders avoids the
    // library's distributions, whose results may differ between implementations. The 300 argument
    // lists are thus the same on each run and platform.
    std::mt19937 random(20261215);
    TempDir dir;
    for (int round = 0; round < 300; ++round) {
        // Between 0 and 5 arguments. With none at all the window program is asked for, which must
        // end with its one line about the display.
        std::vector<std::string> args(random() % 6);
        for (std::string& a : args) {
            a = words[random() % words.size()];
            // About one argument in eight gets a random byte at its end, which turns known options
            // into unknown ones and breaks UTF-8. A null byte simply ends the argument, since
            // execve passes C strings.
            if (random() % 8 == 0) a += static_cast<char>(random() % 256);
        }
        const Ran r = RunVorinth(args, dir.path());
        std::string shown;
        for (const std::string& a : args) shown += "[" + a.substr(0, 40) + "] ";
        // Also catches a window that started after all: RunVorinth kills it after a minute and
        // reports 137. The two checks that follow allow at most one line in any case and demand
        // exactly one when the run failed, so no failure may be silent.
        ASSERT_LT(r.Code, 128) << shown << r.Err;  // 128 + a signal's number
        ASSERT_LE(Lines(r.Err), 1u) << shown << r.Err;
        ASSERT_TRUE(r.Code == 0 || Lines(r.Err) == 1u) << shown << r.Code << " with nothing said";
    }
}

// As an ordinary user in a folder they may read but not write: a new file cannot be made there (the
// reason, exit 1, nothing left behind); a file of the folder that the user may write is rewritten where
// it is, as the settings file is; a read-only one is refused and kept.
TEST(CommandLine, UnwritableFolderLeavesNothingBehind) {
    // The folder gets two old files with different permissions, and the outer folder is opened to
    // everyone so that nobody can reach the inner one. Setting the modes by chmod matters, because
    // the umask would otherwise take bits away from newly made files.
    TempDir dir;
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    WriteBytes(folder / "sheet.svg", "the user's old file");
    WriteBytes(folder / "kept.svg", "a read-only file");
    ::chmod((folder / "sheet.svg").c_str(), 0666);  // the file itself may be written; the folder may not
    ::chmod((folder / "kept.svg").c_str(), 0444);
    ::chmod(dir.path().c_str(), 0755);
    // Root owns the folder, so nobody cannot write it; without root, we cannot either.
    ::chmod(folder.c_str(), ::geteuid() == 0 ? 0755 : 0555);
    // Taken before the run to compare afterwards. An unchanged number shows that the program wrote
    // into the existing file; making a new one and renaming it over the old would need write
    // permission on the folder.
    const auto inode = InodeOf(folder / "sheet.svg");
    const Ran svg = RunVorinth({"--export", "sheet.svg"}, folder, RunOptions{true, {}});
    EXPECT_EQ(svg.Code, 0) << svg.Err;
    EXPECT_TRUE(ReadBytes(folder / "sheet.svg").starts_with("<?xml"));
    EXPECT_EQ(InodeOf(folder / "sheet.svg"), inode);
    const Ran kept = RunVorinth({"--export", "kept.svg"}, folder, RunOptions{true, {}});
    // The refusal must come before the file is touched, which the unchanged content confirms. The
    // message is compared whole, as it names the file's own permission as the cause and not the
    // folder's.
    EXPECT_EQ(kept.Code, 1) << kept.Err;
    EXPECT_EQ(kept.Err, "vorinth: cannot write kept.svg: the file is read-only\n");
    EXPECT_EQ(ReadBytes(folder / "kept.svg"), "a read-only file");
    // The name is new, so the file would have to be created in the folder, and this the system
    // denies. The picture of the solid goes through the same check below, since both commands
    // write files.
    const Ran png = RunVorinth({"--export", "new.png", "--dpi", "72"}, folder, RunOptions{true, {}});
    EXPECT_EQ(png.Code, 1) << png.Err;
    EXPECT_NE(png.Err.find("cannot write new.png: Permission denied"), std::string::npos) << png.Err;
    const Ran solid = RunVorinth({"--render-3d", "solid.png", "--sides", "48,48,48", "--polyhedron", "tetrahedron"},
                                 folder, RunOptions{true, {}});
    EXPECT_EQ(solid.Code, 1) << solid.Err;
    EXPECT_EQ(Lines(solid.Err), 1u) << solid.Err;
    EXPECT_NE(solid.Err.find("cannot write solid.png: Permission denied"), std::string::npos) << solid.Err;
    EXPECT_TRUE(solid.Out.empty()) << solid.Out;
    // Just the two files from the start: the failed runs left no temporary file. The folder is
    // then made writable again, because without root its entries could not be deleted.
    EXPECT_EQ(Entries(folder), 2u);
    ::chmod(folder.c_str(), 0755);
}

// Files that cannot be written, each reported on one short line that ends in the reason, whatever the
// length of the name; nothing is made or replaced.
TEST(CommandLine, WriteErrorsKeepTheirReasonOnOneShortLine) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    // A folder with the name of a sheet and a link whose target lies in a folder that does not
    // exist are two names that are present and yet cannot be written as files.
    fs::create_directory(dir / "folder.svg");
    fs::create_symlink("nowhere/t.svg", dir / "dangling.svg");
    // NAME_MAX is 255 on Linux, so 252 letters and the 4 of ".svg" make a name of 256 bytes, one
    // more than allowed.
    const std::string tooLong = std::string(NAME_MAX - 3, 'n') + ".svg";
    // 25 parts of 201 characters make a path of 5025, above Linux's limit of 4096 for a whole
    // path, though each part alone is short enough. It fails for a different reason than the long
    // name but gets the same words from the system.
    std::string deep;
    for (int i = 0; i < 25; ++i) deep += std::string(200, 'd') + "/";  // beyond PATH_MAX
    const struct {
        std::string file, reason;
    } cases[] = {
        {"folder.svg", "Is a directory"},   {"dangling.svg", "No such file or directory"},
        {tooLong, "File name too long"},    {deep + "x.svg", "File name too long"},
        {"v.ini/x.svg", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const Ran r = RunVorinth({"--export", c.file, "--settings", "v.ini"}, dir.path());
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(Lines(r.Err), 1u) << r.Err;
        EXPECT_TRUE(r.Err.starts_with("vorinth: cannot write ")) << r.Err;
        // The reason stands at the end and must survive the shortening, so it is the name that
        // gives way. Even with the path of over 5000 characters the line stays under 160.
        EXPECT_TRUE(r.Err.ends_with(": " + c.reason + "\n")) << r.Err;
        EXPECT_LT(r.Err.size(), 160u) << r.Err;
        EXPECT_TRUE(r.Out.empty()) << r.Out;
    }
    // The folder was not filled, the link was neither replaced nor followed, and the 3 entries are
    // those made at the start: the settings file, the folder and the link.
    EXPECT_TRUE(fs::is_empty(dir / "folder.svg"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.svg"));
    EXPECT_EQ(Entries(dir.path()), 3u);
}

// A disk that fills up mid-write: a 64 KiB tmpfs in a mount namespace of the run's own (so nothing of
// it outlives the run) holds the user's file, and the export needs more than is free.
TEST(CommandLine, FullDiskReportsInOneLineAndReplacesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a 64 KiB tmpfs in a private mount namespace";
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    fs::create_directory(dir / "disk");
    // The checks run inside, while the mount lives.
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs disk && cd disk && printf 'a good file' > keep.svg || exit 9\n"
        "\"$0\" --export keep.svg --settings ../v.ini --sides 100,100,100 --paper A4 --pattern 5\n"
        "echo \"exit=$?\"; echo \"keep=$(cat keep.svg)\"; echo \"entries=$(ls -A)\"\n";
    // Here RunVorinth starts unshare, which starts a shell, which starts the program. The
    // program's path follows the script text and therefore becomes $0 in it. Private propagation
    // keeps the mount from showing up outside the new namespace.
    RunOptions opt;
    opt.Exe = "/usr/bin/unshare";
    const Ran r =
        RunVorinth({"--mount", "--propagation", "private", "/bin/sh", "-c", script, VORINTH_EXE}, dir.path(), opt);
    // The status is that of the script's last echo, so 0 means it ran to its end; 9 would mean
    // that the small disk could not be mounted or filled. The program's own status is in the
    // output, followed by the old file's content and the folder's entries, where a leftover part
    // would be listed, hidden or not.
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, "exit=1\nkeep=a good file\nentries=keep.svg\n");
    EXPECT_EQ(r.Err, "vorinth: cannot write keep.svg: No space left on device\n");
    // Seen from outside, the folder has stayed empty: the small disk existed only within the
    // namespace and went away with it.
    EXPECT_TRUE(fs::is_empty(dir / "disk"));
}

// A sheet without a face is an error of its own: exit 1, the window's words, and the file that was
// there before is not replaced, in either format.
TEST(CommandLine, EmptySheetReplacesNothing) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    // Both formats are tried on a file that already holds something, as they are written by
    // different code. The old content must survive, so the program has to find out that the sheet
    // is empty before it opens the file for writing.
    for (const char* name : {"keep.svg", "keep.png"}) {
        WriteBytes(dir / name, "a good file");
        const Ran r = RunVorinth(
            {"--export", name, "--settings", "v.ini", "--sides", "200,200,200", "--flap", "15", "--paper", "A5"},
            dir.path());
        // The arguments are valid one by one and only their combination leaves no room, so the
        // status is 1, not 2.
        EXPECT_EQ(r.Code, 1) << name;
        EXPECT_EQ(r.Err, "vorinth: no face fits on the paper\n");
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_EQ(ReadBytes(dir / name), "a good file");
    }
    const Ran fresh = RunVorinth({"--export", "new.svg", "--settings", "v.ini", "--sides", "200,200,200"}, dir.path());
    EXPECT_EQ(fresh.Code, 1);
    EXPECT_FALSE(fs::exists(dir / "new.svg"));
    // A face that fits the paper but not beside the marks: the message names what to turn off.
    const std::vector<std::string> small = {"--settings", "v.ini", "--sides", "10,10,10", "--paper", "50x50"};
    auto args = small;
    args.insert(args.begin(), {"--export", "small.svg"});
    ASSERT_EQ(RunVorinth(args, dir.path()).Code, 0);
    args.push_back("--marks");
    const Ran marked = RunVorinth(args, dir.path());
    EXPECT_EQ(marked.Code, 1);
    EXPECT_EQ(marked.Err, "vorinth: no face fits on the paper beside the registration marks\n");
}

// Without --settings the command line reads the file the window would: beside the program where
// that folder may be written, else in the user's configuration folder.
TEST(CommandLine, DefaultsComeFromTheWindowsSettingsFile) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // The program's folder, the folder for results and the configuration folder are kept apart, so
    // that each can get its own permissions and a file found in one of them cannot be mistaken for
    // another's.
    const fs::path bin = dir / "bin", out = dir / "out", config = dir / "config";
    fs::create_directories(bin);
    fs::create_directories(config / "vorinth");
    fs::create_directories(out);
    // A copy is needed because the program looks beside itself for its settings, and the folder of
    // the built program must not be changed by a test.
    fs::copy_file(VORINTH_EXE, bin / "vorinth");
    ::chmod(out.c_str(), 0777);
    // The two files give different sides, so the title of the exported sheet tells which one was
    // read: 30-40-50 for the file beside the program, 60-60-70 for the one in the configuration
    // folder.
    WriteBytes(bin / "vorinth.ini", "[TMainFm]\nSideLine1=30\nSideLine2=40\nSideLine3=50\n");
    WriteBytes(config / "vorinth" / "vorinth.ini", "[TMainFm]\nSideLine1=60\nSideLine2=60\nSideLine3=70\n");
    const RunOptions beside{false, {"XDG_CONFIG_HOME=" + config.string()}, (bin / "vorinth").string()};
    Ran r = RunVorinth({"--export", "a.svg"}, out, beside);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(ReadBytes(out / "a.svg").find("<title>Vorinth 30-40-50 mm"), std::string::npos);

    // An installed program: its folder is not the user's to write.
    ::chmod(bin.c_str(), ::geteuid() == 0 ? 0755 : 0555);
    // The same program and variables, now run as nobody when the tests run as root. The file
    // beside the program is still there and readable; that it is passed over shows that the choice
    // depends on whether the folder may be written.
    RunOptions installed = beside;
    installed.Unprivileged = true;
    r = RunVorinth({"--export", "b.svg"}, out, installed);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_NE(ReadBytes(out / "b.svg").find("<title>Vorinth 60-60-70 mm"), std::string::npos);

    // A user who has no configuration folder yet, in a home they may write: the commands read the
    // defaults and make no folder, which only the window, saving, needs.
    const fs::path home = dir / "home";
    fs::create_directory(home);
    ::chmod(home.c_str(), 0777);
    RunOptions newUser = installed;
    // The assignment replaces the whole list, so the configuration folder used before is gone, and
    // the bare name also removes one inherited from the session. The program is left with HOME
    // alone to work out its folder.
    newUser.ExtraEnv = {"HOME=" + home.string(), "XDG_CONFIG_HOME"};
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--plan", "--sides", "48,48,48"}, {"--export", "c.svg"}}) {
        r = RunVorinth(command, out, newUser);
        EXPECT_EQ(r.Code, 0) << command[0] << ": " << r.Err;
        // Checked after each command, so that a failure names the command that made the folder.
        // The home may be written by everyone, so it stays empty because nothing was attempted and
        // not because it was denied.
        EXPECT_TRUE(fs::is_empty(home)) << command[0];
    }
    // No file gave the sides here, so 48-48-48 are the program's defaults.
    EXPECT_NE(ReadBytes(out / "c.svg").find("<title>Vorinth 48-48-48 mm"), std::string::npos);
    ::chmod(bin.c_str(), 0755);
}

namespace {

// The rows of a plan table: each solid's name and its sheets column.
std::vector<std::pair<std::string, std::string>> PlanRows(const std::string& table) {
    // Reads in three stages: lines up to the heading that starts with "name " are skipped, the
    // lines after it are rows, and the first empty line ends the table. A text without the heading
    // gives an empty list, so callers that loop over the rows should first check that there are
    // some.
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream in(table);
    std::string line;
    bool body = false;
    while (std::getline(in, line)) {
        if (line.starts_with("name ")) {
            body = true;
            continue;
        }
        if (body && line.empty()) break;  // the legend follows
        if (!body) continue;
        std::istringstream cells(line);
        // The cells are split at white space, which works because the names contain none. The
        // sheets cell stays text, since it may be "-" when no count can be given.
        std::string name, faces, edges, vertices, sheets;
        cells >> name >> faces >> edges >> vertices >> sheets;
        rows.emplace_back(name, sheets);
    }
    return rows;
}

// Takes the number after the first colon and space, as in "wrote s.svg: 12 faces, A4 portrait",
// where stoi stops at the blank after 12. Without a colon the result is -1, which no comparison
// with a real count can match.
int FacesOfExport(const std::string& out) {
    const size_t colon = out.find(": ");
    return colon == std::string::npos ? -1 : std::stoi(out.substr(colon + 2));
}

}  // namespace

// The sheets a solid needs come from the very faces --export puts on the same page.
TEST(Plan, EquilateralTriangleBuildsTheDeltahedraOnTheExportsSheets) {
    TempDir dir;
    // Flap and angle are fixed in the file, because both change how many faces fit on a sheet;
    // export and plan must use the same values.
    WriteBytes(dir / "v.ini", "[TMainFm]\nFlange=5\nFlangeAng=60\n");
    const std::vector<std::string> expected = {"tetrahedron",
                                               "triangular-bipyramid",
                                               "octahedron",
                                               "pentagonal-bipyramid",
                                               "snub-disphenoid",
                                               "triaugmented-triangular-prism",
                                               "gyroelongated-square-bipyramid",
                                               "icosahedron"};
    // With marks the faces in their corners go, on the export's sheet and in the plan alike.
    const std::vector<std::vector<std::string>> pages = {
        {},
        {"--paper", "A3", "--landscape", "--margin", "12"},
        {"--paper", "A4", "--marks"},
        {"--paper", "A5", "--marks", "--mark-size", "20", "--mark-inset", "6"}};
    // Each page is given to both commands in the same words, and the plan's first line must then
    // repeat the count the export reported. The count itself is not fixed here, so a better layout
    // does not break the test.
    for (const auto& page : pages) {
        std::vector<std::string> exportArgs = {"--export", "s.svg", "--settings", "v.ini", "--sides", "48,48,48"};
        exportArgs.insert(exportArgs.end(), page.begin(), page.end());
        const Ran exported = RunVorinth(exportArgs, dir.path());
        ASSERT_EQ(exported.Code, 0) << exported.Err;
        const int perSheet = FacesOfExport(exported.Out);
        ASSERT_GT(perSheet, 0) << exported.Out;

        std::vector<std::string> planArgs = {"--plan", "--settings", "v.ini", "--sides", "48,48,48"};
        planArgs.insert(planArgs.end(), page.begin(), page.end());
        const Ran r = RunVorinth(planArgs, dir.path());
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_TRUE(r.Err.empty()) << r.Err;
        EXPECT_TRUE(r.Out.starts_with("Triangle 48, 48, 48 mm, " + std::to_string(perSheet) + " faces per sheet\n"))
            << r.Out;
        const auto rows = PlanRows(r.Out);
        std::vector<std::string> names;
        for (const auto& [name, sheets] : rows) names.push_back(name);
        // The eight convex deltahedra; the regular tetrahedron is this triangle's disphenoid.
        EXPECT_EQ(names, expected) << r.Out;
        for (const auto& [name, sheets] : rows) {
            if (name == "icosahedron") {
                // Division rounded up: 20 faces at 12 a sheet give (20 + 11) / 12 = 2 sheets. The
                // icosahedron is the row that has the most faces here and so shows a wrong count
                // best.
                EXPECT_EQ(sheets, std::to_string((20 + perSheet - 1) / perSheet)) << r.Out;
            }
        }
    }
}

// Without a printer, files keep 5 mm of paper free on every side, so that a 100 % print is whole;
// the cut files (SVG and DXF, per face or cut once) and the image agree on the faces.
TEST(CommandLine, FilesWithoutAPrinterKeepAMarginAndAgree) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    const std::vector<std::string> common = {"--settings", "v.ini", "--sides", "12,11,10", "--paper", "A5"};
    std::vector<int> faces;
    // The same sheet in six files. The arguments of each file come first and the common ones are
    // appended, so sides, paper and settings cannot differ between them.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--export", "s.svg"},
                                                  {"--export", "o.svg", "--cut-once"},
                                                  {"--export", "s.dxf"},
                                                  {"--export", "o.dxf", "--cut-once"},
                                                  {"--export", "r.dxf", "--dxf-version", "R12"},
                                                  {"--export", "s.png", "--dpi", "300"}}) {
        std::vector<std::string> args = extra;
        args.insert(args.end(), common.begin(), common.end());
        const Ran r = RunVorinth(args, dir.path());
        ASSERT_EQ(r.Code, 0) << r.Err;
        faces.push_back(FacesOfExport(r.Out));
    }
    // All six counts equal the first one. Comparing with the number of runs, and not just pair by
    // pair, keeps the check to a single line.
    EXPECT_EQ(std::count(faces.begin(), faces.end(), faces[0]), 6) << faces[0];
    // Cut once, the files hold the merged paths instead of the faces' contours (here, flaps meeting
    // at many junctions, rather more of them).
    ExportPage a5 = FileStandInPage();
    a5.Paper = PaperSize{148, 210};
    const SheetGeometry sheet = BuildSheetGeometry(a5, SheetSettings{12, 11, 10, 5, 60}, ComputeTriangle(12, 11, 10));
    // Must hold before the counts below mean anything: if this sheet were not the one the program
    // drew, its paths could not be compared with those in the files.
    ASSERT_EQ(sheet.Faces.size(), static_cast<size_t>(faces[0]));
    const size_t merged = CutPathsOf(sheet, CutMode::Once).size();
    // Were the number of merged paths equal to the number of faces, the counts below could not
    // tell a file cut once from one cut face by face.
    ASSERT_NE(merged, sheet.Faces.size());
    // Counts by searching on from one past the last hit. The line ends in the DXF searches are
    // part of the text, so that "\nPOLYLINE\n" does not match inside LWPOLYLINE.
    const auto occurrences = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(occurrences(ReadBytes(dir / "s.svg"), "<path id=\"cut-"), sheet.Faces.size());
    EXPECT_EQ(occurrences(ReadBytes(dir / "o.svg"), "<path id=\"cut-"), merged);
    EXPECT_EQ(occurrences(ReadBytes(dir / "s.dxf"), "\nLWPOLYLINE\n"), sheet.Faces.size());
    EXPECT_EQ(occurrences(ReadBytes(dir / "o.dxf"), "\nLWPOLYLINE\n"), merged);
    const std::string r12 = ReadBytes(dir / "r.dxf");
    // AC1009 is the mark of an R12 file. That version has no LWPOLYLINE, so each contour must be
    // written as the older POLYLINE and the newer one must not occur.
    EXPECT_NE(r12.find("$ACADVER\n  1\nAC1009\n"), std::string::npos);
    EXPECT_EQ(occurrences(r12, "\nPOLYLINE\n"), sheet.Faces.size());
    EXPECT_EQ(occurrences(r12, "\nLWPOLYLINE\n"), 0u);
    const Ran plan = RunVorinth({"--plan", "--settings", "v.ini", "--sides", "12,11,10", "--paper", "A5"}, dir.path());
    EXPECT_NE(plan.Out.find(std::to_string(faces[0]) + " faces per sheet"), std::string::npos) << plan.Out;

    const std::string svg = ReadBytes(dir / "s.svg");
    // One expression takes the path data out of the SVG, the other takes the pairs of numbers out
    // of that data; the pattern relies on a comma between x and y.
    const std::regex path(" d=\"([^\"]*)\""), point("(-?[0-9.]+),(-?[0-9.]+)");
    double least = 1e9, most = 0;
    for (auto p = std::sregex_iterator(svg.begin(), svg.end(), path); p != std::sregex_iterator(); ++p) {
        // Copied into a named string on purpose: the iterators of the inner loop point into it,
        // and a temporary would be gone before the first step.
        const std::string d = (*p)[1].str();
        for (auto it = std::sregex_iterator(d.begin(), d.end(), point); it != std::sregex_iterator(); ++it) {
            // The smallest value covers both directions, so it checks the left and the top margin
            // at once. The largest is taken from x alone, as the page is higher than wide: 148 - 5
            // = 143 is the limit for x, while y may go further down.
            least = std::min({least, std::stod((*it)[1].str()), std::stod((*it)[2].str())});
            most = std::max(most, std::stod((*it)[1].str()));
        }
    }
    EXPECT_GE(least, 5.0);
    EXPECT_LE(most, 143.0);
    // The value 4 tells the reader of the DXF that its lengths are millimetres. Without it a
    // program may import the drawing at a wrong scale.
    EXPECT_NE(ReadBytes(dir / "s.dxf").find("$INSUNITS\n 70\n4\n"), std::string::npos);
    const auto png = ReadPng(dir / "s.png");
    int inMargin = 0;
    for (uint32_t y = 0; y < png.Height; ++y)
        for (uint32_t x = 0; x < png.Width; ++x) {
            // 5 mm are 59.06 px, so 59 whole pixels lie within the margin on each side.
            const bool margin = x < 59 || y < 59 || x >= png.Width - 59 || y >= png.Height - 59;  // 5 mm at 300 dpi
            inMargin += margin && png.Darkness(x, y) > 0;
        }
    EXPECT_EQ(inMargin, 0);
}

// Landscape is the long side across, whichever way round the paper was given, and every command
// reports the paper as it was used.
TEST(CommandLine, PaperIsReportedAsLaid) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    // The paper as it is given and the words both commands must use for it. A size written as
    // 1000x50 is already landscape and is not turned by the option, while 50x1000 is; without the
    // option a size is laid as written.
    const struct {
        std::vector<std::string> paper;
        std::string laid;
    } cases[] = {
        {{"--paper", "A4"}, "A4 portrait"},
        {{"--paper", "A4", "--landscape"}, "A4 landscape"},
        {{"--paper", "50x1000", "--landscape"}, "1000 x 50 mm landscape"},
        {{"--paper", "1000x50", "--landscape"}, "1000 x 50 mm landscape"},
        {{"--paper", "1000x50"}, "1000 x 50 mm landscape"},
        {{"--paper", "50x1000"}, "50 x 1000 mm portrait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.laid);
        // Small faces without flaps, so that some fit even on the paper that is only 50 mm wide;
        // an export without a face would fail before it reported the paper.
        std::vector<std::string> args = {"--settings", "v.ini", "--sides", "10,10,10", "--flap", "0"};
        args.insert(args.end(), c.paper.begin(), c.paper.end());
        std::vector<std::string> exportArgs = {"--export", "s.svg"};
        exportArgs.insert(exportArgs.end(), args.begin(), args.end());
        const Ran sheet = RunVorinth(exportArgs, dir.path());
        ASSERT_EQ(sheet.Code, 0) << sheet.Err;
        EXPECT_TRUE(sheet.Out.ends_with(" faces, " + c.laid + "\n")) << sheet.Out;
        // The arguments for the plan are those of the export without its command and file. The
        // plan names the paper in the middle of a sentence, so it is searched for, whereas the
        // export ends its line with it.
        args.insert(args.begin(), "--plan");
        const Ran plan = RunVorinth(args, dir.path());
        ASSERT_EQ(plan.Code, 0) << plan.Err;
        EXPECT_NE(plan.Out.find(" faces on " + c.laid + ", flaps 0 mm"), std::string::npos) << plan.Out;
    }
}

// Cut only, a file imported whole cuts only what should be cut: no pictures, no text, no outlines
// to print, no dashed folds; with --score the folds come back as solid lines of their own.
TEST(CommandLine, CutOnlyFilesHoldNothingToPrint) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    // A pattern is asked for on purpose: without --cut-only it would put pictures into the file,
    // so their absence shows that the option takes them out.
    const std::vector<std::string> common = {"--settings", "v.ini",     "--sides", "48,48,48",  "--paper",
                                             "A5",         "--pattern", "20",      "--cut-only"};
    // The kits must fit on one sheet. A kit of several sheets is written to numbered files, and
    // the name given here would not exist.
    const struct {
        std::vector<std::string> args;
        const char* file;
        bool score;
    } cases[] = {{{"--export", "s.svg"}, "s.svg", false},
                 {{"--export", "t.svg", "--score"}, "t.svg", true},
                 {{"--export", "t.dxf", "--score"}, "t.dxf", true},
                 {{"--kit", "k.svg", "--polyhedron", "octahedron"}, "k.svg", false},
                 {{"--kit", "l.dxf", "--polyhedron", "octahedron", "--score"}, "l.dxf", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), common.begin(), common.end());
        const Ran r = RunVorinth(args, dir.path());
        ASSERT_EQ(r.Code, 0) << r.Err;
        const std::string file = ReadBytes(dir / c.file);
        const bool dxf = std::string(c.file).ends_with(".dxf");
        // The texts of both formats are looked for in either file, which needs no case of its own,
        // as those of the other format do not occur there.
        for (const char* printed : {"<g id=\"print\"", "<image", "<text", "<g id=\"fold\"", "\nFOLD\n"})
            EXPECT_EQ(file.find(printed), std::string::npos) << printed;
        // The cut lines must be there; an empty file would pass the search for unwanted parts.
        EXPECT_NE(file.find(dxf ? "\nCUT\n" : "<g id=\"cut\""), std::string::npos);
        // Works in both directions: the fold lines must be present when --score was given and
        // absent when it was not.
        EXPECT_EQ(file.find(dxf ? "\nSCORE\n" : "<g id=\"score\"") != std::string::npos, c.score);
    }
}

// An obtuse scalene triangle once closed nothing; the solids with a zigzag rim close for it, and
// each name makes its kit.
TEST(Plan, ObtuseScaleneTriangleBuildsZigzagRims) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    // 30 and 40 squared add up to 2500, less than the 3600 of the longest side, so the triangle is
    // obtuse, and its three sides differ.
    const Ran r = RunVorinth({"--plan", "--settings", "v.ini", "--sides", "30,40,60"}, dir.path());
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    std::vector<std::string> names;
    for (const auto& [name, sheets] : PlanRows(r.Out)) names.push_back(name);
    // The order is compared as well, so the plan must list its solids the same way on each run.
    EXPECT_EQ(names,
              (std::vector<std::string>{"scalenohedron-rim30-2", "scalenohedron-rim40-2", "scalenohedron-rim30-3"}))
        << r.Out;
    EXPECT_NE(r.Out.find("mirrored: faces printed as mirror images"), std::string::npos) << r.Out;
    // Takes one of the names just listed and asks for its kit, so that the name the plan prints is
    // shown to be one that --kit accepts.
    const Ran kit = RunVorinth(
        {"--kit", "k.pdf", "--polyhedron", "scalenohedron-rim30-3", "--sides", "30,40,60", "--settings", "v.ini"},
        dir.path());
    EXPECT_EQ(kit.Code, 0) << kit.Err;
    EXPECT_TRUE(kit.Out.starts_with("wrote k.pdf: scalenohedron-rim30-3, ")) << kit.Out;
}

// A triangle whose only other solid is flat: --all shows it, marked, and says nothing is left out.
TEST(Plan, AllListsTheFlatSolidsTooMarkedFlat) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    // Two sides of 29 and one of 41 make almost a right angle, as 29 squared twice is 1682 and 41
    // squared is 1681.
    const Ran sturdy = RunVorinth({"--plan", "--settings", "v.ini", "--sides", "29,29,41"}, dir.path());
    ASSERT_EQ(sturdy.Code, 0) << sturdy.Err;
    std::vector<std::string> names;
    for (const auto& [name, sheets] : PlanRows(sturdy.Out)) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"bipyramid-3", "scalenohedron-rim29-2"})) << sturdy.Out;
    EXPECT_NE(sturdy.Out.find("\n5 flat solids left out; --all lists them.\n"), std::string::npos) << sturdy.Out;

    const Ran all = RunVorinth({"--plan", "--all", "--settings", "v.ini", "--sides", "29,29,41"}, dir.path());
    ASSERT_EQ(all.Code, 0) << all.Err;
    // The 2 rows of the short list and the 5 that its last line counts as left out make 7.
    EXPECT_EQ(PlanRows(all.Out).size(), 7u) << all.Out;
    EXPECT_EQ(all.Out.find("left out"), std::string::npos) << all.Out;
    std::istringstream in(all.Out);
    std::string line;
    // The disphenoid is checked by itself so that a failure shows its line; the remaining flat
    // rows are counted. With it they make the 5 flat solids of the message, 1 + 4. The blanks
    // around the word keep it from matching inside another.
    int flat = 0;
    while (std::getline(in, line)) {
        if (line.starts_with("disphenoid ")) {
            EXPECT_NE(line.find(" flat "), std::string::npos) << line;
        } else {
            flat += line.find(" flat ") != std::string::npos;
        }
    }
    EXPECT_EQ(flat, 4) << all.Out;  // and the bipyramids past four sides, the tetrakis hexahedron

    // The option follows the rules of the others: it may be given once, and only with the command
    // it belongs to. Both mistakes end with 2.
    const Ran twice = RunVorinth({"--plan", "--all", "--all", "--sides", "29,29,41"}, dir.path());
    EXPECT_EQ(twice.Code, 2);
    const Ran notHere = RunVorinth({"--export", "s.svg", "--all", "--sides", "29,29,41"}, dir.path());
    EXPECT_EQ(notHere.Code, 2);
    EXPECT_NE(notHere.Err.find("--all"), std::string::npos) << notHere.Err;
}

// A family of many members takes one line; --members and --all list each, and every member's
// name makes its kit.
TEST(Plan, FoldsAFamilyOfManyIntoOneLine) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    // Runs the plan with the given arguments and returns the names along with the whole output,
    // since the checks look at the lines below the table too. The larger paper is used throughout,
    // and arguments are taken by value because the common ones are appended.
    const auto names = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--plan", "--settings", "v.ini", "--paper", "A3"});
        const Ran r = RunVorinth(args, dir.path());
        EXPECT_EQ(r.Code, 0) << r.Err;
        std::vector<std::string> n;
        for (const auto& [name, sheets] : PlanRows(r.Out)) n.push_back(name);
        return std::pair{n, r.Out};
    };
    const auto [folded, out] = names({"--sides", "200,200,10"});
    // Two families, each on one line, written with the first and the last number of sides.
    EXPECT_EQ(folded, (std::vector<std::string>{"bipyramid-7..62", "gyroelongated-bipyramid-12..36"})) << out;
    EXPECT_NE(out.find("--members lists each"), std::string::npos) << out;
    const auto [each, eachOut] = names({"--sides", "200,200,10", "--members"});
    // Follows from the ranges above: 7 to 62 are 56 members and 12 to 36 are 25, together 81. The
    // check must stop the test on failure, because front() on an empty list is undefined.
    ASSERT_EQ(each.size(), 81u) << eachOut;
    EXPECT_EQ(each.front(), "bipyramid-7");
    EXPECT_EQ(std::count_if(each.begin(), each.end(), [](const std::string& n) { return n.starts_with("bipyramid-"); }),
              56);
    // The first place where "flat" occurs must be the closing sentence about what was left out. A
    // row marked flat would stand above that sentence and move the first hit.
    EXPECT_EQ(eachOut.find("flat"), eachOut.find("flat solids left out")) << eachOut;  // none listed flat
    const auto [all, allOut] = names({"--sides", "200,200,10", "--all"});
    // Adds the flat members to the 81 sturdy ones, so --all lists single members as --members does
    // and does not fold them again.
    EXPECT_EQ(all.size(), 81u + 166u) << allOut;
    // Few enough members stay a line each, as before.
    const auto [few, fewOut] = names({"--sides", "60,60,59"});
    // The bipyramids 3 to 6 are 4 members and get a line each, while the 8 from 3 to 10 further
    // below are folded; the limit lies between the two.
    EXPECT_EQ(few, (std::vector<std::string>{"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim60-2",
                                             "bipyramid-5", "bipyramid-6", "gyroelongated-bipyramid-4",
                                             "gyroelongated-bipyramid-5", "gyroelongated-bipyramid-6"}))
        << fewOut;
    EXPECT_EQ(fewOut.find("NAME-N..M"), std::string::npos) << fewOut;

    const auto [small, smallOut] = names({"--sides", "50,50,30"});
    EXPECT_EQ(small, (std::vector<std::string>{"disphenoid", "bipyramid-3..10", "scalenohedron-rim50-2",
                                               "gyroelongated-bipyramid-4..10"}))
        << smallOut;
    // The first and last member of both ranges, where an error by one would show. The range itself
    // is no name for a kit, which a row of the refused command lines checks.
    for (const char* member :
         {"bipyramid-3", "bipyramid-10", "gyroelongated-bipyramid-4", "gyroelongated-bipyramid-10"}) {
        const Ran kit = RunVorinth(
            {"--kit", "k.pdf", "--polyhedron", member, "--sides", "50,50,30", "--settings", "v.ini", "--paper", "A4"},
            dir.path());
        EXPECT_EQ(kit.Code, 0) << member << ": " << kit.Err;
        EXPECT_TRUE(kit.Out.starts_with("wrote k.pdf: " + std::string(member) + ", ")) << kit.Out;
    }
}

// Where the sheet's rows hold no face, a kit still turns each face to fit: the table gives the
// sheets --kit writes. One face a sheet is said so.
TEST(Plan, KitSheetsWhereTheRowsHoldNoFace) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    const Ran one =
        RunVorinth({"--plan", "--settings", "v.ini", "--sides", "100,100,100", "--paper", "A5"}, dir.path());
    ASSERT_EQ(one.Code, 0) << one.Err;
    // Exactly one face fits, so the word must be in the singular.
    EXPECT_TRUE(one.Out.starts_with("Triangle 100, 100, 100 mm, 1 face per sheet\n")) << one.Out;

    // With marks the kit keeps out of their corners, and the plan counts the sheets it writes.
    for (const std::vector<std::string>& page :
         {std::vector<std::string>{"--paper", "A5"}, std::vector<std::string>{"--paper", "A4", "--marks"}}) {
        std::vector<std::string> plan{"--plan", "--settings", "v.ini", "--sides", "140,140,140"};
        plan.insert(plan.end(), page.begin(), page.end());
        const Ran r = RunVorinth(plan, dir.path());
        ASSERT_EQ(r.Code, 0) << r.Err;
        // The first line ends after the sides here: the rows of the plain sheet hold no face, so
        // there is no number per sheet to give. The sheets in the table then come from the kit's
        // own layout.
        EXPECT_TRUE(r.Out.starts_with("Triangle 140, 140, 140 mm\n")) << r.Out;
        const auto rows = PlanRows(r.Out);
        ASSERT_FALSE(rows.empty()) << r.Out;
        // Each solid of the table is really written as a kit, so the count is compared with the
        // sheets that were made and not with a second calculation.
        for (const auto& [name, sheets] : rows) {
            SCOPED_TRACE(name);
            std::vector<std::string> args{"--kit",   "k.pdf",       "--polyhedron", name,
                                          "--sides", "140,140,140", "--settings",   "v.ini"};
            args.insert(args.end(), page.begin(), page.end());
            const Ran kit = RunVorinth(args, dir.path());
            ASSERT_EQ(kit.Code, 0) << kit.Err;
            // The comma and blank before the number are part of the search, so that 4 does not
            // match inside 14. One sheet is written in the singular.
            EXPECT_NE(kit.Out.find(", " + sheets + (sheets == "1" ? " sheet," : " sheets,")), std::string::npos)
                << kit.Out << " / " << sheets;
        }
    }
}

TEST(Plan, TriangleTooLargeForThePaperNeedsNoSheetCount) {
    TempDir dir;
    WriteBytes(dir / "v.ini", "");
    const Ran r = RunVorinth({"--plan", "--settings", "v.ini", "--sides", "200,200,200", "--paper", "A5"}, dir.path());
    // A solid can be built from the triangle whatever the paper is, so the plan succeeds and lists
    // it. Only the sheets column has no answer and shows a dash, and a line below the table names
    // the paper as the reason.
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Out.starts_with("Triangle 200, 200, 200 mm\n")) << r.Out;
    const auto rows = PlanRows(r.Out);
    ASSERT_FALSE(rows.empty()) << r.Out;
    for (const auto& [name, sheets] : rows) EXPECT_EQ(sheets, "-") << name;
    EXPECT_NE(r.Out.find("Sheets: no face fits on A5 portrait"), std::string::npos) << r.Out;
}

namespace {

// Background and the others share out the picture: a pixel is either background or counted towards
// the shades, and Coloured is the part of the latter that can only come from a pattern.
struct SolidPixels {
    int Background = 0, Shades = 0, Coloured = 0;
};

// The image's background is its corner; the paper-coloured faces shade warm (red over green over
// blue), so a pixel where green or blue clearly leads comes from the pattern.
SolidPixels CountSolidPixels(const vorinth::testing::DecodedPng& png) {
    SolidPixels s;
    // Points into the image's own memory, which the caller keeps alive during the count. The
    // corner can stand for the background only while the solid does not reach it.
    const uint8_t* corner = png.At(0, 0);
    std::vector<uint32_t> shades;
    for (uint32_t y = 0; y < png.Height; ++y)
        for (uint32_t x = 0; x < png.Width; ++x) {
            const uint8_t* p = png.At(x, y);
            if (std::equal(p, p + 3, corner)) {
                ++s.Background;
                continue;
            }
            // Packs the three parts into one number, so that equal colours become equal numbers
            // and can be counted after sorting.
            shades.push_back(p[0] << 16 | p[1] << 8 | p[2]);
            // The margin of 20 keeps slight differences from shading out of the count. Red parts
            // of the pattern look like warm paper and are not counted, so the true coloured area
            // is larger than the result.
            s.Coloured += p[1] > p[0] + 20 || p[2] > p[0] + 20;
        }
    std::sort(shades.begin(), shades.end());
    // unique only drops equal neighbours, which is why the list is sorted first; the distance to
    // its new end is the number of different colours.
    s.Shades = static_cast<int>(std::unique(shades.begin(), shades.end()) - shades.begin());
    return s;
}

}  // namespace

TEST(Render3d, WritesTheShadedSolidAndItsPattern) {
    TempDir dir;
    WriteBytes(dir / "v.ini",
               "[TImageMkFm]\nPtnW=40\nUseCol=32\nColDiv=3\nColor0=255\nColor1=65280\nColor2=16711680\n");
    // No pattern is asked for, although the settings describe one, so the faces must stay plain
    // paper. That is what the count of 0 coloured pixels further down checks.
    Ran r = RunVorinth({"--render-3d", "plain.png", "--settings", "v.ini", "--sides", "48,48,48", "--polyhedron",
                        "icosahedron", "--size", "300"},
                       dir.path());
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, "wrote plain.png: icosahedron, 20 faces, 300x300 pixels\n");
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const auto plain = ReadPng(dir / "plain.png");
    EXPECT_EQ(plain.Width, 300u);
    EXPECT_EQ(plain.Height, 300u);
    const SolidPixels p = CountSolidPixels(plain);
    EXPECT_GT(p.Background, 300 * 300 / 5);         // the solid stands free on its background
    // The limits are loose on purpose: more than a fifth of the picture is background and more
    // than a tenth is solid, which leaves room for a change of view or light.
    EXPECT_GT(300 * 300 - p.Background, 300 * 30);  // and fills a good part of the picture
    EXPECT_GE(p.Shades, 4);                         // faces turned differently shade differently
    EXPECT_EQ(p.Coloured, 0);

    // Each run gets its own file name, and the contents are compared byte for byte: the same seed
    // must repeat the picture, another seed must change it.
    auto patterned = [&](const char* file, const char* seed) {
        const Ran pr = RunVorinth({"--render-3d", file, "--settings", "v.ini", "--sides", "48,48,48", "--polyhedron",
                                   "octahedron", "--pattern", "15", "--seed", seed},
                                  dir.path());
        EXPECT_EQ(pr.Code, 0) << pr.Err;
        return ReadBytes(dir / file);
    };
    const std::string a = patterned("a.png", "7"), b = patterned("b.png", "7"), c = patterned("c.png", "8");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    const auto png = ReadPng(dir / "a.png");
    EXPECT_EQ(png.Width, 800u);  // the default size
    EXPECT_EQ(png.Height, 800u);
    // A twentieth of the picture, 32000 pixels, must show green or blue. The plain solid had none,
    // so these come from the pattern.
    EXPECT_GT(CountSolidPixels(png).Coloured, 800 * 800 / 20);
}

// SVG and DXF alike: a file per sheet, numbered; the DXF in the version asked for.
TEST(Kit, OneFileASheetNumberedAndNamedOnStandardOutput) {
    // The marker is a piece of the DXF header that gives the version: AC1015 stands for R2000,
    // which is written when nothing is asked for, and AC1009 for R12. It is not used for the SVG,
    // which is recognised by its sheet label instead.
    const struct {
        const char* ext;
        std::vector<std::string> extra;
        const char* marker;  // what each file holds
    } cases[] = {{"svg", {}, ""},
                 {"dxf", {}, "$ACADVER\n  1\nAC1015\n"},
                 {"dxf", {"--dxf-version", "R12"}, "$ACADVER\n  1\nAC1009\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + (c.extra.empty() ? "" : " R12"));
        // Made anew for each case, because the entries are counted and the two DXF cases use the
        // same file names.
        TempDir dir;
        std::vector<std::string> args = {"--kit",        std::string("ico.") + c.ext,
                                         "--polyhedron", "icosahedron",
                                         "--sides",      "48,48,48",
                                         "--paper",      "120x120",
                                         "--margin",     "5"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Ran r = RunVorinth(args, dir.path());
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_TRUE(r.Err.empty()) << r.Err;
        // A cutter's DXF has no guide page; the SVG's lies beside its sheets.
        const bool guided = std::string(c.ext) == "svg";
        // Standard output has one line per file, so the line of the guide page has to be taken off
        // to get the sheets. The flag counts as 1 or 0 in the sums here and below.
        const size_t sheets = Lines(r.Out) - guided;
        // Less than two sheets would mean a single file without a number, and the loop below would
        // test nothing of the numbering. The small paper makes sure that the 20 faces need more
        // than one.
        ASSERT_GE(sheets, 2u) << r.Out;
        EXPECT_EQ(Entries(dir.path()), sheets + guided);
        EXPECT_EQ(fs::exists(dir / "ico-guide.svg"), guided);
        EXPECT_EQ(r.Out.find("wrote ico-guide.svg: icosahedron, the guide page") != std::string::npos, guided) << r.Out;
        for (size_t i = 1; i <= sheets; ++i) {
            const std::string name = "ico-" + std::to_string(i) + "." + c.ext;
            EXPECT_TRUE(fs::exists(dir / name)) << name;
            // The number in the name, the number in the message and the total must agree for each
            // sheet, counted from 1. In the SVG the same pair is also printed on the sheet, as in
            // "1 / 3".
            EXPECT_NE(r.Out.find("wrote " + name + ": icosahedron, sheet " + std::to_string(i) + " of " +
                                 std::to_string(sheets)),
                      std::string::npos)
                << r.Out;
            const std::string file = ReadBytes(dir / name);
            if (std::string(c.ext) == "svg") {
                EXPECT_NE(file.find(">" + std::to_string(i) + " / " + std::to_string(sheets) + "</text>"),
                          std::string::npos);
            } else {
                EXPECT_NE(file.find(c.marker), std::string::npos);
                EXPECT_NE(file.find("\nCUT\n"), std::string::npos);
            }
        }
    }
}

// A smaller kit under the same name clears the older one's extra sheets and says so; a file of such
// a name that Vorinth did not write stays, named on standard output.
TEST(Kit, AnOlderKitsExtraSheetsGoAndOthersAreNamed) {
    TempDir dir;
    // Both kits go to the same name on the same paper; only the sides change, and smaller faces
    // need fewer sheets.
    const auto kit = [&](const char* sides) {
        return RunVorinth(
            {"--kit", "k.svg", "--polyhedron", "icosahedron", "--sides", sides, "--paper", "120x120", "--margin", "5"},
            dir.path());
    };
    const Ran before = kit("48,48,48");
    ASSERT_EQ(before.Code, 0) << before.Err;
    const size_t many = Lines(before.Out) - 1;  // and the guide
    // Stands directly after the last sheet of the first kit, where a search for further sheets
    // would come across it. Its content is a plain SVG element without any sign of the program.
    WriteBytes(dir / ("k-" + std::to_string(many + 1) + ".svg"), "<svg/>");
    const Ran after = kit("30,30,30");
    ASSERT_EQ(after.Code, 0) << after.Err;
    // Counts the sheets of the second kit by looking for their lines one after another. This needs
    // a kit of at least two sheets, since a single one would be written to k.svg and leave the
    // count at 0.
    size_t few = 0;
    while (after.Out.find("wrote k-" + std::to_string(few + 1) + ".svg: ") != std::string::npos) ++few;
    // If the second kit were not smaller, there would be nothing to remove and the lines expected
    // below would be too few to show anything.
    ASSERT_LT(few, many) << after.Out;
    std::string expected;
    // With 4 sheets before and 2 now, the lines name k-3 and k-4 as removed and k-5 as left alone,
    // in this order and at the very end of the output.
    for (size_t i = few + 1; i <= many; ++i)
        expected += "removed k-" + std::to_string(i) + ".svg: a sheet of an older kit of this name\n";
    expected += "left alone k-" + std::to_string(many + 1) + ".svg: named like a sheet, but not one Vorinth wrote\n";
    EXPECT_TRUE(after.Out.ends_with(expected)) << after.Out;
    // The sheets of the new kit, its guide and the foreign file: few + 2.
    EXPECT_EQ(Entries(dir.path()), few + 2);  // and the guide, rewritten
}

TEST(Kit, OneSheetIsTheFileItselfAndAPdfHoldsEverySheet) {
    TempDir dir;
    Ran r = RunVorinth({"--kit", "tet.png", "--polyhedron", "tetrahedron", "--sides", "48,48,48", "--paper", "A4",
                        "--dpi", "100", "--pattern", "20", "--seed", "3"},
                       dir.path());
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "wrote tet.png: tetrahedron, 1 sheet, 1 piece, 3 seams, A4 portrait\n"
              "wrote tet-guide.png: tetrahedron, the guide page: the solid from two sides, the order to glue the "
              "pieces and what the marks mean\n");
    EXPECT_EQ(Entries(dir.path()), 2u);
    const auto guide = ReadPng(dir / "tet-guide.png");
    // 210 mm at 100 dpi are 826.8 px, rounded to 827. The guide page has the same paper and
    // resolution as the sheet, so the two widths are equal.
    EXPECT_EQ(guide.Width, static_cast<uint32_t>(std::lround(210 / 25.4 * 100)));
    const auto png = ReadPng(dir / "tet.png");
    EXPECT_EQ(png.Width, static_cast<uint32_t>(std::lround(210 / 25.4 * 100)));
    EXPECT_TRUE(png.HasPhys);

    r = RunVorinth({"--kit", "ico.pdf", "--polyhedron", "icosahedron", "--sides", "48,48,48", "--paper", "A6"},
                   dir.path());
    // A6 is not among the named papers: the error names it.
    EXPECT_EQ(r.Code, 2);
    // The same size given in millimetres is accepted, as it lies within 50 to 1000. The small
    // paper forces several sheets, which in a PDF are pages of one file, hence the single line of
    // output.
    r = RunVorinth({"--kit", "ico.pdf", "--polyhedron", "icosahedron", "--sides", "48,48,48", "--paper", "105x148"},
                   dir.path());
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out), 1u) << r.Out;
    EXPECT_TRUE(r.Out.starts_with("wrote ico.pdf: icosahedron, ")) << r.Out;
    const std::string pdf = ReadBytes(dir / "ico.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    const size_t at = r.Out.find(" sheets");
    ASSERT_NE(at, std::string::npos) << r.Out;
    // Cuts out the word before " sheets": from the blank in front of the number up to the position
    // found. The earlier check makes sure that the position exists, since npos would cut somewhere
    // else.
    const std::string count = r.Out.substr(r.Out.rfind(' ', at - 1) + 1, at - r.Out.rfind(' ', at - 1) - 1);
    // The guide page after the sheets.
    EXPECT_NE(pdf.find("/Count " + std::to_string(std::stoi(count) + 1) + " "), std::string::npos);
    EXPECT_TRUE(r.Out.ends_with("; the guide page last\n")) << r.Out;
    // Written with no display: the guide's Japanese is text in the PDF all the same.
    const std::string last = std::to_string(std::stoi(count) + 1);
    const std::string text = vorinth::testing::Shell("pdftotext -f " + last + " -l " + last + " " +
                                                     vorinth::testing::ShellQuoted(dir / "ico.pdf") + " -");
    for (const char* word :
         {"組み立てガイド", "正二十面体", "貼る順番", "1. ", "2. ", "切り取り線", "山折り線", "のりしろ"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " missing from\n" << text;
}
