/*
 * Gives the windows their tooltips, screen reader texts and a help page. AddHelp picks a table by
 * the window's object name, and Apply matches its rows to child widgets by theirs, so names here
 * and in the windows must change together. It has to run after the window has named itself and
 * built its controls. THelpFm shows the page in kHelpHtml with a picture painted by FoldPicture,
 * and AddHelpKey ties F1 in a window to it.
 */
#include "ui/help.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <span>

#include "platform/application.h"

namespace vorinth {

namespace {

// Name is read as Latin-1 and the two texts as UTF-8. Tip may be null when the window words the
// tooltip itself; the accessible name is set even then.
struct ControlHelp {
    const char* Name;        // the control's object name
    const char* Accessible;  // what a screen reader announces
    const char* Tip;         // the tooltip, also the accessible description
};

// The sides as the preview shows every face: side 1 is the horizontal one; a face whose corner
// points down has side 2 on its right and side 3 on its left, a face turned upside down the reverse.
constexpr ControlHelp kMainHelp[] = {
    {"SideLineTb1", "辺 1 の長さ", "辺 1 の長さ (mm): どの面でも水平な辺"},
    {"SideLineTb2", "辺 2 の長さ", "辺 2 の長さ (mm): 角が下の面では右の斜辺、角が上の面では左の斜辺"},
    {"SideLineTb3", "辺 3 の長さ", "辺 3 の長さ (mm): 角が下の面では左の斜辺、角が上の面では右の斜辺"},
    {"RttBtn", "回転", "辺の長さを 1 つずつ送って面の向きを変えます。用紙に入る面の数が変わることがあります"},
    {"FlangeTb", "糊代の幅", "糊代の幅 (mm)。0 で糊代なし"},
    {"FlangeAngTb", "糊代の角度", "糊代の両端の角度 (度)。小さいほど細い台形になります"},
    {"HotchpotchBtn", "Hotchpotch", "面に入れる模様を育てるウィンドウを開きます"},
    {"ImageCbx", "Image", "面に模様を入れて表示・印刷します"},
    {"ScreenBtn", "Screen", "印刷される用紙を模様も含めて画面に描きます"},
    {"PrintBtn", "Print", "プリンタで印刷します (Ctrl+P)"},
    {"ScrSizeBtn", "画面サイズ補正", "プレビューが用紙と同じ縦横比になるようウィンドウの大きさを直します"},
    {"PrinterSetBtn", "印刷設定", "プリンタ・用紙・向きを選びます"},
    {"SpeedButton1", "バージョン情報", "バージョン情報"},
    {"PaintBox1", "用紙のプレビュー", "印刷される用紙のプレビュー。右クリックで保存・立体・向きの選択 (F1 でヘルプ)"},
    {"StatusPanel1", "1 枚に入る面の数", "1 枚の用紙に入る面の数。ダブルクリックで「立体を組む」"},
    {"StatusPanel2", "用紙と向き", "用紙の大きさと向き (縦・横)"},
};

// The meanings of these settings are also told in kHelpHtml, so a change to one has to be made in
// both texts.
constexpr ControlHelp kGeneratorHelp[] = {
    {"RunCbx", "Run", "模様を育てます。止めると今の模様が面に使われます"},
    {"TrackBar1", "使用色数", "模様に使う色の数。色の帯の細かさです"},
    {"TrackBar2", "分割数", "色の帯を作るキー色の数。帯をクリックしてキー色を選びます"},
    {"TrackBar3", "係数１", "係数１: 休んでいるセルが燃えている隣から受ける影響。小さいほど速く広がります"},
    {"TrackBar4", "係数２", "係数２: 休んでいるセルが燃え尽きた隣から受ける影響。小さいほど速く広がります"},
    {"TrackBar5", "係数３", "係数３: 燃えているセルが 1 世代で進む量。大きいほど模様が細かく動きます"},
    {"PtnWidthTb", "解像度", "模様の格子の幅 (セル)。大きいほど細かい模様。Run 中は変えられません"},
    {"Button1", "設定を保存", "ウィンドウの位置と模様の設定を保存します"},
    {"PaintBox2", "色の帯", "模様の色。クリックした所のキー色を変えます"},
    {"PaintBox3", "面の模様", "三角形に万華鏡のように折り込んだ模様。これが各面に入ります"},
};

constexpr ControlHelp kPlannerHelp[] = {
    {"SolidLst", "組める立体",
     "この三角形で組める立体と、必要な用紙の枚数。数の多い双角錐などは 1 行にまとめ、開くと一つずつ選べます"},
    {"PolyhedronView", "立体の図", "選んだ立体。ドラッグで回せます"},
    {"TriangleLbl", "三角形", "今の三角形と 1 枚に入る面の数"},
    {"DetailLbl", "立体の詳細", "辺と頂点の数、二面角、大きさ"},
    {"NothingLbl", "お知らせ", "組める立体がないときの説明"},
    {"AllChk", "すべて表示", nullptr},  // the planner words it from the flatness limits
    {"NearestBtn", "この三角形にする", "組める立体のある近い三角形に辺の長さを合わせます"},
    {"KitPrintBtn", "キットを印刷", "選んだ立体のキット (番号付きの展開図) を印刷します"},
    {"KitSaveBtn", "キットを保存", "選んだ立体のキットをファイルに保存します"},
    {"KitViewChk", "キットを表示", "立体の上にキットの継ぎ目と番号を表示します"},
};

constexpr ControlHelp kAboutHelp[] = {
    {"OKButton", "OK", "閉じます"},
};

// The table is applied to whatever exists: the search covers nested children, and a row without a
// matching widget is skipped silently, so a misspelt name shows up only as missing help.
void Apply(QWidget* window, std::span<const ControlHelp> table) {
    for (const ControlHelp& h : table) {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(h.Name));
        if (!w) continue;
        // A tooltip the window gives its control itself is the better one.
        if (w->toolTip().isEmpty() && h.Tip) w->setToolTip(QString::fromUtf8(h.Tip));
        w->setAccessibleName(QString::fromUtf8(h.Accessible));
        // Copied after the tooltip is settled, so the description matches what the mouse shows. A
        // tooltip the window changes later is not carried over.
        w->setAccessibleDescription(w->toolTip());
    }
}

// A face with its three flaps, the fold lines dashed, and beside it two faces meeting at an edge
// with their flaps back to back.
QImage FoldPicture() {
    QImage image(420, 170, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF a(30, 140), b(170, 140), c(100, 25);
    const auto flap = [&](QPointF from, QPointF to) {
        // n is the edge turned a quarter and scaled to 16 pixels, so the direction of the edge
        // decides the side the flap falls on. From b to a, d is (-140, 0) and n is (0, 16), which
        // points down, away from the face. The two ends must differ, or the division is by zero.
        const QPointF d = to - from, n = QPointF(d.y(), -d.x()) / std::hypot(d.x(), d.y()) * 16;
        // The outer corners sit at 20 and 80 percent of the edge, which makes the trapezoid. For
        // the bottom edge they are at x = 142 and x = 58, 16 pixels below it.
        QPolygonF poly{from, from + d * 0.2 + n, from + d * 0.8 + n, to};
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(235, 235, 235));
        p.drawPolygon(poly);
    };
    // These three run a to c, c to b and b to a, once around the face. Swapping the ends of one
    // would fold its flap over the face.
    flap(a, c);
    flap(c, b);
    flap(b, a);
    p.setBrush(QColor(200, 225, 255));
    p.setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    p.drawPolygon(QPolygonF{a, b, c});
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(60, 95, 80, 20), Qt::AlignCenter, QStringLiteral("面"));
    p.drawText(QRectF(0, 150, 210, 20), Qt::AlignCenter, QStringLiteral("破線を山折り"));
    // Two faces seen edge on: their flaps stand inside, glued back to back.
    const QPointF edge(320, 40);
    p.setPen(QPen(QColor(40, 90, 200), 3));
    p.drawLine(edge, QPointF(250, 140));
    p.drawLine(edge, QPointF(390, 140));
    p.setPen(QPen(Qt::black, 2));
    // The flaps start 2 pixels either side of x = 320 and spread to 6, so they can be told apart
    // as two lines.
    p.drawLine(QPointF(318, 44), QPointF(314, 100));
    p.drawLine(QPointF(322, 44), QPointF(326, 100));
    p.setPen(Qt::black);
    p.drawText(QRectF(230, 150, 180, 20), Qt::AlignCenter, QStringLiteral("糊代を背中合わせに貼る"));
    p.drawText(QRectF(330, 60, 90, 20), Qt::AlignLeft, QStringLiteral("← 内側"));
    return image;
}

