/*
 * Turns three side lengths and two flap values into a sheet of triangular faces that can be
 * previewed, printed or saved. The track bars are the only store of these values: a moved bar goes
 * through SideLineTbChange or PrmTbChange, which refresh the preview and the status bar unless
 * FUpdating holds them back. FDpiX and FDpiY are shared by screen and printer drawing, so the
 * scale must be set before a sheet is drawn. Settings are loaded at the first show and saved on
 * closing. The pattern generator gets each new triangle from here and returns the face image for
 * the sheet.
 */
#include "ui/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <vector>

#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "export/render_page.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/printer.h"
#include "settings/ini_file.h"
#include "settings/stored_settings.h"
#include "sheet/orientation.h"
#include "sheet/sheet.h"
#include "sheet/triangle.h"

namespace vorinth {

namespace {

// Red question mark on a yellow disc; the disabled picture is the same in greys.
QPixmap HelpGlyph(bool enabled) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(enabled ? QColor(128, 96, 0) : QColor(128, 128, 128), 1));
    p.setBrush(enabled ? QColor(255, 224, 0) : QColor(210, 210, 210));
    // Inset by half a pixel: the outline is 1 wide, so it runs from 0 to 16 and is not cut off at
    // the pixmap's edge.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(enabled ? QColor(220, 0, 0) : QColor(120, 120, 120));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

}  // namespace

TMainFm::TMainFm(std::filesystem::path settingsFile, QWidget* parent)
    : TForm(std::move(settingsFile), kMainSection, parent) {
    setObjectName(QStringLiteral("MainFm"));
    setWindowTitle(QStringLiteral("Vorinth"));
    setFont(UiFont(16));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The layout and the handlers dereference the control pointers, so the controls come before
    // anything that sizes the window.
    CreateControls();
    setMinimumSize(kMinPreview + kSplitterWidth + kPanelWidth, kMinPanelHeight + kStatusHeight);
    // Designed place: the frame at left 200, top 107, around a client area of 603 x 539.
    SetDesignedBounds(200, 107, 603, 539);
    LayoutControls();
    // Kept as a replaceable function that closeEvent calls. No is the default button, so pressing
    // Enter keeps the window open and the settings are not lost by accident.
    AskCloseWithoutSaving = [this] {
        return QMessageBox::question(this, windowTitle(),
                                     QStringLiteral("設定を保存できませんでした。保存せずに閉じますか?"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    FormCreate();
}

// Either pointer may be null, and each use checks for that. Nothing is sent to the generator here;
// it gets its triangle at the next ComputeTriangle, so call this before the first show if it is to
// have one from the start.
void TMainFm::SetCompanions(QDialog* aboutBox, IPatternGenerator* generator) {
    aboutBox_ = aboutBox;
    generator_ = generator;
}

QPushButton* TMainFm::MakeButton(const QString& name, const QString& text, QRect place, int fontPx) {
    auto* b = new QPushButton(text, Panel1);
    b->setObjectName(name);
    b->setGeometry(place);
    // A size of 0 leaves the button with the font it inherits.
    if (fontPx) b->setFont(UiFont(fontPx));
    return b;
}

QLabel* TMainFm::MakeStaticText(const QString& name, const QString& text, QRect place) {
    auto* l = new QLabel(text, Panel1);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}

// The change handlers work from the tag: it names the value label, and for the side bars it also
// leads to the other two bars.
TTrackBar* TMainFm::MakeTrackBar(const QString& name, QRect place, int min, int max, int pos, int tag, int page) {
    auto* t = new TTrackBar(Panel1, name, min, max, pos, tag, page);
    t->setGeometry(place);
    return t;
}

// Panel1 comes first because the Make functions use it as parent, and ConnectHandlers last because
// it needs every control.
void TMainFm::CreateControls() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PaintBox1 = new TPaintBox(this, QStringLiteral("PaintBox1"), FromQColor(palette().color(QPalette::Button)));
    CreateStatusBar();
    Splitter1 = new TSplitter(this, QStringLiteral("Splitter1"));
    Splitter1->CurrentSize = [this] { return panelWidth_; };
    Splitter1->OnMoved = [this](int size) { SetPanelWidth(size); };

    CreatePanelControls();
    ConnectHandlers();
}

// The designed status bar: the face count and the paper, in panels of the designed widths.
void TMainFm::CreateStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFont(UiFont(kStatusFontPx));
    // Numbered from 1, as UpdateStatus finds the panels by name: StatusPanel1 takes the face count
    // and StatusPanel2 the paper.
    int panelNo = 0;
    for (int w : kStatusPanelWidths) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(++panelNo));
        panel->setFixedWidth(w);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setIndent(2);
        StatusBar1->addWidget(panel);
        // The filter sits on each panel and on the bar itself, so eventFilter sees a double click
        // on either.
        panel->installEventFilter(this);
    }
    StatusBar1->installEventFilter(this);
}

