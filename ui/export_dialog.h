#pragma once
// Saving the sheet from the main window: the file dialog, the printer's page, the messages.
#include <QString>
#include <filesystem>
#include <functional>

#include "base/canvas.h"
#include "export/export_sheet.h"
#include "platform/printer.h"
#include "settings/stored_settings.h"
#include "sheet/layout.h"

class QAction;
class QMenu;
class QWidget;

namespace vorinth {

class TPrinter;

// The window's word for a sheet without a face, for "Print" and the save alike.
inline constexpr const char* kNoFaceFitsText = "用紙に収まる面がありません";
// Registration marks that the paper has no room for.
inline constexpr const char* kMarksDoNotFitText = "用紙が小さすぎてトンボを付けられません";

struct SheetSaveRequest {
    ExportFormat Format = ExportFormat::Svg;
    SheetSettings Settings;
    const TBitmap* FaceImage = nullptr;  // kSheetFaceImageWidth wide, when "Image" is checked and a pattern is ready
    std::filesystem::path SettingsFile;  // where the last folder is remembered, in a section of its own
    std::function<void(int32_t width, TBitmap& image)> FaceImageAt = {};  // the same image at another width
};

// What the user saw; tests replace the dialogs.
struct SheetSaveDialogs {
    // The chosen file, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)>
        AskFileName;
    std::function<void(QWidget* parent, const QString& text)> ShowError;
    SheetSaveDialogs();
};

struct SheetSaveOutcome {
    bool Saved = false;
    QString File;
    QString Message;  // for the status bar: what was written, and whether the stand-in page was used
};

// "共有線を一度だけ切る": whether cut files cut every line once, kept in the [Export] section.
bool CutOnceChosen(const std::filesystem::path& settingsFile);
void ChooseCutOnce(const std::filesystem::path& settingsFile, bool once);  // throws FileWriteError

// The other check marks beside it, kept the same way: "カット線のみ" and "スコア線を付ける" for the cut
// files, "トンボを付ける" for every file and print. Both windows offer them under these object names.
struct ExportChoice {
    const char* Key;  // in the [Export] section
    const char* Caption;
    const char* ObjectName;
};
inline constexpr ExportChoice kCutOnlyChoice{kCutOnlyKey, "カット線のみ", "CutOnlyAction"};
inline constexpr ExportChoice kScoreChoice{kScoreKey, "スコア線を付ける", "ScoreAction"};
inline constexpr ExportChoice kMarksChoice{kMarksKey, "トンボを付ける", "MarksAction"};
bool Chosen(const std::filesystem::path& settingsFile, const ExportChoice& choice);
void Choose(const std::filesystem::path& settingsFile, const ExportChoice& choice, bool on);  // throws FileWriteError
// The page with the registration marks "トンボを付ける" asks for, or as it is when unchecked: the default marks,
// moved in to the printer's widest margin where that is wider than their inset. Throws std::runtime_error
// with the window's message when they do not fit the paper.
ExportPage WithChosenMarks(ExportPage page, const std::filesystem::path& settingsFile);
// A checkable action for the choice, checked as the settings keep it.
QAction* AddChoiceAction(QMenu& menu, const std::filesystem::path& settingsFile, const ExportChoice& choice);

// Asks for the file, writes it for the printer's page and reports a failure in a message box.
// Never throws: it runs inside a handler.
SheetSaveOutcome SaveSheetWithDialog(QWidget* parent, TPrinter& printer, const SheetSaveRequest& request,
                                     const SheetSaveDialogs& dialogs = {});

}  // namespace vorinth
