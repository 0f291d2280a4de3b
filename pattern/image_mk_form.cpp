/*
 * Runs the pattern generator's window: a colour strip on top, parameter controls at the right and
 * a live preview in the remaining space. FormCreate loads the settings and passes the control
 * values through ParamChange, which updates the automaton, the colours and the value labels. While
 * the Run box is ticked, IdleStep seeds the grid or computes one generation per idle call and
 * draws it with ShowFaceImage. Key colours, palette and automaton are shared by the handlers, so a
 * change to a count must also resize the vector that belongs to it.
 */
#include "pattern/image_mk_form.h"

#include <QColorDialog>

#include "pattern/color_ramp.h"
#include "platform/application.h"
#include "settings/ini_file.h"

namespace vorinth {

namespace {
// Loading and saving both use this section name; changing it would make stored settings
// unreachable.
const char* const kSection = "TImageMkFm";


int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

// The order matters: LayoutControls dereferences the controls, and FormCreate reads the track
// bars' ranges, so CreateControls has to come first and FormCreate last.
TImageMkFm::TImageMkFm(std::filesystem::path settingsFile, QWidget* parent)
    : QWidget(parent), settingsFile_(std::move(settingsFile)) {
    setObjectName(QStringLiteral("ImageMkFm"));
    setWindowTitle(QStringLiteral("Tessaly"));
    setFont(UiFont(16));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    CreateControls();
    move(186, 102);
    resize(601, 433);
    LayoutControls();
    // Cancelling yields an invalid QColor; the function then returns false and leaves the caller's
    // colour as it was.
    ColorDialog1Execute = [this](TColor& color) {
        const QColor chosen = QColorDialog::getColor(ToQColor(color), this);
        if (!chosen.isValid()) return false;
        color = FromQColor(chosen);
        return true;
    };
    FormCreate();
}

TImageMkFm::~TImageMkFm() {
    // The idle handler captures this window, so it must be gone before the window is.
    if (TApplication* app = TApplication::Instance()) app->OnIdle = nullptr;
}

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

void TImageMkFm::CreateControls() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PaintBox2 = new TPaintBox(Panel1, QStringLiteral("PaintBox2"), clWhite);
    PaintBox2->OnPaint = [this](TPaintBox*) { PaintBox2Paint(); };
    PaintBox2->OnMouseDown = [this](TPaintBox*, Qt::MouseButton, int x, int) { PaintBox2MouseDown(x); };
    PaintBox3 = new TPaintBox(this, QStringLiteral("PaintBox3"), clWhite);
    Splitter2 = new TSplitter(this, QStringLiteral("Splitter2"));
    Splitter2->OnCanResize = [this](TSplitter* s, int& size, bool& accept) { SplitterCanResize(s, size, accept); };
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
    // The toggled signal also fires when code changes the box, so a run stopped by ShowFaceImage
    // passes through RunCbxClick too and unlocks the resolution bar.
    connect(RunCbx, &QCheckBox::toggled, this, [this] { Guarded([this] { RunCbxClick(); }); });

