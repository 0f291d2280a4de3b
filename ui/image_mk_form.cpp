/*
 * Grows a cell pattern in the application's idle time and shows it in a live view below a strip of
 * editable key colours. A moved track bar goes through ParamChange into the automaton or the
 * colour set; IdleStep then seeds or steps the automaton and hands the result to ShowFaceImage and
 * OnPatternGrown. FPatternReady ties these together: a resolution change clears it, a committed
 * step sets it, and the live view draws nothing without it. The controls have to exist before the
 * stored settings are loaded, since loading works through the track bars. The main window gets its
 * face image from the same grid and palette, but through a renderer of its own.
 */
#include "ui/image_mk_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>

#include "pattern/color_ramp.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "settings/ini_file.h"
#include "settings/stored_settings.h"

namespace vorinth {

namespace {
// What each track bar's Tag stands for; it also numbers the label beside it (PrmStx1 to PrmStx6).
enum class TrackBarTag { UseCol = 1, ColDiv, Coef1, Coef2, Coef3, PtnW };
// Tags are plain ints in the controls, so the enum is cast here and ParamChange casts it back.
// ColDiv becomes 2 and so belongs to PrmStx2.
constexpr int TagOf(TrackBarTag t) { return static_cast<int>(t); }
}  // namespace

TImageMkFm::TImageMkFm(std::filesystem::path settingsFile, QWidget* parent)
    : TForm(std::move(settingsFile), kGeneratorSection, parent) {
    setObjectName(QStringLiteral("ImageMkFm"));
    setWindowTitle(QStringLiteral("Tessaly"));
    setFont(UiFont(16));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // LayoutControls and FormCreate dereference the control pointers, which have no value until
    // this has run.
    CreateControls();
    // The view shows the triangle without white specks along its edges; the sheet's image has no
    // white left anywhere, so no face on paper shows a seam.
    viewRenderer_.SetFill(FaceFill::Triangle);
    sheetRenderer_.SetFill(FaceFill::Box);
    // Every control of the panel stays in sight; the view keeps a usable width.
    setMinimumSize(kMinView + kSplitterWidth + kPanelWidth, kStripHeight + 30 + 6 * 48 + 33);
    SetDesignedBounds(186, 102, 601, 433);
    LayoutControls();
    ColorDialog1Execute = [this](TColor& color) {
        const QColor chosen = QColorDialog::getColor(ToQColor(color), this, ColorDialogTitle());
        // An invalid colour is Qt's answer to a cancelled dialog. The caller's colour stays as it
        // was and false tells PaintBox2MouseDown to leave the key alone.
        if (!chosen.isValid()) return false;
        color = FromQColor(chosen);
        return true;
    };
    // Comes last because it moves the track bars, writes their labels and lets idle time start
    // calling IdleStep, which uses everything set up above.
    FormCreate();
}

TImageMkFm::~TImageMkFm() {
    // The idle handler captures this window, so it must be dropped before the window goes;
    // otherwise the next idle call would reach a destroyed object.
    if (TApplication* app = TApplication::Instance()) app->OnIdle = nullptr;
}

// Panel2 must exist by now, as it becomes the parent. The object name matters for the value
// labels: ParamChange finds them by it.
QLabel* TImageMkFm::MakeLabel(const QString& name, const QString& text, QRect place) {
    auto* l = new QLabel(text, Panel2);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}

TTrackBar* TImageMkFm::MakeTrackBar(const QString& name, int y, int min, int max, int pos, int tag) {
    auto* t = new TTrackBar(Panel2, name, min, max, pos, tag, 2);
    t->setGeometry(1, y, kPanelWidth - 2, 25);
    t->OnChange = [this](TTrackBar* s) { ParamChange(s); };
    return t;
}

// Parents are made before their children: Panel1 before PaintBox2, and Panel2 before the first
// MakeLabel or MakeTrackBar.
void TImageMkFm::CreateControls() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PaintBox2 = new TPaintBox(Panel1, QStringLiteral("PaintBox2"), clWhite);
    PaintBox2->OnPaint = [this](TPaintBox*) { PaintBox2Paint(); };
    PaintBox2->OnMouseDown = [this](TPaintBox*, Qt::MouseButton, int x, int) { PaintBox2MouseDown(x); };
    PaintBox3 = new TPaintBox(this, QStringLiteral("PaintBox3"), clWhite);
    Splitter2 = new TSplitter(this, QStringLiteral("Splitter2"));
    Splitter2->OnCanResize = [this](TSplitter* s, int& size, bool& accept) { SplitterCanResize(s, size, accept); };
    // The splitter asks for the width here and reports a drag through OnMoved, so panelWidth_
    // stays the one place that holds it.
    Splitter2->CurrentSize = [this] { return panelWidth_; };
    Splitter2->OnMoved = [this](int size) { SetPanelWidth(size); };
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFont(UiFont(13));
    Panel2->setAutoFillBackground(true);
    Panel2->setBackgroundRole(QPalette::Button);