// The image source in this text must equal the resource name the THelpFm constructor registers, or
// the picture is missing from the page.
const char* const kHelpHtml = R"(
<h3>三角形から立体まで</h3>
<ol>
<li>右の 3 本の「辺の長さ」で三角形の辺 (mm) を決めます。辺 1 はどの面でも水平な辺です。</li>
<li>「糊代」と「糊代角度」で糊代の幅と形を決めます。どの面にも 3 つの糊代が付きます。</li>
<li>「印刷設定」でプリンタと用紙を選び、「Print」(Ctrl+P) で印刷します。カッターで切るなら、プレビューの右クリックから SVG を保存します。右クリックの「最も多く入る向き」は、回転と用紙の向きのうち一番多く面が入るものを選びます。</li>
<li>面を糊代ごと切り抜き、面と糊代の境の破線を山折りにします。</li>
<li>辺ごとに、そこで出会う 2 つの面の糊代を背中合わせに貼ります。糊代は立体の内側に隠れます。</li>
<li>どの立体が何枚で組めるかは、プレビューの右クリック「立体を組む…」で見られます。キットの部品も同じように折って貼ります。</li>
</ol>
<p><img src="help:fold.png"></p>
<h3>模様 (Hotchpotch)</h3>
<ul>
<li><b>Run</b>: 模様を育てます。止めると、そのときの模様が面に使われます。</li>
<li><b>使用色数</b>: 模様に使う色の数。</li>
<li><b>分割数</b>: 色の帯を作るキー色の数。上の帯をクリックするとキー色を選べます。</li>
<li><b>係数１・係数２</b>: 休んでいるセルが、燃えている隣・燃え尽きた隣から受ける影響。小さいほど速く広がります。</li>
<li><b>係数３</b>: 燃えているセルが 1 世代で進む量。</li>
<li><b>解像度</b>: 模様の格子の幅。大きいほど細かくなります (Run 中は変えられません)。</li>
<li><b>設定を保存</b>: 位置と模様の設定を保存します。</li>
</ul>
<p>メイン画面の「Image」を入れると、模様が各面に入ります。「?」はバージョン情報です。</p>
)";

}  // namespace