// The control panel's designed controls, at their designed places.
void TMainFm::CreatePanelControls() {
    PrinterSetBtn = MakeButton(QStringLiteral("PrinterSetBtn"), QStringLiteral("印刷設定"), {8, 490, 65, 22}, 15);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(89, 490, 23, 22);
    // The help button takes no keyboard focus, which is why it is missing from the tab order in
    // ConnectHandlers.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setAutoRaise(true);
    QIcon glyph;
    glyph.addPixmap(HelpGlyph(true), QIcon::Normal);
    glyph.addPixmap(HelpGlyph(false), QIcon::Disabled);
    SpeedButton1->setIcon(glyph);
    SpeedButton1->setIconSize(QSize(16, 16));

    // The rows are not created in their order on screen: the sides stand at 8, 56 and 104, the
    // flap rows at 184 and 232. A bar's tag must equal the number of its PrmStx label, 1 to 3 for
    // the sides, 4 and 5 for the flap.
    StaticText1 = MakeStaticText(QStringLiteral("StaticText1"), QStringLiteral("辺の長さ："), {24, 8, 84, 20});
    PrmStx1 = MakeStaticText(QStringLiteral("PrmStx1"), QStringLiteral("256"), {104, 8, 28, 20});
    SideLineTb1 = MakeTrackBar(QStringLiteral("SideLineTb1"), {1, 24, 159, 25}, kSideRange.Min, kSideRange.Max,
                               kSideRange.Default, 1, 1);
    StaticText5 = MakeStaticText(QStringLiteral("StaticText5"), QStringLiteral("  糊代  ："), {24, 184, 84, 20});
    PrmStx4 = MakeStaticText(QStringLiteral("PrmStx4"), QStringLiteral("256"), {104, 184, 28, 20});
    FlangeTb = MakeTrackBar(QStringLiteral("FlangeTb"), {1, 200, 159, 25}, kFlapRange.Min, kFlapRange.Max,
                            kFlapRange.Default, 4, 2);
    StaticText6 = MakeStaticText(QStringLiteral("StaticText6"), QStringLiteral("糊代角度："), {24, 232, 84, 20});
    PrmStx5 = MakeStaticText(QStringLiteral("PrmStx5"), QStringLiteral("256"), {104, 232, 28, 20});
    FlangeAngTb = MakeTrackBar(QStringLiteral("FlangeAngTb"), {1, 248, 159, 25}, kFlapAngleRange.Min,
                               kFlapAngleRange.Max, kFlapAngleRange.Default, 5, 2);
    StaticText2 = MakeStaticText(QStringLiteral("StaticText2"), QStringLiteral("辺の長さ："), {24, 56, 84, 20});
    PrmStx2 = MakeStaticText(QStringLiteral("PrmStx2"), QStringLiteral("256"), {104, 56, 28, 20});
    SideLineTb2 = MakeTrackBar(QStringLiteral("SideLineTb2"), {1, 72, 159, 25}, kSideRange.Min, kSideRange.Max,
                               kSideRange.Default, 2, 1);
    StaticText3 = MakeStaticText(QStringLiteral("StaticText3"), QStringLiteral("辺の長さ："), {24, 104, 84, 20});
    PrmStx3 = MakeStaticText(QStringLiteral("PrmStx3"), QStringLiteral("256"), {104, 104, 28, 20});
    SideLineTb3 = MakeTrackBar(QStringLiteral("SideLineTb3"), {1, 120, 159, 25}, kSideRange.Min, kSideRange.Max,
                               kSideRange.Default, 3, 1);
    ScrSizeBtn = MakeButton(QStringLiteral("ScrSizeBtn"), QStringLiteral("画面サイズ補正"), {16, 432, 97, 25}, 13);
    RttBtn = MakeButton(QStringLiteral("RttBtn"), QStringLiteral("回転"), {24, 152, 57, 25});
    HotchpotchBtn = MakeButton(QStringLiteral("HotchpotchBtn"), QStringLiteral("Hotchpotch"), {8, 288, 89, 25});
    ImageCbx = new QCheckBox(QStringLiteral("Image"), Panel1);
    ImageCbx->setObjectName(QStringLiteral("ImageCbx"));
    ImageCbx->setGeometry(16, 344, 65, 17);
    ScreenBtn = MakeButton(QStringLiteral("ScreenBtn"), QStringLiteral("Screen"), {16, 368, 97, 25});
    PrintBtn = MakeButton(QStringLiteral("PrintBtn"), QStringLiteral("Print"), {16, 400, 97, 25});
}

