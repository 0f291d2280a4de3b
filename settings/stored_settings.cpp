/*
 * Translates between the settings file's integers and text and the values the windows work with.
 * Loaders take a TIniFile and repair what they read, so missing or unusable text ends as a
 * default. Window settings are saved through a TIniUpdate, which only collects writes until the
 * caller commits it, while the export choices go through TIniFile and reach the file at once.
 */
#include "settings/stored_settings.h"

#include "settings/ini_file.h"
#include "sheet/triangle.h"

namespace vorinth {

SheetSettings LoadSheetSettings(const TIniFile& ini) {
    std::array<int32_t, 3> s{};
    // All three sides must be in range before the next loop, which compares each with the other
    // two. A stored 500 becomes 200, a missing key 48.
    for (size_t i = 0; i < 3; ++i)
        s[i] = kSideRange.Clamp(ini.ReadInteger(kMainSection, kSideKeys[i], kSideRange.Default));
    // In the order the window passes them through its track bars, each against the two after it.
    for (size_t n = 0; n < 3; ++n) s[n] = kSideRange.Clamp(ClampSide(s[n], s[(n + 1) % 3], s[(n + 2) % 3]));
    SheetSettings st;
    st.SideA = s[0];
    st.SideB = s[1];
    st.SideC = s[2];
    st.FlapWidth = kFlapRange.Clamp(ini.ReadInteger(kMainSection, kFlapKey, kFlapRange.Default));
    st.FlapAngleDeg = kFlapAngleRange.Clamp(ini.ReadInteger(kMainSection, kFlapAngleKey, kFlapAngleRange.Default));
    return st;
}

void SaveSheetSettings(TIniUpdate& ini, const SheetSettings& s) {
    ini.WriteInteger(kMainSection, kSideKeys[0], s.SideA);
    ini.WriteInteger(kMainSection, kSideKeys[1], s.SideB);
    ini.WriteInteger(kMainSection, kSideKeys[2], s.SideC);
    ini.WriteInteger(kMainSection, kFlapKey, s.FlapWidth);
    ini.WriteInteger(kMainSection, kFlapAngleKey, s.FlapAngleDeg);
}

std::string ColorKey(int32_t k) { return "Color" + std::to_string(k); }

GeneratorSettings ReadGeneratorSettings(const TIniFile& ini) {
    GeneratorSettings g;
    g.PtnW = kPtnWRange.Clamp(ini.ReadInteger(kGeneratorSection, kPtnWKey, kPtnWRange.Default));
    // Unlike PtnW, the two counts are handed to Load as read, without a clamp here. The callback
    // returns def for a colour whose key is missing or not an integer.
    g.Colors.Load(ini.ReadInteger(kGeneratorSection, kUseColKey, kUseColRange.Default),
                  ini.ReadInteger(kGeneratorSection, kColDivKey, kColDivRange.Default),
                  [&](int32_t k, TColor def) { return ini.ReadInteger(kGeneratorSection, ColorKey(k), def); });
    return g;
}

GeneratorSettings LoadGeneratorSettings(const TIniFile& ini) {
    GeneratorSettings g = ReadGeneratorSettings(ini);
    // Setting a count to its own value is not idle: it sends the value through the setter, which
    // is all that sets this apart from ReadGeneratorSettings.
    g.Colors.SetUseCol(g.Colors.UseCol());
    g.Colors.SetColDiv(g.Colors.ColDiv());
    return g;
}

void SaveGeneratorSettings(TIniUpdate& ini, const GeneratorSettings& s) {
    ini.WriteInteger(kGeneratorSection, kPtnWKey, s.PtnW);
    ini.WriteInteger(kGeneratorSection, kUseColKey, s.Colors.UseCol());
    ini.WriteInteger(kGeneratorSection, kColDivKey, s.Colors.ColDiv());
    // With ColDiv 2 this writes Color0 and Color1; a Color2 from an earlier save is left alone.
    for (int32_t k = 0; k < s.Colors.ColDiv(); ++k)
        ini.WriteInteger(kGeneratorSection, ColorKey(k), s.Colors.Keys()[static_cast<size_t>(k)]);
}

// Each key falls back by itself, so a partly filled section gives a mix of stored and fallback
// values.
IntRect ReadWindowBounds(const TIniFile& ini, const std::string& section, const IntRect& fallback) {
    IntRect r;
    r.X = ini.ReadInteger(section, "Left", fallback.X);
    r.Y = ini.ReadInteger(section, "Top", fallback.Y);
    r.W = ini.ReadInteger(section, "Width", fallback.W);
    r.H = ini.ReadInteger(section, "Height", fallback.H);
    return r;
}

void WriteWindowBounds(TIniUpdate& ini, const std::string& section, const IntRect& b) {
    ini.WriteInteger(section, "Top", b.Y);
    ini.WriteInteger(section, "Left", b.X);
    ini.WriteInteger(section, "Width", b.W);
    ini.WriteInteger(section, "Height", b.H);
}

std::string ReadExportFolder(const TIniFile& ini) { return ini.ReadString(kExportSection, kExportFolderKey, ""); }

void WriteExportFolder(TIniFile& ini, const std::string& folder) {
    ini.WriteString(kExportSection, kExportFolderKey, folder);
}

bool ReadCutOnce(const TIniFile& ini) { return ReadExportChoice(ini, kCutOnceKey); }

void WriteCutOnce(TIniFile& ini, bool once) { WriteExportChoice(ini, kCutOnceKey, once); }

// Any nonzero number counts as on, so a hand-written 2 or -1 does too; missing or non-numeric text
// is off.
bool ReadExportChoice(const TIniFile& ini, const char* key) { return ini.ReadInteger(kExportSection, key, 0) != 0; }

void WriteExportChoice(TIniFile& ini, const char* key, bool on) { ini.WriteInteger(kExportSection, key, on ? 1 : 0); }

bool ReadShowAll(const TIniFile& ini) { return ini.ReadInteger(kPlannerSection, kShowAllKey, 0) != 0; }

void WriteShowAll(TIniUpdate& ini, bool all) { ini.WriteInteger(kPlannerSection, kShowAllKey, all ? 1 : 0); }

bool HasStoredWindowPlace(const TIniFile& ini, const std::string& section) {
    // INT32_MIN stands for "no value", so a stored Left of 0 or -8 still counts as a place. Only
    // Left is asked; the other three keys may be missing.
    return ini.ReadInteger(section, "Left", INT32_MIN) != INT32_MIN;
}

}  // namespace vorinth
