#pragma once
// The pattern generator window: the automaton grows in idle time while Run is checked, its palette
// shows as a strip across the top, and the kaleidoscope view fills the rest.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/pattern_link.h"
#include "kaleidoscope/face_image.h"
#include "pattern/automaton.h"
#include "platform/controls.h"

namespace vorinth {

class TImageMkFm : public QWidget, public IPatternGenerator {
    Q_OBJECT
public:
    explicit TImageMkFm(std::filesystem::path settingsFile, QWidget* parent = nullptr);
    ~TImageMkFm() override;

    QWidget* Panel1;
    TPaintBox* PaintBox2;
    TPaintBox* PaintBox3;
    TSplitter* Splitter2;
    QWidget* Panel2;
    QCheckBox* RunCbx;
    QLabel *StaticText1, *PrmStx1;
    TTrackBar* TrackBar1;
    QLabel *StaticText3, *PrmStx2;
    TTrackBar* TrackBar2;
    QLabel *StaticText5, *PrmStx3;
    TTrackBar* TrackBar3;
    QLabel *StaticText7, *PrmStx4;
    TTrackBar* TrackBar4;
    QLabel *StaticText9, *PrmStx5;
    TTrackBar* TrackBar5;
    QLabel *StaticText2, *PrmStx6;
    TTrackBar* PtnWidthTb;
    QPushButton* Button1;

    // The automaton's fields (W, H, n, coefficients, grid) live in the model.
    Hodgepodge FAutomaton;
    std::vector<TColor> FPalette;
    std::vector<TColor> FKeyColors;
    int32_t FColDiv = 2;
    int32_t FUseCol() const { return FAutomaton.UseCol; }
    bool FPatternReady = false;

    void FormCreate();
    void ParamChange(TTrackBar* sender);
    void IdleStep(bool& done);
    void RunCbxClick();
    void Button1Click();
    void SaveSettings();
    void SplitterCanResize(TSplitter* sender, int& newSize, bool& accept);
    void PaintBox2Paint();
    void PaintBox2MouseDown(int x);
    void RebuildPalette();

    // What the main window asks of this one.
    void SetTriangle(std::span<const TSglPoint> triangle) override;
    bool PatternReady() const override { return FPatternReady; }
    void MakeFaceImage(TBitmap& bitmap, int32_t width) override;
    void ShowGenerator() override;
    void ShowFaceImage();

    const TTriangle& FaceTriangle() const { return viewRenderer_.Triangle(); }
    int PanelWidth() const { return panelWidth_; }
    void SetPanelWidth(int w);

    // The colour chooser, preset with a colour; true when the user confirmed. Tests replace it.
    std::function<bool(TColor& color)> ColorDialog1Execute;

    static constexpr int kStripHeight = 49;
    static constexpr int kPanelWidth = 185;
    static constexpr int kSplitterWidth = 3;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateControls();
    void LayoutControls();
    PatternView Pattern() const;
    QLabel* MakeLabel(const QString& name, const QString& text, QRect place);
    TTrackBar* MakeTrackBar(const QString& name, int y, int min, int max, int pos, int tag);

    std::filesystem::path settingsFile_;
    // One renderer for the view, one for the sheet's fixed width: each keeps its own pixel map.
    FaceImageRenderer viewRenderer_;
    FaceImageRenderer sheetRenderer_;
    int panelWidth_ = kPanelWidth;
};

}  // namespace vorinth