// Every control's handler, the preview's menu, the shortcuts and the tab order.
void TMainFm::ConnectHandlers() {
    // Side bars have a handler of their own because each side is limited by the other two; the
    // flap values depend on no other bar.
    for (TTrackBar* t : {SideLineTb1, SideLineTb2, SideLineTb3})
        t->OnChange = [this](TTrackBar* s) { SideLineTbChange(s); };
    for (TTrackBar* t : {FlangeTb, FlangeAngTb}) t->OnChange = [this](TTrackBar* s) { PrmTbChange(s); };
    // The handler is captured by value because the connection outlives this function. Some
    // handlers throw to report a problem, as PrintBtnClick does for an empty sheet, so each runs
    // inside Guarded and not straight from Qt's event loop.
    auto click = [this](QAbstractButton* b, void (TMainFm::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    click(RttBtn, &TMainFm::RttBtnClick);
    click(HotchpotchBtn, &TMainFm::HotchpotchBtnClick);
    click(SpeedButton1, &TMainFm::SpeedButton1Click);
    click(ScreenBtn, &TMainFm::ScreenBtnClick);
    click(PrintBtn, &TMainFm::PrintBtnClick);
    click(ScrSizeBtn, &TMainFm::ScrSizeBtnClick);
    click(PrinterSetBtn, &TMainFm::PrinterSetBtnClick);

    PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PaintBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowPreviewMenu(at); });
    // Ctrl+P prints as the button does, through the button.
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    connect(print, &QShortcut::activated, PrintBtn, [this] {
        if (PrintBtn->isEnabled()) PrintBtn->click();
    });
    auto* saveSvg = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(saveSvg, &QShortcut::activated, this, [this] { Guarded([this] { SaveSheetFile(ExportFormat::Svg); }); });

    QWidget* order[] = {SideLineTb1,   SideLineTb2, SideLineTb3, RttBtn,   FlangeTb,   FlangeAngTb,
                        HotchpotchBtn, ImageCbx,    ScreenBtn,   PrintBtn, ScrSizeBtn, PrinterSetBtn};
    // setTabOrder links two neighbours, so twelve controls need eleven calls and the loop stops
    // one short of the end.
    for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// The preview's own menu: the files, the cut-once choice, the planner and the best orientation.
void TMainFm::ShowPreviewMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* svg = menu.addAction(QStringLiteral("カットファイルを保存 (SVG)…"));
    // Shows the key beside the text. The action lives only as long as this menu; at other times
    // Ctrl+E works through the shortcut made in ConnectHandlers.
    svg->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction* dxf = menu.addAction(QStringLiteral("カットファイルを保存 (DXF)…"));
    QAction* png = menu.addAction(QStringLiteral("画像を保存 (PNG)…"));
    QAction* cutOnce = menu.addAction(QStringLiteral("共有線を一度だけ切る"));
    cutOnce->setObjectName(QStringLiteral("CutOnceAction"));
    cutOnce->setCheckable(true);
    // The check marks come from the settings file each time the menu opens; the window keeps no
    // copy of them.
    cutOnce->setChecked(CutOnceChosen(SettingsFile()));
    const std::array<const ExportChoice*, 3> choices{&kCutOnlyChoice, &kScoreChoice, &kMarksChoice};
    std::array<QAction*, 3> choiceActions{};
    // The actions stand in the same order as the choices, so the position of a chosen action leads
    // back to its choice further down.
    for (size_t i = 0; i < choices.size(); ++i) choiceActions[i] = AddChoiceAction(menu, SettingsFile(), *choices[i]);
    menu.addSeparator();
    QAction* plan = menu.addAction(QStringLiteral("立体を組む…"));
    QAction* best = menu.addAction(QStringLiteral("最も多く入る向き"));
    // exec returns when the menu closes, with null if nothing was picked, and then no branch does
    // anything. A checkable action has already been toggled by then, so isChecked gives the new
    // state.
    QAction* chosen = menu.exec(PaintBox1->mapToGlobal(at));
    if (chosen == best) {
        Guarded([this] { BestOrientation(); });
    } else if (chosen == plan) {
        if (OnOpenPlanner) Guarded([&] { OnOpenPlanner(); });
    } else if (chosen == cutOnce) {
        Guarded([&] { ChooseCutOnce(SettingsFile(), cutOnce->isChecked()); });
    } else if (const auto it = std::find(choiceActions.begin(), choiceActions.end(), chosen);
               chosen && it != choiceActions.end()) {
        const ExportChoice& choice = *choices[static_cast<size_t>(it - choiceActions.begin())];
        Guarded([&] {
            // Stored before anything is redrawn, because MarkedPrinterPage reads the choice back
            // from the settings file.
            Choose(SettingsFile(), choice, chosen->isChecked());
            // The marks change the page: its face count and the preview follow.
            if (&choice == &kMarksChoice) {
                UpdateStatus();
                RedrawPreview();
            }
        });
    } else if (chosen == svg || chosen == dxf || chosen == png) {
        const ExportFormat format = chosen == svg   ? ExportFormat::Svg
                                    : chosen == dxf ? ExportFormat::Dxf
                                                    : ExportFormat::Png;
        Guarded([&] { SaveSheetFile(format); });
    }
}