    RunCbx = new QCheckBox(QStringLiteral("Run"), Panel2);
    RunCbx->setObjectName(QStringLiteral("RunCbx"));
    RunCbx->setGeometry(8, 6, 97, 19);
    connect(RunCbx, &QCheckBox::toggled, this, [this] { Guarded([this] { RunCbxClick(); }); });

    // One entry for each parameter. The pointers to pointers let the loop below fill the class's
    // own members, and the tag chooses both the case in ParamChange and the name of the value
    // label.
    struct Row {
        QLabel** caption;
        const char* captionName;
        const char* text;
        QLabel** value;
        TTrackBar** bar;
        const char* barName;
        int min, max, pos, tag;
    };
    // FormCreate replaces the starting positions of the colour count, the divisions and the
    // resolution with stored ones. The three coefficients are not saved and start at 2, 3 and 5
    // each time.
    const Row rows[] = {
        {&StaticText1, "StaticText1", "使用色数：", &PrmStx1, &TrackBar1, "TrackBar1", kUseColRange.Min,
         kUseColRange.Max, kUseColRange.Default, TagOf(TrackBarTag::UseCol)},
        {&StaticText3, "StaticText3", " 分割数 ：", &PrmStx2, &TrackBar2, "TrackBar2", kColDivRange.Min,
         kColDivRange.Max, 4, TagOf(TrackBarTag::ColDiv)},
        {&StaticText5, "StaticText5", " 係数１ ：", &PrmStx3, &TrackBar3, "TrackBar3", 1, 9, 2,
         TagOf(TrackBarTag::Coef1)},
        {&StaticText7, "StaticText7", " 係数２ ：", &PrmStx4, &TrackBar4, "TrackBar4", 1, 9, 3,
         TagOf(TrackBarTag::Coef2)},
        {&StaticText9, "StaticText9", " 係数３ ：", &PrmStx5, &TrackBar5, "TrackBar5", 1, 20, 5,
         TagOf(TrackBarTag::Coef3)},
        {&StaticText2, "StaticText2", " 解像度 ：", &PrmStx6, &PtnWidthTb, "PtnWidthTb", kPtnWRange.Min, kPtnWRange.Max,
         kPtnWRange.Default, TagOf(TrackBarTag::PtnW)},
    };
    // Rows start at 30, 78, 126 and so on to 270, each with its bar 16 below the caption. The last
    // bar ends at 270 + 16 + 25 = 311. The text "256" only fills the label until ParamChange
    // writes the real value.
    int y = 30;
    for (const Row& r : rows) {
        *r.caption = MakeLabel(QString::fromLatin1(r.captionName), QString::fromUtf8(r.text), {8, y, 90, 17});
        *r.value = MakeLabel(QStringLiteral("PrmStx%1").arg(r.tag), QStringLiteral("256"), {104, y, 40, 17});
        *r.bar = MakeTrackBar(QString::fromLatin1(r.barName), y + 16, r.min, r.max, r.pos, r.tag);
        y += 48;
    }
    Button1 = new QPushButton(QStringLiteral("設定を保存"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The y of 0 is provisional; LayoutControls places the button at the panel's bottom.
    Button1->setGeometry(8, 0, 89, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
}

// The strip takes the top over the full width, and view, splitter and panel share the rest. In a
// window of 601 x 433 the strip takes 49, the rest is 384 high and the button sits at 351.
void TImageMkFm::LayoutControls() {
    const int w = width(), h = height();
    Panel1->setGeometry(0, 0, w, std::min(kStripHeight, h));
    PaintBox2->setGeometry(0, 0, w, Panel1->height());
    const int top = Panel1->height(), restH = std::max(0, h - top);
    // The bars below follow the width DockRight returns, not the one asked for in panelWidth_.
    const int panelW = DockRight(QRect(0, top, w, restH), panelWidth_, kSplitterWidth, 0, PaintBox3, Splitter2, Panel2);
    for (TTrackBar* t : {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5, PtnWidthTb})
        t->resize(std::max(0, panelW - 2), t->height());
    Button1->move(8, std::max(0, restH - 33));
}

void TImageMkFm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutControls();
}

void TImageMkFm::SetPanelWidth(int w) {
    panelWidth_ = std::max(0, w);
    LayoutControls();
}

void TImageMkFm::FormCreate() {
    const TIniFile ini(SettingsFile());
    const IntRect b = ReadBounds(ini);
    SetBounds(b.X, b.Y, b.W, b.H);
    GeneratorSettings stored = ReadGeneratorSettings(ini);
    FAutomaton.SetResolution(stored.PtnW);
    FColors = std::move(stored.Colors);
    // The automaton keeps its own copy of the colour count, so it has to be set wherever the count
    // in FColors changes; ParamChange does the same.
    FAutomaton.UseCol = FColors.UseCol();
    PaintBox2->Invalidate();
    PtnWidthTb->SetPosition(FAutomaton.PtnW);
    TrackBar1->SetPosition(FColors.UseCol());
    TrackBar2->SetPosition(FColors.ColDiv());
    // Called directly for all six bars, so that every label is written and the coefficients, which
    // nothing above sets, reach the automaton.
    for (TTrackBar* t : {PtnWidthTb, TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5}) ParamChange(t);
    // WriteSettings takes its values from the live state, so the loaded ones must be in place
    // before this.
    RememberLoaded(ini, [this](TIniUpdate& u) { WriteSettings(u); });
    if (TApplication* app = TApplication::Instance()) app->OnIdle = [this](bool& done) { IdleStep(done); };
}

void TImageMkFm::ParamChange(TTrackBar* sender) {
    switch (static_cast<TrackBarTag>(sender->Tag)) {
        case TrackBarTag::UseCol:
            // The bar is moved to the count SetUseCol returns, so bar, label and colours agree
            // even if that differs from the position asked for.
            sender->SetPosition(FColors.SetUseCol(sender->Position()));
            FAutomaton.UseCol = FColors.UseCol();
            PaintBox2->Invalidate();
            break;
        case TrackBarTag::ColDiv:
            sender->SetPosition(FColors.SetColDiv(sender->Position()));
            PaintBox2->Invalidate();
            break;
        case TrackBarTag::Coef1: FAutomaton.Coef1 = sender->Position(); break;
        case TrackBarTag::Coef2: FAutomaton.Coef2 = sender->Position(); break;
        case TrackBarTag::Coef3: FAutomaton.Coef3 = sender->Position(); break;
        case TrackBarTag::PtnW:
            // Cleared together with the change of size, because the grid no longer holds a
            // generation of the chosen width and the view must not draw from it.
            FPatternReady = false;
            FAutomaton.SetResolution(sender->Position());
            break;
    }
    // Read after the switch, so the label shows the position as corrected there.
    FindControl<QLabel>(this, QStringLiteral("PrmStx%1").arg(sender->Tag))
        ->setText(QString::number(sender->Position()));
}

// Each call does one piece of work, a seed or a single generation, and asks for another by setting
// done to false. With Run unchecked done is left as it came, so the run does not keep idle time
// busy.
void TImageMkFm::IdleStep(bool& done) {
    if (!RunCbx->isChecked()) return;
    if (FAutomaton.NeedsSeed()) {
        FAutomaton.SeedGrid(GlobalRandom());
        done = false;
        return;
    }
    // The first callback keeps the windows answering during a long generation, and the second lets
    // an unchecked Run end it. That is why Run is asked again after the step and not remembered
    // from before.
    bool committed = false;
    if (RunCbx->isChecked())
        committed =
            FAutomaton.StepAutomaton([] { TApplication::ProcessMessages(); }, [this] { return RunCbx->isChecked(); });
    // Messages delivered during the step may have changed the resolution and checked Run again:
    // the generation then belongs to the old size and is no pattern of the new one.
    if (RunCbx->isChecked() && committed && !FAutomaton.NeedsSeed()) {
        FPatternReady = true;
    }
    if (RunCbx->isChecked()) {
        ShowFaceImage();
        if (FPatternReady && OnPatternGrown) OnPatternGrown();
    }
    done = false;
}

// The resolution can be changed only between runs: uncheck Run, move the bar, check Run again, and
// IdleStep seeds the grid if the automaton asks for it.
void TImageMkFm::RunCbxClick() { PtnWidthTb->setEnabled(!RunCbx->isChecked()); }

void TImageMkFm::Button1Click() { SaveSettings(); }

void TImageMkFm::SaveSettings() {
    TIniUpdate ini(SettingsFile());
    WriteSettings(ini);
    CommitSettings(ini);
}

void TImageMkFm::WriteSettings(TIniUpdate& ini) const {
    WriteBounds(ini);
    SaveGeneratorSettings(ini, GeneratorSettings{FAutomaton.PtnW, FColors});
}

// The panel always stays wider than MinSize: if that is 30, a drag to 20 or to 30 gives 31.
void TImageMkFm::SplitterCanResize(TSplitter* sender, int& newSize, bool&) {
    if (newSize <= sender->MinSize) newSize = sender->MinSize + 1;
}

void TImageMkFm::PaintBox2Paint() {
    DrawColorStrip(PaintBox2->Canvas(), PaintBox2->ClientWidth(), PaintBox2->ClientHeight(), FColors.Palette(),
                   FColors.UseCol());
}

void TImageMkFm::PaintBox2MouseDown(int x) {
    const int32_t k = StripKeyAt(x, PaintBox2->ClientWidth(), FColors.ColDiv());
    if (k < 0) return;
    TColor color = FColors.Keys()[static_cast<size_t>(k)];
    // Set before the dialog opens, because ColorDialogTitle reads it. It counts from 0 and the
    // title from 1, so 1 with four divisions reads "キー色 2 / 4".
    editingKey_ = k;
    if (!ColorDialog1Execute || !ColorDialog1Execute(color)) return;
    FColors.SetKey(k, color);
    PaintBox2->Invalidate();
}

QString TImageMkFm::ColorDialogTitle() const {
    return QStringLiteral("キー色 %1 / %2").arg(editingKey_ + 1).arg(FColors.ColDiv());
}

// Both renderers must get the same triangle, or the view would show another face than the sheet.
void TImageMkFm::SetTriangle(std::span<const TSglPoint> triangle) {
    viewRenderer_.SetTriangle(triangle);
    sheetRenderer_.SetTriangle(triangle);
}

// Put together afresh for each image, so a changed key colour shows in the next one without a new
// generation.
PatternView TImageMkFm::Pattern() const {
    return PatternView{FAutomaton.PtnW, FAutomaton.PtnH, FAutomaton.Grid, FColors.Palette()};
}

// PatternReady has to be true before a call; the main window asks it first.
void TImageMkFm::MakeFaceImage(TBitmap& bitmap, int32_t width) {
    sheetRenderer_.MakeFaceImage(Pattern(), bitmap, width);
}

void TImageMkFm::ShowGenerator() {
    show();
    raise();
    activateWindow();
}

void TImageMkFm::ShowFaceImage() {
    if (!FPatternReady) return;
    const int w = PaintBox3->ClientWidth();
    if (w <= 0) return;
    try {
        TBitmap bmp;  // freed on every path
        viewRenderer_.MakeFaceImage(Pattern(), bmp, w);
        const TRect r = Rect(0, 0, bmp.Width(), bmp.Height());
        // The new image covers only its own rectangle, so a change of size wipes the whole box
        // first. The remembered size starts at -1, which makes the first image wipe it too.
        if (bmp.Width() != shownWidth_ || bmp.Height() != shownHeight_) {
            TCanvas& view = PaintBox3->Canvas();
            view.Brush.Color = PaintBox3->Color();
            view.FillRect(Rect(0, 0, PaintBox3->ClientWidth(), PaintBox3->ClientHeight()));
            shownWidth_ = bmp.Width(), shownHeight_ = bmp.Height();
        }
        PaintBox3->Canvas().CopyMode = SRCCOPY;
        PaintBox3->Canvas().CopyRect(r, bmp.Canvas(), r);
    } catch (...) {
        // The live view never reports: a failure just stops the run.
        RunCbx->setChecked(false);
    }
}

}  // namespace vorinth
