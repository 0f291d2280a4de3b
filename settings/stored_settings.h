#pragma once
// What the settings file holds, in one place: its sections and keys, the range and default of each
// value, and the rules by which the windows load and save them. The command line reads what the
// windows keep through the same rules, and its help quotes the same ranges.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "base/bounds.h"
#include "pattern/generator_colors.h"
#include "sheet/layout.h"

namespace vorinth {

class TIniFile;
class TIniUpdate;

// A stored whole number's range and the value it takes when the file has none.
struct IntRange {
    int32_t Min;
    int32_t Max;
    int32_t Default;
    constexpr int32_t Clamp(int32_t v) const { return std::clamp(v, Min, Max); }
};

// The main window: its section, keys and the ranges of the track bars that hold the values.
inline constexpr char kMainSection[] = "TMainFm";
inline constexpr std::array<const char*, 3> kSideKeys{"SideLine1", "SideLine2", "SideLine3"};
inline constexpr char kFlapKey[] = "Flange";
inline constexpr char kFlapAngleKey[] = "FlangeAng";
inline constexpr IntRange kSideRange{10, 200, 48};
inline constexpr IntRange kFlapRange{0, 15, 5};
inline constexpr IntRange kFlapAngleRange{10, 90, 60};

// The sheet values as the main window holds them once loaded: each value in its track bar's range,
// then each side in turn made to close a triangle with the other two.
SheetSettings LoadSheetSettings(const TIniFile& ini);
void SaveSheetSettings(TIniUpdate& ini, const SheetSettings& s);

// The generator window: its section, keys and ranges. The colour counts are stored with defaults of
// their own, apart from the positions the track bars are designed with.
inline constexpr char kGeneratorSection[] = "TImageMkFm";
inline constexpr char kPtnWKey[] = "PtnW";
inline constexpr char kUseColKey[] = "UseCol";
inline constexpr char kColDivKey[] = "ColDiv";
std::string ColorKey(int32_t k);  // "Color0", "Color1", ...
inline constexpr IntRange kPtnWRange{GeneratorColors::kMinPtnW, GeneratorColors::kMaxPtnW, 100};
inline constexpr IntRange kUseColRange{GeneratorColors::kMinUseCol, GeneratorColors::kMaxUseCol, 256};
inline constexpr IntRange kColDivRange{GeneratorColors::kMinColDiv, GeneratorColors::kMaxColDiv, 2};

struct GeneratorSettings {
    int32_t PtnW = kPtnWRange.Default;
    GeneratorColors Colors;
};

// What the generator window reads: a hand-edited file may hold counts no control produces, so
// they are brought into range before anything is sized or divided by them.
GeneratorSettings ReadGeneratorSettings(const TIniFile& ini);
// The same as the window holds it after start-up, when both colour counts have passed through their
// track bars as a user's move would.
GeneratorSettings LoadGeneratorSettings(const TIniFile& ini);
// The colour keys written are the ColDiv in use; keys beyond them stay in the file.
void SaveGeneratorSettings(TIniUpdate& ini, const GeneratorSettings& s);

// The save dialogs' own section: the folder a file was last saved in and how cut lines are written.
// Read and written on their own, not with a window's settings: a choice made in a dialog counts at once.
inline constexpr char kExportSection[] = "Export";
inline constexpr char kExportFolderKey[] = "Folder";
inline constexpr char kCutOnceKey[] = "CutOnce";
std::string ReadExportFolder(const TIniFile& ini);
void WriteExportFolder(TIniFile& ini, const std::string& folder);
bool ReadCutOnce(const TIniFile& ini);
void WriteCutOnce(TIniFile& ini, bool once);

// The other cut-file choices of the save dialogs, in the same section and kept the same way: only the
// cut contours, the folds as a score layer, and registration marks for print-then-cut.
inline constexpr char kCutOnlyKey[] = "CutOnly";
inline constexpr char kScoreKey[] = "Score";
inline constexpr char kMarksKey[] = "Marks";
bool ReadExportChoice(const TIniFile& ini, const char* key);
void WriteExportChoice(TIniFile& ini, const char* key, bool on);

// The planner: its section, and whether it lists flat solids too.
inline constexpr char kPlannerSection[] = "TPolyhedraFm";
inline constexpr char kShowAllKey[] = "All";
bool ReadShowAll(const TIniFile& ini);
void WriteShowAll(TIniUpdate& ini, bool all);

// Whether the section holds a window place at all (a first start has none).
bool HasStoredWindowPlace(const TIniFile& ini, const std::string& section);

// A window's outer bounds: read Left, Top, Width, Height, each defaulting to `fallback`; written
// Top, Left, Width, Height, in this order.
IntRect ReadWindowBounds(const TIniFile& ini, const std::string& section, const IntRect& fallback);
void WriteWindowBounds(TIniUpdate& ini, const std::string& section, const IntRect& b);

}  // namespace vorinth