void TMainFm::LayoutControls() {
    const int w = width(), h = height();
    // In a window lower than the status bar this is 0, and the bar gets whatever height there is.
    const int areaH = std::max(0, h - kStatusHeight);
    StatusBar1->setGeometry(0, areaH, w, h - areaH);
    // Noted before DockRight changes the panel, so that the track bars are resized only when the
    // panel's size really changed.
    const int oldPanelW = Panel1->width(), oldPanelH = Panel1->height();
    const int panelW = DockRight(QRect(0, 0, w, areaH), panelWidth_, kSplitterWidth, 0, PaintBox1, Splitter1, Panel1);
    // Bottom-anchored buttons keep their distance to the panel's bottom edge (8 at design).
    PrinterSetBtn->move(PrinterSetBtn->x(), areaH - 30);
    // The buttons are 22 high, so a top edge 30 above the bottom leaves the 8.
    SpeedButton1->move(SpeedButton1->x(), areaH - 30);
    if (oldPanelW != panelW || oldPanelH != areaH) Guarded([this] { Panel1Resize(); });
}

// The panels are children of the status bar, so the parent test takes them in. A double click
// counts as handled only when OnOpenPlanner is set; otherwise it goes on to the base class like
// other events.
bool TMainFm::eventFilter(QObject* watched, QEvent* e) {
    const bool onStatusBar = watched == StatusBar1 || (watched && watched->parent() == StatusBar1);
    if (onStatusBar && e->type() == QEvent::MouseButtonDblClick && OnOpenPlanner) {
        Guarded([this] { OnOpenPlanner(); });
        return true;
    }
    return TForm::eventFilter(watched, e);
}

void TMainFm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutControls();
}

// std::clamp needs an upper bound that is not below the lower one, so a window too narrow for any
// panel gives a bound of 0 and not a negative one.
void TMainFm::SetPanelWidth(int w) {
    // The preview keeps a usable size however far the panel is dragged.
    panelWidth_ = std::clamp(w, 0, std::max(0, width() - kSplitterWidth - kMinPreview));
    LayoutControls();
}

// Qt holds the resize event of a hidden window back until it is shown, so resizeEvent alone would
// leave the children at their old sizes.
void TMainFm::SetClientWidth(int w) {
    resize(w, height());
    LayoutControls();  // the children must have their new sizes before anyone reads them
}

void TMainFm::SetClientHeight(int h) {
    resize(width(), h);
    LayoutControls();
}

// The bars start at x = 1 and keep a pixel free on the right: a panel 161 wide gives bars of 159.
void TMainFm::Panel1Resize() {
    const int w = Panel1->width() - 2;
    for (TTrackBar* t : {SideLineTb1, SideLineTb2, SideLineTb3, FlangeTb, FlangeAngTb}) t->resize(w, t->height());
}

// Holds the preview and the status bar back until FormShow has loaded the settings and clears the
// flag.
void TMainFm::FormCreate() { FUpdating = true; }

void TMainFm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt sends this event at every show, but the settings are loaded once, so a window hidden and
    // shown again keeps its present values. The flag is set before FormShow, so a failed load is
    // not repeated either.
    if (shown_) return;
    shown_ = true;
    Guarded([this] { FormShow(); });
}

void TMainFm::FormShow() {
    const TIniFile ini(SettingsFile());
    const IntRect b = ReadBounds(ini);
    const SheetSettings stored = LoadSheetSettings(ini);
    // All three sides are placed before the first SideLineTbChange below, because each is checked
    // against the other two.
    SideLineTb1->SetPosition(stored.SideA);
    SideLineTb2->SetPosition(stored.SideB);
    SideLineTb3->SetPosition(stored.SideC);
    FlangeTb->SetPosition(stored.FlapWidth);
    FlangeAngTb->SetPosition(stored.FlapAngleDeg);
    SetBounds(b.X, b.Y, b.W, b.H);
    LayoutControls();
    // The printer's resolution serves as the first scale; CorrectScreenScale replaces it before
    // the preview is drawn.
    FDpiX = static_cast<float>(Printer().PixelsPerInchX());
    FDpiY = static_cast<float>(Printer().PixelsPerInchY());
    SideLineTbChange(SideLineTb1);
    SideLineTbChange(SideLineTb2);
    SideLineTbChange(SideLineTb3);
    PrmTbChange(FlangeTb);
    PrmTbChange(FlangeAngTb);
    // The five handler calls above only checked values and wrote labels. From here a moved bar
    // redraws at once, and the status bar is filled in a single call.
    FUpdating = false;
    UpdateStatus();
    // WriteSettings reads the bars and the bounds, so this has to follow the loading.
    RememberLoaded(ini, [this](TIniUpdate& u) { WriteSettings(u); });
}

