#pragma once
// The pattern generator window: the automaton grows in idle time while Run is checked, its palette
// shows as a strip across the top, and the kaleidoscope view fills the rest.
#include <filesystem>
#include <functional>

#include "base/canvas.h"
#include "kaleidoscope/face_image.h"
#include "pattern/automaton.h"
#include "pattern/generator_colors.h"
#include "platform/form.h"
#include "ui/pattern_link.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace vorinth {

class TPaintBox;
class TSplitter;
class TTrackBar;

class TImageMkFm : public TForm, public IPatternGenerator {
    Q_OBJECT
public:
    explicit TImageMkFm(std::filesystem::path settingsFile, QWidget* parent = nullptr);
    ~TImageMkFm() override;

    void FormCreate();
    void ParamChange(TTrackBar* sender);
    void IdleStep(bool& done);
    void RunCbxClick();
    void Button1Click();
    void SaveSettings();
    // The keys the window saves, with their values now.
    void WriteSettings(TIniUpdate& ini) const;
    void SplitterCanResize(TSplitter* sender, int& newSize, bool& accept);
    void PaintBox2Paint();
    void PaintBox2MouseDown(int x);
    void ShowFaceImage();

    // What the main window asks of this one.
    void SetTriangle(std::span<const TSglPoint> triangle) override;
    bool PatternReady() const override { return FPatternReady; }
    void MakeFaceImage(TBitmap& bitmap, int32_t width) override;
    void ShowGenerator() override;

    // Read-only views of the state, for whoever draws from it.
    const Hodgepodge& Automaton() const { return FAutomaton; }
    const GeneratorColors& Colors() const { return FColors; }
    const TTriangle& FaceTriangle() const { return viewRenderer_.Triangle(); }
    // Told after every generation grown; other views of the pattern follow it (at their own pace).
    std::function<void()> OnPatternGrown;
    int PanelWidth() const { return panelWidth_; }
    void SetPanelWidth(int w);

    // The colour chooser, preset with a colour; true when the user confirmed. Tests replace it.
    std::function<bool(TColor& color)> ColorDialog1Execute;
    // The colour dialog's title: which key it edits ("キー色 2 / 4").
    QString ColorDialogTitle() const;

    static constexpr int kStripHeight = 49;
    static constexpr int kPanelWidth = 185;
    static constexpr int kSplitterWidth = 3;
    static constexpr int kMinView = 80;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateControls();
    void LayoutControls();
    PatternView Pattern() const;
    QLabel* MakeLabel(const QString& name, const QString& text, QRect place);
    TTrackBar* MakeTrackBar(const QString& name, int y, int min, int max, int pos, int tag);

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

    // The automaton's fields (W, H, n, coefficients, grid) live in the model, as do the colours.
    Hodgepodge FAutomaton;
    GeneratorColors FColors;
    // True only while FAutomaton's grid holds a committed generation of the present W x H.
    bool FPatternReady = false;

    // One renderer for the view, one for the sheet's fixed width: each keeps its own pixel map.
    FaceImageRenderer viewRenderer_;
    FaceImageRenderer sheetRenderer_;
    int panelWidth_ = kPanelWidth;
    // The view's last image; one of another size leaves parts of the old one uncovered.
    int shownWidth_ = -1, shownHeight_ = -1;
    int32_t editingKey_ = 0;
};

}  // namespace vorinth
