#pragma once
// The main window: the sheet preview on the left, the panel of side and flap controls on the right.
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/canvas.h"
#include "base/types.h"
#include "platform/form.h"
#include "sheet/layout.h"
#include "sheet/page.h"
#include "ui/export_dialog.h"
#include "ui/pattern_link.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace vorinth {

class TPaintBox;
class TSplitter;
class TTrackBar;

class TMainFm : public TForm {
    Q_OBJECT
public:
    explicit TMainFm(std::filesystem::path settingsFile, QWidget* parent = nullptr);

    // The windows made after this one at start-up.
    void SetCompanions(QDialog* aboutBox, IPatternGenerator* generator);

    // Handlers.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    // The keys the window saves, with their values now.
    void WriteSettings(TIniUpdate& ini) const;
    void Panel1Resize();
    void SideLineTbChange(TTrackBar* sender);
    void PrmTbChange(TTrackBar* sender);
    void ComputeTriangle();
    void RttBtnClick();
    void HotchpotchBtnClick();
    void SpeedButton1Click();
    void ScreenBtnClick();
    void PrintBtnClick();
    void ScrSizeBtnClick();
    void PrinterSetBtnClick();
    // The preview's menu: among the three rotations and both ways of the paper, the one that holds
    // the most faces, set through 回転 and the printer's orientation; the status bar says which.
    void BestOrientation();
    // The preview's context menu and Ctrl+E: the sheet the printer would print, saved as a file.
    void SaveSheetFile(ExportFormat format);
    // The save dialogs; tests replace them.
    SheetSaveDialogs SaveDialogs;

    // Sheet output.
    void CorrectScreenScale();
    void DrawSheet(TCanvas& canvas, int32_t widthPx, int32_t heightPx, const TBitmap* image, const TBitmap* turnedImage,
                   const std::vector<PaperRect>& keepOut = {});
    void RenderSheet(TCanvas& canvas, int32_t widthPx, int32_t heightPx, const SheetMarking& marking = {});
    // The printer's page with the chosen marks, as Print puts them; none when they are not chosen, or
    // do not fit, which printing says.
    std::optional<ExportPage> MarkedPrinterPage() const;
    // What those marks ask of the sheet: the corners kept free and, without flaps, the bleed.
    SheetMarking PrinterMarking() const;
    SheetMarking MarkingOf(const std::optional<ExportPage>& markedPage) const;
    int32_t LastFaceCount() const { return lastFaceCount_; }
    // The five track bars as the sheet reads them.
    SheetSettings Settings() const;
    // How many faces the printer's page holds, and the name of its paper, as the status bar shows them.
    int32_t PrinterFaceCount() const;
    QString PaperName() const;
    // The paper panel's text: the name and the orientation ("A4 縦", "A4 横").
    QString PaperText() const;
    void UpdateStatus();
    // Moves the three side track bars to a triangle, as if the user had (the planner's suggestion).
    void SetSides(int32_t a, int32_t b, int32_t c);
    // Told after every change of sides, flaps or printer (the planner follows the sheet).
    std::function<void()> OnSheetChanged;
    // Asked for by the status bar's double click and the preview's menu.
    std::function<void()> OnOpenPlanner;

    // Client area in screen pixels.
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    int PanelWidth() const { return panelWidth_; }

    // Read-only views of the state.
    bool Updating() const { return FUpdating; }
    float DpiX() const { return FDpiX; }
    float DpiY() const { return FDpiY; }
    const TTriangle& Triangle() const { return FTriangle; }

    // Asked after a failed save while closing: true closes without saving. Tests replace it.
    std::function<bool()> AskCloseWithoutSaving;

    static constexpr int kPanelWidth = 163;
    static constexpr int kSplitterWidth = 3;
    static constexpr int kStatusHeight = 19;
    static constexpr int kStatusPanelWidths[] = {160, 50};
    // The status font of the designed platform (9 points at 96 dpi): its texts fit the 19 pixels.
    static constexpr int kStatusFontPx = 11;
    static constexpr int kMinPreview = 80;
    // The panel's controls need this height: the bottom-anchored buttons stay below "画面サイズ補正".
    static constexpr int kMinPanelHeight = 490;
    static constexpr const char* kNoFaceFits = "用紙に収まる面がありません";

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Checks the three sides against each other once all three stand, then redraws once.
    void CheckSidesAndRedraw();

    // Controls, in the order the window declares them.
    QWidget* Panel1;
    TPaintBox* PaintBox1;
    QStatusBar* StatusBar1;
    QPushButton* PrinterSetBtn;
    QToolButton* SpeedButton1;
    QLabel* StaticText1;
    QLabel* PrmStx1;
    TTrackBar* SideLineTb1;
    QLabel* StaticText5;
    QLabel* PrmStx4;
    TTrackBar* FlangeTb;
    QLabel* StaticText6;
    QLabel* PrmStx5;
    TTrackBar* FlangeAngTb;
    QLabel* StaticText2;
    QLabel* PrmStx2;
    TTrackBar* SideLineTb2;
    QLabel* StaticText3;
    QLabel* PrmStx3;
    TTrackBar* SideLineTb3;
    TSplitter* Splitter1;
    QPushButton* ScrSizeBtn;
    QPushButton* RttBtn;
    QPushButton* HotchpotchBtn;
    QPushButton* ScreenBtn;
    QPushButton* PrintBtn;
    QCheckBox* ImageCbx;

    bool FUpdating = false;
    float FDpiX = 0.0f;
    float FDpiY = 0.0f;
    TTriangle FTriangle{};

    void CreateControls();
    void CreateStatusBar();
    void CreatePanelControls();
    void ConnectHandlers();
    void ShowPreviewMenu(const QPoint& at);
    // The face image the sheet carries: only with "Image" checked and a pattern ready.
    bool MakeSheetFaceImage(TBitmap& face);
    void LayoutControls();
    void SetPanelWidth(int w);
    void RedrawPreview();
    QPushButton* MakeButton(const QString& name, const QString& text, QRect place, int fontPx = 0);
    QLabel* MakeStaticText(const QString& name, const QString& text, QRect place);
    TTrackBar* MakeTrackBar(const QString& name, QRect place, int min, int max, int pos, int tag, int page);

    QDialog* aboutBox_ = nullptr;
    IPatternGenerator* generator_ = nullptr;
    int panelWidth_ = kPanelWidth;
    bool shown_ = false;
    int32_t lastFaceCount_ = 0;
};

}  // namespace vorinth