// Never returns false: a save that fails leaves by an exception instead, which closeEvent has to
// watch for.
bool TMainFm::FormCloseQuery() {
    TIniUpdate ini(SettingsFile());
    WriteSettings(ini);
    CommitSettings(ini);
    return true;
}

void TMainFm::WriteSettings(TIniUpdate& ini) const {
    WriteBounds(ini);
    SaveSheetSettings(ini, Settings());
}

void TMainFm::closeEvent(QCloseEvent* e) {
    // Becomes true only if FormCloseQuery came back without throwing. Guarded keeps the exception
    // from coming through, so this flag is how the failure becomes known here.
    bool saved = false;
    Guarded([&] {
        FormCloseQuery();
        saved = true;
    });
    // A save that failed was reported; the user decides whether the window may close all the same,
    // so a broken settings folder cannot keep the program from ending.
    if (saved || (AskCloseWithoutSaving && AskCloseWithoutSaving())) e->accept();
    else e->ignore();
}

void TMainFm::SideLineTbChange(TTrackBar* sender) {
    const int n = sender->Tag;
    // Finds the other two bars by counting round: tag 1 gives 2 and 3, tag 2 gives 3 and 1, tag 3
    // gives 1 and 2.
    const int b = FindControl<TTrackBar>(this, QStringLiteral("SideLineTb%1").arg(n % 3 + 1))->Position();
    const int c = FindControl<TTrackBar>(this, QStringLiteral("SideLineTb%1").arg((n + 1) % 3 + 1))->Position();
    // Only the moved side gives way; the other two stay as they are.
    const int a = ClampSide(sender->Position(), b, c);
    if (a != sender->Position()) sender->SetPosition(a);
    FindControl<QLabel>(this, QStringLiteral("PrmStx%1").arg(n))->setText(QString::number(a));
    // Done even while FUpdating is set, so that FTriangle and the generator keep up with the bars
    // when drawing is held back.
    ComputeTriangle();
    if (!FUpdating) {
        RedrawPreview();
        UpdateStatus();
    }
}

void TMainFm::SetSides(int32_t a, int32_t b, int32_t c) {
    SideLineTb1->SetPosition(a);
    SideLineTb2->SetPosition(b);
    SideLineTb3->SetPosition(c);
    // All three stand before any is checked against the others, so a valid triangle is kept whole.
    CheckSidesAndRedraw();
}

void TMainFm::CheckSidesAndRedraw() {
    // With the flag set, the three calls below only check sides and recompute the triangle, and
    // the preview is drawn once instead of three times.
    FUpdating = true;
    struct Restore {  // an error in a handler must not leave the preview frozen
        bool& flag;
        ~Restore() { flag = false; }
    } restore{FUpdating};
    // The order decides which side gives way: where the three do not fit together, side 1 is
    // checked and changed first.
    SideLineTbChange(SideLineTb1);
    SideLineTbChange(SideLineTb2);
    SideLineTbChange(SideLineTb3);
    FUpdating = false;
    RedrawPreview();
    UpdateStatus();
}

// The triangle depends on the sides alone, so a flap change needs no ComputeTriangle.
void TMainFm::PrmTbChange(TTrackBar* sender) {
    FindControl<QLabel>(this, QStringLiteral("PrmStx%1").arg(sender->Tag))
        ->setText(QString::number(sender->Position()));
    if (!FUpdating) {
        RedrawPreview();
        UpdateStatus();
    }
}

void TMainFm::ComputeTriangle() {
    // The namespace is needed: inside the class the bare name would find this member, which takes
    // no arguments.
    FTriangle = vorinth::ComputeTriangle(SideLineTb1->Position(), SideLineTb2->Position(), SideLineTb3->Position());
    if (generator_) generator_->SetTriangle(FTriangle);
}

void TMainFm::RttBtnClick() {
    // All three old lengths are read before the first bar moves, or a later bar would take a
    // length already replaced. The flap fields are left out because only the sides are read back.
    const SheetSettings turned =
        RotatedSides(SheetSettings{SideLineTb1->Position(), SideLineTb2->Position(), SideLineTb3->Position()}, 1);
    SideLineTb1->SetPosition(turned.SideA);
    SideLineTb2->SetPosition(turned.SideB);
    SideLineTb3->SetPosition(turned.SideC);
    CheckSidesAndRedraw();
}

void TMainFm::HotchpotchBtnClick() {
    if (generator_) generator_->ShowGenerator();
}

void TMainFm::SpeedButton1Click() {
    if (aboutBox_) aboutBox_->exec();
}

