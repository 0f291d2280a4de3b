/*
 * Saves a sheet through a file dialog and keeps the export choices in the settings file.
 * SaveSheetWithDialog asks for a name, takes the page from the printer, adds the marks if chosen,
 * fills an ExportJob and passes it to ExportSheet. The settings helpers open the file anew on each
 * call and hold no state between calls; with an empty settings path, reads give the unchecked or
 * empty value and writes do nothing. The dialogs are replaceable functions, so the whole path can
 * run without a user.
 */
#include "ui/export_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "base/atomic_file.h"
#include "platform/printer.h"
#include "settings/ini_file.h"
#include "settings/stored_settings.h"

namespace vorinth {

namespace {
std::filesystem::path ToPath(const QString& s) { return QFile::encodeName(s).toStdString(); }

QString LastFolder(const std::filesystem::path& settingsFile) {
    if (settingsFile.empty()) return {};
    try {
        return QString::fromStdString(ReadExportFolder(TIniFile(settingsFile)));
    } catch (const std::exception&) {
        // Settings that cannot be read count as no remembered folder, and the save goes on with
        // the bare file name.
        return {};
    }
}

void RememberFolder(const std::filesystem::path& settingsFile, const QString& file) {
    if (settingsFile.empty()) return;
    try {
        TIniFile ini(settingsFile);
        // Stores the folder alone, without the file name, because LastFolder's result gets a new
        // name appended.
        WriteExportFolder(ini, QFileInfo(file).absolutePath().toStdString());
    } catch (const std::exception&) {
        // Only a convenience: the file itself was saved.
    }
}
}  // namespace

// Unlike LastFolder, this lets a failure to read the settings reach the caller, and so does
// Chosen. SaveSheetWithDialog therefore calls both inside its try block.
bool CutOnceChosen(const std::filesystem::path& settingsFile) {
    if (settingsFile.empty()) return false;
    return ReadCutOnce(TIniFile(settingsFile));
}

void ChooseCutOnce(const std::filesystem::path& settingsFile, bool once) {
    if (settingsFile.empty()) return;
    TIniFile ini(settingsFile);
    WriteCutOnce(ini, once);
}

bool Chosen(const std::filesystem::path& settingsFile, const ExportChoice& choice) {
    if (settingsFile.empty()) return false;
    return ReadExportChoice(TIniFile(settingsFile), choice.Key);
}

void Choose(const std::filesystem::path& settingsFile, const ExportChoice& choice, bool on) {
    if (settingsFile.empty()) return;
    TIniFile ini(settingsFile);
    WriteExportChoice(ini, choice.Key, on);
}

ExportPage WithChosenMarks(ExportPage page, const std::filesystem::path& settingsFile) {
    if (!Chosen(settingsFile, kMarksChoice)) return page;
    MarkOptions marks;
    const PageMargins& m = page.Margins;
    // One inset serves all four sides, so the widest margin decides. With an inset of 5 mm and
    // margins of 3, 3, 3 and 12 mm, the marks move in to 12 mm everywhere.
    marks.InsetMm = std::max({marks.InsetMm, m.Left, m.Top, m.Right, m.Bottom});
    // A result that tests true means the marks do not fit. The page is left without marks in that
    // case, and the text thrown is the one the user reads.
    if (CheckMarks(marks, page.Paper.WidthMm, page.Paper.HeightMm, m.Left, m.Top, m.Right, m.Bottom))
        throw std::runtime_error(kMarksDoNotFitText);
    page.Marks = marks;
    return page;
}

QAction* AddChoiceAction(QMenu& menu, const std::filesystem::path& settingsFile, const ExportChoice& choice) {
    QAction* action = menu.addAction(QString::fromUtf8(choice.Caption));
    action->setObjectName(QString::fromUtf8(choice.ObjectName));
    action->setCheckable(true);
    // Set before the caller can connect to the action, so restoring the state runs no handler.
    // Storing a later click is the caller's part, through Choose.
    action->setChecked(Chosen(settingsFile, choice));
    return action;
}

SheetSaveDialogs::SheetSaveDialogs()
    : AskFileName([](QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
          QFileDialog dialog(parent, caption, QString(), filter);
          dialog.setAcceptMode(QFileDialog::AcceptSave);
          // A name typed without the extension gets it before the dialog asks about overwriting.
          dialog.setDefaultSuffix(QFileInfo(suggested).suffix());
          // The suggestion may carry the remembered folder, and selecting it also opens the dialog
          // there.
          dialog.selectFile(suggested);
          return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                     ? dialog.selectedFiles().first()
                     : QString();
      }),
      ShowError([](QWidget* parent, const QString& text) {
          QMessageBox::warning(parent, QStringLiteral("Vorinth"), text);
      }) {}

SheetSaveOutcome SaveSheetWithDialog(QWidget* parent, TPrinter& printer, const SheetSaveRequest& request,
                                     const SheetSaveDialogs& dialogs) {
    SheetSaveOutcome outcome;
    const bool image = request.Format == ExportFormat::Png;
    const QString name = QString::fromStdString(SuggestedFileName(request.Settings, request.Format));
    const QString folder = LastFolder(request.SettingsFile);
    const QString suggested = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    const QString extension = QString::fromStdString(FileExtension(request.Format));
    // An extension of .svg gives the filter "SVG (*.svg)"; mid(1) drops the dot for the caption.
    const QString filter = QStringLiteral("%1 (*%2)").arg(extension.mid(1).toUpper(), extension);
    QString file = dialogs.AskFileName(
        parent, image ? QStringLiteral("画像を保存") : QStringLiteral("カットファイルを保存"), suggested, filter);
    // Cancelling is no error: the outcome goes back unsaved, with no message and no box.
    if (file.isEmpty()) return outcome;
    // The requested format wins over the typed name. A sheet saved as SVG under the name sheet.png
    // becomes sheet.png.svg.
    if (ExportFormatOf(ToPath(file)) != request.Format) file += extension;

    const bool standIn = !printer.HasOutput();
    try {
        // The job is filled inside the try block because reading the choices and fitting the marks
        // can throw too; those failures then end in the same error box as a failed write.
        ExportJob job;
        job.File = ToPath(file);
        job.Format = request.Format;
        job.Page = WithChosenMarks(PageOfPrinter(printer), request.SettingsFile);
        job.Settings = request.Settings;
        job.FaceImage = request.FaceImage;
        job.FaceImageAt = request.FaceImageAt;
        job.Cut = CutOnceChosen(request.SettingsFile) ? CutMode::Once : CutMode::PerFace;
        if (!image)
            job.CutFile = CutFileOptions{Chosen(request.SettingsFile, kCutOnlyChoice),
                                         Chosen(request.SettingsFile, kScoreChoice)};
        // Saved is set only after this returns, so a sheet that could not be written is never
        // reported as saved.
        const ExportResult result = ExportSheet(job);
        outcome.Saved = true;
        outcome.File = file;
        outcome.Message =
            QStringLiteral("%1 を保存しました (%2)")
                .arg(QFileInfo(file).fileName(), QString::fromStdString(DescribeExport(result, job.Page)));
        if (standIn) outcome.Message += QStringLiteral("。プリンターがないため A4 600 dpi の代用ページです");
    } catch (const FileWriteError& e) {
        dialogs.ShowError(parent, QString::fromStdString(e.JapaneseMessage()));
        return outcome;
    } catch (const EmptySheetError&) {
        dialogs.ShowError(parent, QString::fromUtf8(kNoFaceFitsText));
        return outcome;
    } catch (const std::exception& e) {
        // The general handler has to stay last: placed earlier, it would also take the exceptions
        // derived from std::exception that have their own texts above.
        dialogs.ShowError(parent, QStringLiteral("保存できません: %1").arg(QString::fromStdString(e.what())));
        return outcome;
    }
    // Reached only after a successful export, since each handler returns; a failed save leaves the
    // remembered folder as it was.
    RememberFolder(request.SettingsFile, file);
    return outcome;
}

}  // namespace vorinth