    // The members are held by address because the controls do not exist yet when the table is
    // filled; the loop below stores each new control through these pointers.
    struct Row {
        QLabel** caption;
        const char* captionName;
        const char* text;
        QLabel** value;
        TTrackBar** bar;
        const char* barName;
        int min, max, pos, tag;
    };
    // The last number of a row is its tag: ParamChange switches on it, and the value label is
    // named PrmStx plus the tag. The bars' ranges also serve FormCreate as limits for stored
    // counts, so the minimum of 2 for TrackBar2 keeps its division by FColDiv - 1 valid.
    const Row rows[] = {
        {&StaticText1, "StaticText1", "使用色数：", &PrmStx1, &TrackBar1, "TrackBar1", 16, 512, 256, 1},
        {&StaticText3, "StaticText3", " 分割数 ：", &PrmStx2, &TrackBar2, "TrackBar2", 2, 32, 4, 2},
        {&StaticText5, "StaticText5", " 係数１ ：", &PrmStx3, &TrackBar3, "TrackBar3", 1, 9, 2, 3},
        {&StaticText7, "StaticText7", " 係数２ ：", &PrmStx4, &TrackBar4, "TrackBar4", 1, 9, 3, 4},
        {&StaticText9, "StaticText9", " 係数３ ：", &PrmStx5, &TrackBar5, "TrackBar5", 1, 20, 5, 5},
        {&StaticText2, "StaticText2", " 解像度 ：", &PrmStx6, &PtnWidthTb, "PtnWidthTb", 10, 500, 100, 6},
    };
    int y = 30;
    for (const Row& r : rows) {
        *r.caption = MakeLabel(QString::fromLatin1(r.captionName), QString::fromUtf8(r.text), {8, y, 90, 17});
        *r.value = MakeLabel(QStringLiteral("PrmStx%1").arg(r.tag), QStringLiteral("256"), {104, y, 40, 17});
        *r.bar = MakeTrackBar(QString::fromLatin1(r.barName), y + 16, r.min, r.max, r.pos, r.tag);
        // A bar starts 16 below its caption and is 25 high, so 48 per row leaves a gap of 7.
        y += 48;
    }
    Button1 = new QPushButton(QStringLiteral("設定を保存"), Panel2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 0, 89, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
}

void TImageMkFm::LayoutControls() {
    const int w = width(), h = height();
    Panel1->setGeometry(0, 0, w, std::min(kStripHeight, h));
    PaintBox2->setGeometry(0, 0, w, Panel1->height());
    const int top = Panel1->height(), restH = std::max(0, h - top);
    // A narrow window shrinks only the panel on screen; panelWidth_ keeps the wanted width, which
    // returns once there is room again.
    const int panelW = std::min(panelWidth_, std::max(0, w - kSplitterWidth));
    Panel2->setGeometry(w - panelW, top, panelW, restH);
    Panel2->setVisible(panelW > 0);
    Splitter2->setGeometry(std::max(0, w - panelW - kSplitterWidth), top, kSplitterWidth, restH);
    PaintBox3->setGeometry(0, top, std::max(0, w - panelW - kSplitterWidth), restH);
    for (TTrackBar* t : {TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5, PtnWidthTb})
        t->resize(std::max(0, panelW - 2), t->height());
    // The button is 25 high, so 33 up from the bottom leaves a margin of 8.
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
    const TIniFile ini(settingsFile_);
    // The present frame supplies the defaults for any position or size the file does not hold.
    const QRect b = frameGeometry();
    const int left = ini.ReadInteger(kSection, "Left", b.x());
    const int top = ini.ReadInteger(kSection, "Top", b.y());
    const int w = ini.ReadInteger(kSection, "Width", b.width());
    const int h = ini.ReadInteger(kSection, "Height", b.height());
    setGeometry(left, top, std::max(0, w), std::max(0, h));
    // A hand-edited file may hold counts no control produces; they are brought into the controls'
    // ranges before anything is sized or divided by them.
    FAutomaton.SetResolution(Clamp(ini.ReadInteger(kSection, "PtnW", 100), PtnWidthTb->Min(), PtnWidthTb->Max()));
    FAutomaton.UseCol = Clamp(ini.ReadInteger(kSection, "UseCol", 256), TrackBar1->Min(), TrackBar1->Max());
    FColDiv = Clamp(ini.ReadInteger(kSection, "ColDiv", 2), TrackBar2->Min(), TrackBar2->Max());
    // There must be at least as many colours as keys: 16 colours stored with 32 keys become 32.
    if (FColDiv > FAutomaton.UseCol) FAutomaton.UseCol = FColDiv;
    // RebuildPalette does nothing unless the palette's length equals UseCol, so it is sized first.
    FPalette.assign(static_cast<size_t>(FAutomaton.UseCol), clBlack);
    FKeyColors.assign(static_cast<size_t>(FColDiv), clBlack);
    // Without a stored value the integer division makes the last key white and the others black:
    // with 4 keys, 2 / 3 is 0 and 3 / 3 is 1.
    for (int32_t k = 0; k < FColDiv; ++k)
        FKeyColors[static_cast<size_t>(k)] =
            ini.ReadInteger(kSection, "Color" + std::to_string(k), (k / (FColDiv - 1)) * 16777215);
    RebuildPalette();
    PtnWidthTb->SetPosition(FAutomaton.PtnW);
    TrackBar1->SetPosition(FAutomaton.UseCol);
    TrackBar2->SetPosition(FColDiv);
    // This fills the value labels and hands the coefficients to the automaton; they are not read
    // from the file and start at the positions in the control table. The key count is unchanged at
    // this point, so the resampling in ParamChange reproduces the loaded keys.
    for (TTrackBar* t : {PtnWidthTb, TrackBar1, TrackBar2, TrackBar3, TrackBar4, TrackBar5}) ParamChange(t);
    if (TApplication* app = TApplication::Instance()) app->OnIdle = [this](bool& done) { IdleStep(done); };
}

void TImageMkFm::ParamChange(TTrackBar* sender) {
    switch (sender->Tag) {
        case 1:
            // The bar is pushed back to the key count, so what follows reads the corrected
            // position.
            if (sender->Position() < FColDiv) sender->SetPosition(FColDiv);
            FAutomaton.UseCol = sender->Position();
            FPalette.resize(static_cast<size_t>(FAutomaton.UseCol));
            RebuildPalette();
            break;
        case 2:
            if (sender->Position() > FAutomaton.UseCol) sender->SetPosition(FAutomaton.UseCol);
            // The new keys are taken from the ramp of the old ones: black and white spread to 4
            // keys become black, grey, white, grey. FColDiv has to follow at once, because clicks
            // and saving use it to index FKeyColors.
            ResampleKeyColors(FKeyColors, sender->Position());
            FColDiv = sender->Position();
            RebuildPalette();
            break;
        case 3: FAutomaton.Coef1 = sender->Position(); break;
        case 4: FAutomaton.Coef2 = sender->Position(); break;
        case 5: FAutomaton.Coef3 = sender->Position(); break;
        case 6:
            // The new resolution changes PtnW and PtnH while Grid keeps its old size until the
            // next seeding. Clearing the flag keeps ShowFaceImage from drawing a grid that does
            // not match its dimensions.
            FPatternReady = false;
            FAutomaton.SetResolution(sender->Position());
            break;
    }
    // The position is read again here, so the label shows the value after any correction above.
    FindControl<QLabel>(this, QStringLiteral("PrmStx%1").arg(sender->Tag))->setText(QString::number(sender->Position()));
}

void TImageMkFm::RebuildPalette() {
    if (FAutomaton.UseCol <= 0 || FColDiv <= 0 || FPalette.size() != static_cast<size_t>(FAutomaton.UseCol)) return;
    BuildColorRamp(FKeyColors, FPalette);
    PaintBox2->Invalidate();
}

// Setting done to false asks for another idle call, which keeps the run going. With the box clear,
// done stays as it came.
void TImageMkFm::IdleStep(bool& done) {
    if (!RunCbx->isChecked()) return;
    if (FAutomaton.NeedsSeed()) {
        // Seeding takes an idle call of its own; the first generation follows in the next one.
        FAutomaton.SeedGrid(GlobalRandom());
        done = false;
        return;
    }
    // Messages are processed before every row, so the window stays responsive and the user can
    // clear the box in the middle of a generation. The second callback then refuses the commit,
    // and Grid keeps the last complete generation.
    if (RunCbx->isChecked())
        FAutomaton.StepAutomaton([] { TApplication::ProcessMessages(); }, [this] { return RunCbx->isChecked(); });
    // The box is asked again because it may have been cleared during the step; an abandoned
    // generation is neither marked ready nor drawn.
    if (RunCbx->isChecked()) FPatternReady = true;
    if (RunCbx->isChecked()) ShowFaceImage();
    done = false;
}

// The resolution is locked during a run, since events handled inside a step could otherwise change
// the grid's dimensions under it.
void TImageMkFm::RunCbxClick() { PtnWidthTb->setEnabled(!RunCbx->isChecked()); }

void TImageMkFm::Button1Click() { SaveSettings(); }

void TImageMkFm::SaveSettings() {
    TIniUpdate ini(settingsFile_);
    const QRect b = frameGeometry();
    ini.WriteInteger(kSection, "Top", b.y());
    ini.WriteInteger(kSection, "Left", b.x());
    ini.WriteInteger(kSection, "Width", b.width());
    ini.WriteInteger(kSection, "Height", b.height());
    ini.WriteInteger(kSection, "PtnW", FAutomaton.PtnW);
    ini.WriteInteger(kSection, "UseCol", FAutomaton.UseCol);
    ini.WriteInteger(kSection, "ColDiv", FColDiv);
    // Only the keys in use are written, and FormCreate reads back no more than the stored ColDiv.
    // The names must match those used there.
    for (int32_t k = 0; k < FColDiv; ++k)
        ini.WriteInteger(kSection, "Color" + std::to_string(k), FKeyColors[static_cast<size_t>(k)]);
    ini.Commit();
}

void TImageMkFm::SplitterCanResize(TSplitter* sender, int& newSize, bool&) {
    // The panel always stays wider than MinSize: with a MinSize of 30, a request for 12 becomes
    // 31.
    if (newSize <= sender->MinSize) newSize = sender->MinSize + 1;
}

void TImageMkFm::PaintBox2Paint() {
    const int w = PaintBox2->ClientWidth(), h = PaintBox2->ClientHeight();
    TCanvas& c = PaintBox2->Canvas();
    for (int x = 0; x < w; ++x) {
        // ClientWidth may be 0, but then the loop does not run and StripEntry is not called with a
        // width it would reject.
        c.Pen.Color = PaletteColor(FPalette, static_cast<uint16_t>(StripEntry(x, w, FAutomaton.UseCol)));
        c.MoveTo(x, 0);
        c.LineTo(x, h);
    }
}

void TImageMkFm::PaintBox2MouseDown(int x) {
    // StripKeyAt answers -1 for fewer than two keys, which must not become an index below.
    if (FColDiv < 2) return;
    const int32_t k = StripKeyAt(x, PaintBox2->ClientWidth(), FColDiv);
    // The dialog works on a copy, so a cancelled choice leaves keys and palette untouched.
    TColor color = FKeyColors[static_cast<size_t>(k)];
    if (!ColorDialog1Execute || !ColorDialog1Execute(color)) return;
    FKeyColors[static_cast<size_t>(k)] = color;
    BuildColorRamp(FKeyColors, FPalette);
    PaintBox2->Invalidate();
}

// The view and the sheet have a renderer each because a pixel map is made for one image width;
// sharing one would mean rebuilding it whenever the two widths alternate. Both need the same
// triangle.
void TImageMkFm::SetTriangle(std::span<const TSglPoint> triangle) {
    viewRenderer_.SetTriangle(triangle);
    sheetRenderer_.SetTriangle(triangle);
}

// The view refers to Grid and FPalette without copying them, so it is made afresh for each drawing
// and must not outlive a resize of either.
PatternView TImageMkFm::Pattern() const {
    return PatternView{FAutomaton.PtnW, FAutomaton.PtnH, FAutomaton.Grid, FPalette};
}

// FPatternReady is not checked here and exceptions pass to the caller, unlike in ShowFaceImage.
void TImageMkFm::MakeFaceImage(TBitmap& bitmap, int32_t width) { sheetRenderer_.MakeFaceImage(Pattern(), bitmap, width); }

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
        // Source and target are the same rectangle, so the image is copied without scaling.
        const TRect r = Rect(0, 0, bmp.Width(), bmp.Height());
        PaintBox3->Canvas().CopyMode = SRCCOPY;
        PaintBox3->Canvas().CopyRect(r, bmp.Canvas(), r);
    } catch (...) {
        // The live view never reports: a failure just stops the run.
        RunCbx->setChecked(false);
    }
}

}  // namespace vorinth