void TMainFm::RedrawPreview() {
    // Must come first: it may resize the window, and it sets the scale that DrawSheet and
    // DrawMarks use.
    CorrectScreenScale();
    // With marks chosen the preview shows the page Print makes: their corners free, the marks in them.
    const std::optional<ExportPage> marked = MarkedPrinterPage();
    // The two null images leave the pattern out of this preview; ScreenBtnClick draws the sheet
    // with it.
    DrawSheet(PaintBox1->Canvas(), PaintBox1->ClientWidth(), PaintBox1->ClientHeight(), nullptr, nullptr,
              MarkingOf(marked).KeepOut);
    if (marked) DrawMarks(PaintBox1->Canvas(), *marked, DeviceScale{FDpiX, FDpiY});
}

void TMainFm::CorrectScreenScale() {
    TPrinter& printer = Printer();
    const int32_t pw = printer.PageWidth(), ph = printer.PageHeight();
    // The panel's controls stay in sight and the window on its screen; where the page's proportions
    // would need less, the other dimension grows instead.
    ClientLimits limits{minimumWidth(), minimumHeight(), QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    if (const QScreen* screen = this->screen()) {
        // This runs on every redraw: the frame as the window has it now, without asking anyone.
        const QRect avail = screen->availableGeometry();
        // The limits are for the client area, so the frame is taken off. On a screen 1920 wide, a
        // frame of 610 around a client area of 603 leaves 1920 - 7 = 1913.
        limits.MaxW = avail.width() - (frameGeometry().width() - width());
        limits.MaxH = avail.height() - (frameGeometry().height() - height());
    }
    const ClientResize change = CalibrationResizeWithin(PaintBox1->ClientWidth(), PaintBox1->ClientHeight(),
                                                        ClientWidth(), ClientHeight(), pw, ph, limits);
    // Each setter lays the controls out at once, so the size of PaintBox1 read below is already
    // the new one.
    if (change.dWidth) SetClientWidth(ClientWidth() + change.dWidth);
    if (change.dHeight) SetClientHeight(ClientHeight() + change.dHeight);
    // repaint paints at once. update would leave it to the event loop, where it could come after
    // the sheet that the caller is about to draw.
    repaint();
    const DeviceScale s =
        PreviewScale(PaintBox1->ClientWidth(), PaintBox1->ClientHeight(), pw, ph,
                     static_cast<float>(printer.PixelsPerInchX()), static_cast<float>(printer.PixelsPerInchY()));
    // Taken from the size the preview really got, which the limits may have kept from the one the
    // page's proportions call for.
    FDpiX = s.DpiX;
    FDpiY = s.DpiY;
}

void TMainFm::DrawSheet(TCanvas& canvas, int32_t widthPx, int32_t heightPx, const TBitmap* image,
                        const TBitmap* turnedImage, const std::vector<PaperRect>& keepOut) {
    // The count belongs to the latest drawing, on screen or on paper, so it has to be read
    // straight after the drawing it is wanted for.
    lastFaceCount_ = vorinth::DrawSheet(canvas, DeviceScale{FDpiX, FDpiY}, widthPx, heightPx, Settings(), FTriangle,
                                        image, turnedImage, {}, keepOut);
}

SheetSettings TMainFm::Settings() const {
    // Filled by position: sides A, B and C, then flap width and flap angle, the fields FormShow
    // loads the same bars from.
    return SheetSettings{SideLineTb1->Position(), SideLineTb2->Position(), SideLineTb3->Position(),
                         FlangeTb->Position(), FlangeAngTb->Position()};
}

void TMainFm::RenderSheet(TCanvas& canvas, int32_t widthPx, int32_t heightPx, const SheetMarking& marking) {
    // The export draws its PNG through the same call, so a saved page and a printed one agree.
    TBitmap face;  // freed on every path
    const bool image = MakeSheetFaceImage(face);
    lastFaceCount_ = RenderSheetPage(canvas, DeviceScale{FDpiX, FDpiY}, widthPx, heightPx, Settings(), FTriangle,
                                     image ? &face : nullptr, marking);
}

// Empty both when no marks are chosen and when they do not fit. Only a runtime_error is taken as
// the second case; other exceptions go on to the caller. The choice is read from the settings file
// at each call.
std::optional<ExportPage> TMainFm::MarkedPrinterPage() const {
    try {
        ExportPage page = WithChosenMarks(PageOfPrinter(Printer()), SettingsFile());
        if (page.Marks) return page;
    } catch (const std::runtime_error&) {
        // Marks that do not fit keep nothing: printing says so, the preview and the count need no message.
    }
    return std::nullopt;
}

// Without marks this gives an empty marking, so callers can pass its KeepOut on without a test of
// their own.
SheetMarking TMainFm::MarkingOf(const std::optional<ExportPage>& page) const {
    return page ? SheetMarkingOf(*page, Settings().FlapWidth) : SheetMarking{};
}

SheetMarking TMainFm::PrinterMarking() const { return MarkingOf(MarkedPrinterPage()); }

bool TMainFm::MakeSheetFaceImage(TBitmap& face) {
    // The generator is tested before it is asked, so a window without one simply has no image. On
    // false the bitmap is left as it came, and the callers pass null in its place.
    if (!ImageCbx->isChecked() || !generator_ || !generator_->PatternReady()) return false;
    generator_->MakeFaceImage(face, kSheetFaceImageWidth);
    return true;
}

void TMainFm::SaveSheetFile(ExportFormat format) {
    TBitmap face;
    const bool image = MakeSheetFaceImage(face);
    // The request holds a pointer to face, so the bitmap has to live until SaveSheetWithDialog
    // returns.
    SheetSaveRequest request{format, Settings(), image ? &face : nullptr, SettingsFile()};
    // Lets the export ask for the face at another width than kSheetFaceImageWidth. It is set only
    // when an image was made, which also means that generator_ is not null.
    if (image)
        request.FaceImageAt = [this](int32_t width, TBitmap& bitmap) { generator_->MakeFaceImage(bitmap, width); };
    const SheetSaveOutcome out = SaveSheetWithDialog(this, Printer(), request, SaveDialogs);
    // The message covers the two panels for ten seconds, after which they show again.
    if (out.Saved) StatusBar1->showMessage(out.Message, 10000);
}

void TMainFm::ScreenBtnClick() {
    CorrectScreenScale();
    const std::optional<ExportPage> marked = MarkedPrinterPage();
    RenderSheet(PaintBox1->Canvas(), PaintBox1->ClientWidth(), PaintBox1->ClientHeight(), MarkingOf(marked));
    if (marked) DrawMarks(PaintBox1->Canvas(), *marked, DeviceScale{FDpiX, FDpiY});
    // Thrown after drawing, so the preview already shows the empty sheet when the message comes.
    if (lastFaceCount_ == 0) throw std::runtime_error(kNoFaceFits);
}

void TMainFm::PrintBtnClick() {
    TPrinter& printer = Printer();
    // RenderSheet draws with these fields, so they take the printer's resolution for the page.
    // RedrawPreview and ScreenBtnClick set the preview's scale again before they draw.
    FDpiX = static_cast<float>(printer.PixelsPerInchX());
    FDpiY = static_cast<float>(printer.PixelsPerInchY());
    // With "トンボを付ける" the marks go on the page and the faces keep out of their corners, as in the files.
    const ExportPage page = WithChosenMarks(PageOfPrinter(printer), SettingsFile());
    // A page without a single face would only waste a sheet of paper.
    if (PrinterFaceCount() == 0) throw std::runtime_error(kNoFaceFits);
    // Drawing and sending a page takes seconds: the cursor says so, on every way out.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    // Whatever can refuse the job, marks that do not fit or a sheet without faces, was checked
    // above, while no document was open.
    printer.BeginDoc();
    try {
        RenderSheet(printer.Canvas(), printer.PageWidth(), printer.PageHeight(),
                    SheetMarkingOf(page, Settings().FlapWidth));
        DrawMarks(printer.Canvas(), page);
    } catch (...) {
        // A document left open would refuse the next Print.
        printer.Abort();
        // Passed on so that the wrapper around the button's handler learns of it; EndDoc and the
        // success message are skipped.
        throw;
    }
    printer.EndDoc();
    StatusBar1->showMessage(QStringLiteral("印刷しました: %1 面").arg(lastFaceCount_), 10000);
}

void TMainFm::ScrSizeBtnClick() { CorrectScreenScale(); }

// The dialog can change paper, orientation and resolution, so the preview's proportions and both
// status panels are brought up to date.
void TMainFm::PrinterSetBtnClick() {
    Printer().ExecuteSetupDialog(this);
    CorrectScreenScale();
    UpdateStatus();
}

void TMainFm::BestOrientation() {
    TPrinter& printer = Printer();
    // Without a printer there is no paper to turn; the rotations still count.
    const bool turnable = printer.HasOutput();
    // Without a printer the paper counts as portrait and no second page is offered below, so only
    // the turns of the triangle are compared.
    const QPageLayout::Orientation was = turnable ? printer.Native().pageLayout().orientation() : QPageLayout::Portrait;
    const QPageLayout::Orientation turned =
        was == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait;
    const DeviceScale scale{static_cast<float>(printer.PixelsPerInchX()), static_cast<float>(printer.PixelsPerInchY())};
    // Read before the page is turned, because these sizes follow the printer's current
    // orientation.
    const PagePixels now{printer.PageWidth(), printer.PageHeight()};
    PagePixels other;
    if (turnable) {
        // The printer's own page in the other orientation, its rounding included.
        printer.Native().setPageOrientation(turned);
        other = PagePixels{printer.PageWidth(), printer.PageHeight()};
        // Turned only to measure, and put back at once; the real choice is made further down.
        printer.Native().setPageOrientation(was);
    }
    const SheetSettings sides{SideLineTb1->Position(), SideLineTb2->Position(), SideLineTb3->Position(),
                              FlangeTb->Position(), FlangeAngTb->Position()};
    const OrientationChoice chosen = vorinth::BestOrientation(scale, now, turnable ? &other : nullptr, sides);
    const QPageLayout::Orientation paper = chosen.OtherPaper ? turned : was;
    // Through the designed controls and the printer's own setting, as a user would.
    if (turnable) printer.Native().setPageOrientation(paper);
    // Each call turns the sides one step, checks them and redraws; with 0 turns the sides stay as
    // they are.
    for (int i = 0; i < chosen.Turns; ++i) RttBtnClick();
    // With no turns nothing has been redrawn yet, so these calls are what shows a change of paper
    // alone.
    CorrectScreenScale();
    UpdateStatus();
    RedrawPreview();
    const QString paperText = paper == QPageLayout::Landscape ? QStringLiteral("横") : QStringLiteral("縦");
    QString said;
    // Said only when neither the sides nor the paper had to change.
    if (chosen.Turns == 0 && paper == was) said = QStringLiteral("今の向きが最も多く入ります: %1 面").arg(chosen.Faces);
    else
        said = QStringLiteral("最も多く入る向き: 回転 %1 回・用紙%2で %3 面")
                   .arg(chosen.Turns)
                   .arg(paperText)
                   .arg(chosen.Faces);
    StatusBar1->showMessage(said, 15000);
}

int32_t TMainFm::PrinterFaceCount() const {
    // The printer's layout, which may hold a face more or less than the preview's near the edges.
    TPrinter& printer = Printer();
    // Takes the printer's own resolution and not FDpiX and FDpiY, which usually hold the preview's
    // scale.
    const DeviceScale scale{static_cast<float>(printer.PixelsPerInchX()), static_cast<float>(printer.PixelsPerInchY())};
    return CountSheetFaces(scale, printer.PageWidth(), printer.PageHeight(), Settings(), FTriangle,
                           PrinterMarking().KeepOut);
}

QString TMainFm::PaperName() const {
    TPrinter& printer = Printer();
    // With no printer there is no page layout to ask, so the name falls back to A4.
    if (!printer.HasOutput()) return QStringLiteral("A4");
    // The short key ("A4", "Letter"): the panel is narrow and Qt's names run long ("Letter / ANSI A").
    const QPageSize size = printer.Native().pageLayout().pageSize();
    // A custom size is named by its rounded millimetres: 99.6 by 150.2 reads "100x150".
    if (size.id() == QPageSize::Custom) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        return QStringLiteral("%1x%2").arg(qRound(mm.width())).arg(qRound(mm.height()));
    }
    return size.key();
}