// The names compared are object names, not class names. A window with another name is left
// unchanged.
void AddHelp(QWidget* window) {
    const QString name = window->objectName();
    if (name == QLatin1String("MainFm")) Apply(window, kMainHelp);
    if (name == QLatin1String("ImageMkFm")) Apply(window, kGeneratorHelp);
    if (name == QLatin1String("PolyhedraFm")) Apply(window, kPlannerHelp);
    if (name == QLatin1String("AboutBox")) Apply(window, kAboutHelp);
}

// Qt::Window makes this a window of its own even with a parent, which still deletes it.
THelpFm::THelpFm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpFm"));
    setWindowTitle(QStringLiteral("Vorinth の使い方"));
    // Without this, a help window left open would keep the program running after its other windows
    // are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    Text = new QTextBrowser(this);
    Text->setObjectName(QStringLiteral("HelpText"));
    Text->setAccessibleName(QStringLiteral("使い方"));
    Text->setToolTip(QStringLiteral("使い方。どのウィンドウでも F1 で開きます"));
    // The picture lives in the document under this name, so the browser needs no file for it.
    Text->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("help:fold.png")), FoldPicture());
    Text->setHtml(QString::fromUtf8(kHelpHtml));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Text);
    resize(520, 640);
}

// A help window that is already visible skips the placing and is only brought forward, with its
// size and position kept.
void THelpFm::ShowHelp() {
    if (!isVisible()) {
        // Whole on the screen it is called from, title bar to bottom edge, even on a small screen;
        // a place the user gave it is kept while it still fits.
        const QWidget* from = QApplication::activeWindow();
        // With no active window of this program the primary screen is used; if there is none
        // either, the placing is skipped.
        const QScreen* s = from && from->screen() ? from->screen() : QGuiApplication::primaryScreen();
        if (s) {
            const QRect avail = s->availableGeometry();
            const QSize frame(16, 48);  // room for a window manager's frame before it is known
            // This only ever shrinks the window. With 600 pixels of available height, 640 becomes
            // 600 - 48 = 552, while a window that fits keeps its size.
            resize(std::min(width(), avail.width() - frame.width()),
                   std::min(height(), avail.height() - frame.height()));
            // Until the native window has been created, pos() is no place the user chose, so the
            // first show centres the window whatever pos() says.
            const bool shownBefore = testAttribute(Qt::WA_WState_Created);
            if (!shownBefore || !avail.contains(QRect(pos(), size() + frame))) {
                const QSize outer = size() + frame;
                // The frame counts towards the centring, and the screen's own origin is added for
                // screens that do not start at zero. On an area of 1920 by 1040 at the origin, a
                // window of 520 by 640 has an outer size of 536 by 688 and goes to 692, 176.
                move(avail.x() + (avail.width() - outer.width()) / 2,
                     avail.y() + (avail.height() - outer.height()) / 2);
            }
        }
    }
    show();
    // Showing a visible window changes nothing, so one hidden behind others needs these two calls
    // to come forward and take the keyboard.
    raise();
    activateWindow();
}

// The shortcut belongs to the window and works while that window is active, so each window needs a
// call of its own.
void AddHelpKey(QWidget* window, THelpFm* help) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // With help as the context object, Qt drops the connection when the help window is destroyed,
    // so the captured pointer is not used after that.
    QObject::connect(key, &QShortcut::activated, help, [help] { Guarded([help] { help->ShowHelp(); }); });
}

}  // namespace vorinth