QString TMainFm::PaperText() const {
    // The orientation beside the paper's name: the same sheet holds other counts across the paper.
    const bool landscape =
        Printer().HasOutput() && Printer().Native().pageLayout().orientation() == QPageLayout::Landscape;
    // Name, one space, then one character. UpdateStatus cuts the text apart by this form, so the
    // two have to change together.
    return PaperName() + (landscape ? QStringLiteral(" 横") : QStringLiteral(" 縦"));
}

void TMainFm::UpdateStatus() {
    const int32_t faces = PrinterFaceCount();
    FindControl<QLabel>(this, QStringLiteral("StatusPanel1"))->setText(QStringLiteral("%1 面 / 枚").arg(faces));
    auto* paper = FindControl<QLabel>(this, QStringLiteral("StatusPanel2"));
    // A name too long for the panel loses the space before the orientation ("Letter縦"), then its
    // end ("Exec…縦"); the tooltip keeps the text whole.
    const QString whole = PaperText(), name = PaperName(), orientation = whole.mid(name.size() + 1);
    const QFontMetrics fm = paper->fontMetrics();
    // The indent lies inside the contents rectangle, so the text cannot use that part.
    const int room = paper->contentsRect().width() - paper->indent();
    QString shown = whole;
    if (fm.horizontalAdvance(shown) > room) shown = name + orientation;
    // The orientation's width is set aside first, so only the name is shortened: with room for 60
    // and an orientation 14 wide, the name gets 46.
    if (fm.horizontalAdvance(shown) > room)
        shown = fm.elidedText(name, Qt::ElideRight, room - fm.horizontalAdvance(orientation)) + orientation;
    paper->setText(shown);
    paper->setToolTip(whole);
    // Comes last, so a listener finds both panels already up to date.
    if (OnSheetChanged) OnSheetChanged();
}

}  // namespace vorinth
