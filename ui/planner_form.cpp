/*
 * Plans which closed solids can be built from one triangle, lists them, and shows, prints or saves
 * the kit of the chosen one. New sides go through Replan, which refills plan_; FillList then folds
 * it into rows, and Restore brings the selection back and ends in ShowSelected. Several vectors
 * run parallel to plan_ or rows_ and hold item pointers, so a change to plan_ has to be followed
 * by FillList before the selection is read again. Kit sheet counts arrive later, one solid per
 * timer tick, and a round number stops a count that has been overtaken. Printing and saving build
 * the kit afresh from the current selection and the printer's page.
 */
#include "ui/planner_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>

#include "base/atomic_file.h"
#include "export/kit_writer.h"
#include "export/render_page.h"
#include "export/true_type.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/printer.h"
#include "settings/ini_file.h"
#include "settings/stored_settings.h"
#include "sheet/triangle.h"
#include "ui/export_dialog.h"
#include "ui/polyhedron_view.h"

namespace vorinth {
namespace {

QString TwoDecimals(Extended v) { return QString::number(static_cast<double>(v), 'f', 2); }

// "二面角が 20° 未満か 175° を超え", from the limits themselves; callers add the verb's ending.
QString FlatAnglesText() {
    // The casts drop any fraction, so the text matches the limits only while both are whole
    // degrees.
    return QStringLiteral("二面角が %1° 未満か %2° を超え")
        .arg(static_cast<int>(kFlatBelowDeg))
        .arg(static_cast<int>(kFlatAboveDeg));
}

// "5 面" when every vertex has as many faces, else "3 面 ×4・6 面 ×4".
QString FacesAtVertices(const Polyhedron& p) {
    // FacesAtVertex pairs a number of faces with how many vertices have it: {5: 12} gives "5 面"
    // and {3: 4, 6: 4} gives both parts joined by "・".
    QStringList parts;
    for (const auto& [faces, count] : p.FacesAtVertex)
        parts << (p.FacesAtVertex.size() == 1 ? QStringLiteral("%1 面").arg(faces)
                                              : QStringLiteral("%1 面 ×%2").arg(faces).arg(count));
    return parts.join(QStringLiteral("・"));
}

// Empty for a solid that is neither flat nor in need of mirrored faces; fillSolid relies on that
// to leave the brackets out of the tooltip.
QString Notes(const Polyhedron& p) {
    QStringList notes;
    if (p.Flat) notes << QStringLiteral("平ら");
    if (p.NeedsMirroredFaces())
        notes << QStringLiteral("鏡像 %1 面").arg(std::count(p.Mirrored.begin(), p.Mirrored.end(), true));
    return notes.join(QStringLiteral("・"));
}

// The kit commands' word when the list has no solid chosen.
constexpr const char* kNoSolidText = "立体を選んでください。";
// These follow the order of the header labels. Columns 1 (faces) and 2 (sheets) are addressed by
// plain number below, so moving a column means changing those too. Loops that right-align the
// numbers run from 1 up to kNotesColumn and rely on the notes coming last.
constexpr int kNameColumn = 0, kKitColumn = 3, kCatalanColumn = 4, kNotesColumn = 5, kColumns = 6;
// Both roles are stored on column 0. A solid's row carries its Key, a folded family's row only the
// family's Key, so an empty family role marks a row as a single solid.
constexpr int kKeyRole = Qt::UserRole, kFamilyRole = Qt::UserRole + 1;

// Range(7, 62) gives "7〜62", Range(7, 7) just "7".
QString Range(int32_t lo, int32_t hi) {
    return lo == hi ? QString::number(lo) : QStringLiteral("%1〜%2").arg(lo).arg(hi);
}

// "双角錐 7〜62"; the count goes in the notes, so that the name column keeps the range in sight.
QString FamilyCaption(const PlanRow& row) {
    // Needs a row with a Family; rows of single solids have a null one.
    return QString::fromStdString(row.Family->Name) + QStringLiteral(" ") + Range(row.FirstN, row.LastN);
}

// Goes two levels deep, which is all FillList builds: top rows and the members under a family.
template <typename F>
void ForEachItem(QTreeWidget* list, F f) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = list->topLevelItem(i);
        f(top);
        for (int j = 0; j < top->childCount(); ++j) f(top->child(j));
    }
}

}  // namespace

// The order matters: controls first, then the stored settings, then the connections, and last the
// first Replan, which needs all of them.
TPolyhedraFm::TPolyhedraFm(std::filesystem::path settingsFile, QWidget* parent)
    : TForm(std::move(settingsFile), kPlannerSection, parent) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("PolyhedraFm"));
    setWindowTitle(QStringLiteral("立体を組む"));
    setFont(UiFont(13));
    resize(860, 520);

    TriangleLbl = new QLabel(this);
    TriangleLbl->setObjectName(QStringLiteral("TriangleLbl"));
    AllChk = new QCheckBox(QStringLiteral("すべて表示"), this);
    AllChk->setObjectName(QStringLiteral("AllChk"));
    AllChk->setToolTip(FlatAnglesText() + QStringLiteral("る平らな立体も表示します"));
    SolidLst = new QTreeWidget(this);
    SolidLst->setObjectName(QStringLiteral("SolidLst"));
    SolidLst->setRootIsDecorated(false);
    SolidLst->setColumnCount(kColumns);
    SolidLst->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("面"), QStringLiteral("枚数"),
                               QStringLiteral("キット"), QStringLiteral("カタランとの差"), QStringLiteral("備考")});
    SolidLst->headerItem()->setToolTip(
        kCatalanColumn, QStringLiteral("カタランの立体の比になるまでに辺を変える長さの最大 (0.5 mm 以内のとき)"));
    SolidLst->header()->setStretchLastSection(false);  // the names take what the numbers leave
    SolidLst->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    for (int i = 1; i < kColumns; ++i) SolidLst->header()->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    // Room for a folded family's range and its members' names beside the numbers.
    SolidLst->setMinimumWidth(460);
    SolidLst->setIndentation(14);
    DetailLbl = new QLabel(this);
    DetailLbl->setObjectName(QStringLiteral("DetailLbl"));
    DetailLbl->setWordWrap(true);
    NothingLbl = new QLabel(this);
    NothingLbl->setObjectName(QStringLiteral("NothingLbl"));
    NothingLbl->setWordWrap(true);
    NothingLbl->hide();
    NearestBtn = new QPushButton(QStringLiteral("この三角形にする"), this);
    NearestBtn->setObjectName(QStringLiteral("NearestBtn"));
    NearestBtn->hide();
    // The member has the same name as its class and hides it inside this scope, hence the
    // qualified name.
    PolyhedronView = new vorinth::PolyhedronView(this);
    KitPrintBtn = new QPushButton(QStringLiteral("キットを印刷…"), this);
    KitPrintBtn->setObjectName(QStringLiteral("KitPrintBtn"));
    KitSaveBtn = new QPushButton(QStringLiteral("キットを保存…"), this);
    KitSaveBtn->setObjectName(QStringLiteral("KitSaveBtn"));
    KitViewChk = new QCheckBox(QStringLiteral("キットを表示"), this);
    KitViewChk->setObjectName(QStringLiteral("KitViewChk"));

    auto* top = new QHBoxLayout;
    top->addWidget(TriangleLbl, 1);
    top->addWidget(AllChk);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(SolidLst, 1);
    left->addWidget(NothingLbl);
    left->addWidget(NearestBtn, 0, Qt::AlignLeft);
    left->addWidget(DetailLbl);
    auto* kitRow = new QHBoxLayout;
    kitRow->addWidget(KitPrintBtn);
    kitRow->addWidget(KitSaveBtn);
    kitRow->addWidget(KitViewChk);
    left->addLayout(kitRow);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(PolyhedronView, 1);

    // Read before the signals are connected, so restoring the check box does not set off a Replan
    // of its own. With an empty path the defaults stay and SaveSettings writes nothing.
    if (!SettingsFile().empty()) {
        const TIniFile ini(SettingsFile());
        AllChk->setChecked(ReadShowAll(ini));
        // Remembered so that ShowBeside leaves a window with a stored place where it was.
        hasStoredPlace_ = HasStoredWindowPlace(ini, Section());
        if (hasStoredPlace_) {
            const IntRect b = ReadBounds(ini);
            SetBounds(b.X, b.Y, b.W, b.H);
        }
    }

    // The handlers report trouble by throwing, as KitPrintBtnClick does with no solid chosen. Qt
    // does not support exceptions leaving a slot, so a new handler belongs inside Guarded as well.
    connect(SolidLst, &QTreeWidget::currentItemChanged, this, [this] { Guarded([&] { ShowSelected(); }); });
    connect(AllChk, &QCheckBox::toggled, this, [this] { Guarded([&] { Replan(); }); });
    connect(NearestBtn, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            // nearest_ has a value only while the list is empty for want of a solid. The triangle
            // goes out through the callback rather than into SetSides directly, so whoever owns
            // the sides decides.
            if (nearest_ && OnUseTriangle) OnUseTriangle(nearest_->Sides.A, nearest_->Sides.B, nearest_->Sides.C);
        });
    });
    connect(KitPrintBtn, &QPushButton::clicked, this, [this] { Guarded([&] { KitPrintBtnClick(); }); });
    connect(KitSaveBtn, &QPushButton::clicked, this, [this] { Guarded([&] { KitSaveBtnClick(); }); });
    connect(KitViewChk, &QCheckBox::toggled, this, [this] { Guarded([&] { ShowKitOnSolid(); }); });
    // The cut files' and the print's choices, shared with the main window's, on the kit buttons' own menu.
    for (QPushButton* b : {KitPrintBtn, KitSaveBtn}) {
        // With this policy Qt emits customContextMenuRequested instead of handling the click
        // itself; the position is in the button's coordinates, which ShowKitMenu maps to the
        // screen.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& at) { ShowKitMenu(b, at); });
    }
    // Runs on the starting sides, so that the labels, rows and parallel vectors agree with each
    // other before the first event.
    Replan();
}

TPolyhedraFm::~TPolyhedraFm() {
    // The program ends with the main window; an open planner keeps its place all the same.
    if (placed_ && isVisible()) {
        // An exception must not leave a destructor. AllChk, which SaveSettings reads, is still
        // alive here, since Qt deletes child widgets later, in the base class's destructor.
        try {
            SaveSettings();
        } catch (const std::exception&) {
            // Nothing to tell at the end; the last place kept stays.
        }
    }
}

void TPolyhedraFm::ShowBeside(const QWidget* beside) {
    // Placing happens on the first showing at most; afterwards the window stays where the user has
    // moved it.
    if (!placed_ && !hasStoredPlace_ && beside) {
        // To the right of the main window's frame, else to its left, where the screen has room;
        // else where the window system puts it.
        const QRect main = beside->frameGeometry();
        const QScreen* screen = beside->screen() ? beside->screen() : QGuiApplication::primaryScreen();
        const QRect avail = screen ? screen->availableGeometry() : QRect();
        const IntRect mine = Bounds();
        const int gap = 8;
        // QRect::right() is the last column inside the rectangle, hence the + 1. A main window at
        // x 100 and 800 wide has right() 899, so the planner starts at 899 + 1 + 8 = 908. On the
        // left, a main window at x 900 and a planner 860 wide give 900 - 8 - 860 = 32, which fits
        // a screen starting at 0.
        if (main.right() + gap + mine.W <= avail.right() + 1)
            SetBounds(main.right() + 1 + gap, main.top(), mine.W, mine.H);
        else if (main.left() - gap - mine.W >= avail.left())
            SetBounds(main.left() - gap - mine.W, main.top(), mine.W, mine.H);
    }
    // From here on further calls just bring the window forward, and the destructor may save its
    // place.
    placed_ = true;
    show();
    raise();
    activateWindow();
}

void TPolyhedraFm::SaveSettings() {
    if (SettingsFile().empty()) return;
    // The keys written here are the ones the constructor reads back; nothing is stored before
    // Commit.
    TIniUpdate ini(SettingsFile());
    WriteBounds(ini);
    WriteShowAll(ini, AllChk->isChecked());
    ini.Commit();
}

void TPolyhedraFm::keyPressEvent(QKeyEvent* e) {
    // Goes through close(), so closeEvent saves the settings for the key as it does for the title
    // bar's button.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TForm::keyPressEvent(e);
}

void TPolyhedraFm::closeEvent(QCloseEvent* e) {
    // The accept stands outside the guarded save, so closing does not hang on the save's success.
    Guarded([&] { SaveSettings(); });
    e->accept();
}

void TPolyhedraFm::SetSides(int32_t a, int32_t b, int32_t c) {
    // Unchanged sides would otherwise rebuild the list and start the kit count over for nothing.
    if (a == a_ && b == b_ && c == c_) return;
    a_ = a;
    b_ = b;
    c_ = c;
    // The new sides have to be stored before the texture is asked for again, because Corners
    // computes from a_, b_ and c_. An image given without a source cannot be remade, so it is
    // dropped.
    Replan();
    // An image made for the old sides would sit skewed on the new faces.
    if (imageSource_) PatternChanged();
    else PolyhedronView->SetTexture(QImage(), {});
}

void TPolyhedraFm::SetFacesPerSheet(int32_t facesPerSheet) {
    if (facesPerSheet == facesPerSheet_) {
        // Another paper may hold as many faces and still take a different kit.
        const ExportPage area = PrinterArea();
        // Comparing with the page of the last count avoids a recount when nothing changed. If the
        // page did change, only the kit column and the overlay depend on it, so the rows and the
        // selection are left alone.
        if (area != kitArea_) {
            ForEachItem(SolidLst, [](QTreeWidgetItem* item) { item->setText(kKitColumn, QStringLiteral("…")); });
            CountKitSheets();
            ShowKitOnSolid();
        }
        return;
    }
    facesPerSheet_ = facesPerSheet;
    // Taken before FillList, which deletes the items the selection is read from. FillList also
    // restarts the kit count, so this path needs no call of its own.
    const RowId current = CurrentRow();
    FillList();
    Restore(current);
}

std::array<QPointF, 3> TPolyhedraFm::Corners(int32_t imageWidth) const {
    // The same two helpers as in KitFaceImage, so the preview and the printed kit place the
    // triangle in the image alike.
    const auto k = FaceImageCorners(ComputeTriangle(a_, b_, c_), imageWidth);
    return {QPointF(k[0].x, k[0].y), QPointF(k[1].x, k[1].y), QPointF(k[2].x, k[2].y)};
}

void TPolyhedraFm::SetFaceImage(const QImage& image) {
    // A fixed image and a source exclude each other; dropping the source makes the next SetSides
    // clear this image instead of asking for a new one.
    imageSource_ = nullptr;
    PolyhedronView->SetTexture(image, image.isNull() ? std::array<QPointF, 3>{} : Corners(image.width()));
}

void TPolyhedraFm::SetFaceImage(const TBitmap& bitmap) {
    // copy() is a deep copy, so the view's image does not depend on the bitmap after this call.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) SetFaceImage(QImage());
    else SetFaceImage(ImageOf(bitmap.Pixels()).copy());
}

void TPolyhedraFm::SetFaceImageSource(std::function<QImage()> source) {
    imageSource_ = std::move(source);
    if (!imageSource_) {
        PolyhedronView->SetTexture(QImage(), {});
        return;
    }
    // The source is looked up at each call, not captured: SetFaceImage may have cleared it since,
    // and then the texture is empty. The corners too are computed at the call, from the sides of
    // that moment.
    PolyhedronView->SetTextureSource([this] {
        const QImage image = imageSource_ ? imageSource_() : QImage();
        return FaceTexture{image, image.isNull() ? std::array<QPointF, 3>{} : Corners(image.width())};
    });
}

void TPolyhedraFm::PatternChanged() { PolyhedronView->TextureChanged(); }

void TPolyhedraFm::Replan() {
    // Must come before plan_ is cleared: for a family row SelectedKey finds the representative's
    // key by its index in plan_.
    const RowId current = CurrentRow();
    plan_.clear();
    nearest_.reset();
    QString nothing;
    try {
        int32_t flat = 0;
        // flat receives the number of flat solids, which lets the message below tell "only flat
        // ones" from "none at all".
        plan_ = PlanPolyhedra(a_, b_, c_, PlanOptions{AllChk->isChecked(), &flat});
        if (plan_.empty()) {
            nothing = flat > 0 ? QStringLiteral("平らな立体しかできません (%1 個)。").arg(flat)
                               : QStringLiteral("閉じた立体はできません。");
            // Looked for only when the list is empty, so the button is hidden again as soon as the
            // sides give a solid.
            nearest_ = NearestSturdyTriangle(a_, b_, c_);
            if (nearest_)
                nothing += QStringLiteral("\n近い三角形: %1, %2, %3 mm (%4)")
                               .arg(nearest_->Sides.A)
                               .arg(nearest_->Sides.B)
                               .arg(nearest_->Sides.C)
                               .arg(QString::fromStdString(nearest_->Name));
        }
    } catch (const std::invalid_argument&) {
        // The sides do not make a triangle. The assignment did not take place, so plan_ is still
        // empty and FillList just clears the old rows.
        nothing = QStringLiteral("三角形になりません。");
    }
    NothingLbl->setText(nothing);
    NothingLbl->setVisible(!nothing.isEmpty());
    NearestBtn->setVisible(nearest_.has_value());
    FillList();
    Restore(current);
}

void TPolyhedraFm::FillList() {
    QString caption = QStringLiteral("三角形 %1, %2, %3 mm").arg(a_).arg(b_).arg(c_);
    if (facesPerSheet_ > 0) caption += QStringLiteral("・1枚 %1面").arg(facesPerSheet_);
    TriangleLbl->setText(caption);
    // Clearing and refilling move the current item, and currentItemChanged would run ShowSelected
    // while the vectors are half built. The block lasts to the end of the method; callers finish
    // with Restore, which shows the selection.
    const QSignalBlocker quiet(SolidLst);
    // Open families are remembered by key, since their items are about to be deleted; a family
    // that is in the new plan as well opens again.
    std::set<QString> opened;
    for (int i = 0; i < SolidLst->topLevelItemCount(); ++i)
        if (SolidLst->topLevelItem(i)->isExpanded())
            opened.insert(SolidLst->topLevelItem(i)->data(0, kFamilyRole).toString());
    // Deletes the items, which leaves rowItem_ and solidItem_ pointing at nothing valid until they
    // are reassigned just below.
    SolidLst->clear();
    rows_ = FoldPlan(plan_);
    // rowItem_ is indexed by row, the next three by the solid's place in plan_; rowOf_ leads from
    // a solid to its row.
    rowItem_.assign(rows_.size(), nullptr);
    rowOf_.assign(plan_.size(), 0);
    solidItem_.assign(plan_.size(), nullptr);
    kitSheets_.assign(plan_.size(), std::nullopt);
    const auto fillSolid = [&](QTreeWidgetItem* item, const Polyhedron& p) {
        // An empty result means the number of sheets cannot be given, and the column shows a dash.
        const auto sheets = SheetsNeeded(p.Faces, facesPerSheet_);
        const QString name = QString::fromStdString(p.Name);
        const QString notes = Notes(p);
        item->setText(kNameColumn, name);
        // A narrow column cuts long names short; the whole name, and what it is, on hover.
        item->setToolTip(kNameColumn,
                         notes.isEmpty() ? name : name + QStringLiteral(" (") + notes + QStringLiteral(")"));
        item->setText(1, QString::number(p.Faces));
        item->setText(2, sheets ? QString::number(*sheets) : QStringLiteral("—"));
        item->setText(kKitColumn, QStringLiteral("…"));
        item->setText(kCatalanColumn, p.CatalanOff ? TwoDecimals(*p.CatalanOff) + QStringLiteral(" mm") : QString());
        item->setText(kNotesColumn, notes);
        item->setData(0, kKeyRole, QString::fromStdString(p.Key));
        for (int i = 1; i < kNotesColumn; ++i) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    };
    bool anyFolded = false;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const PlanRow& row = rows_[r];
        auto* item = new QTreeWidgetItem(SolidLst);
        rowItem_[r] = item;
        for (const size_t m : row.Members) rowOf_[m] = r;
        // Without a Family the row stands for its single member, and that solid's item is the row
        // itself.
        if (!row.Family) {
            fillSolid(item, plan_[row.Members.front()]);
            solidItem_[row.Members.front()] = item;
            continue;
        }
        // A family with many members: one row with their range, opened on demand.
        anyFolded = true;
        for (const size_t m : row.Members) {
            auto* member = new QTreeWidgetItem(item);
            fillSolid(member, plan_[m]);
            solidItem_[m] = member;
        }
        const FamilyRanges ranges = SummarizeFamily(plan_, row, facesPerSheet_);
        const int32_t flat = ranges.Flat;
        const QString name = FamilyCaption(row);
        QString notes = QStringLiteral("%1 種").arg(row.Members.size());
        // A family of 56 with 3 flat members reads "56 種・平ら 3"; if all 56 are flat the number is
        // left out.
        if (flat == static_cast<int32_t>(row.Members.size())) notes += QStringLiteral("・平ら");
        else if (flat > 0) notes += QStringLiteral("・平ら %1").arg(flat);
        item->setText(kNameColumn, name);
        item->setToolTip(kNameColumn, QStringLiteral("%1 (%2)・開くと一つずつ選べます").arg(name, notes));
        item->setText(1, Range(ranges.Faces.Lo, ranges.Faces.Hi));
        item->setText(2, ranges.SheetsKnown ? Range(ranges.Sheets.Lo, ranges.Sheets.Hi) : QStringLiteral("—"));
        item->setText(kKitColumn, QStringLiteral("…"));
        item->setText(kNotesColumn, notes);
        const QString family = QString::fromStdString(row.Family->Key);
        // No kKeyRole here: SelectedKey sees the family role and answers with the representative's
        // key.
        item->setData(0, kFamilyRole, family);
        for (int i = 1; i < kNotesColumn; ++i) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        if (opened.count(family)) item->setExpanded(true);
    }
    // The open/close mark only where there is something to open, so plain lists keep their look.
    SolidLst->setRootIsDecorated(anyFolded);
    // Fills in the "…" cells later. It also retires the previous round, whose pending timer holds
    // an index into the old plan.
    CountKitSheets();
}

TPolyhedraFm::RowId TPolyhedraFm::CurrentRow() const {
    const QTreeWidgetItem* item = SolidLst->currentItem();
    if (!item) return {};
    // For a family row both fields are set, the key being the representative's. Should the family
    // be gone after a new plan, Restore can still look for that solid.
    return RowId{SelectedKey(), item->data(0, kFamilyRole).toString().toStdString()};
}

void TPolyhedraFm::Restore(const RowId& id) {
    // The family row is tried first, so a folded family stays folded; Select would pick the member
    // and open its parent.
    if (!id.Family.empty())
        for (size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r].Family && rows_[r].Family->Key == id.Family) {
                {
                    // Blocked, then shown by hand, so that ShowSelected runs exactly once, even
                    // when the current item does not change and Qt would send no signal. The
                    // braces end the block before that call.
                    const QSignalBlocker quiet(SolidLst);
                    SolidLst->setCurrentItem(rowItem_[r]);
                }
                ShowSelected();
                return;
            }
    Select(id.Key);
}

std::string TPolyhedraFm::SelectedKey() const {
    const QTreeWidgetItem* item = SolidLst->currentItem();
    if (!item) return {};
    const QString family = item->data(0, kFamilyRole).toString();
    if (family.isEmpty()) return item->data(0, kKeyRole).toString().toStdString();
    // A family row speaks for its representative, so the view, the details and the kit commands
    // have one solid to work on.
    for (const PlanRow& row : rows_)
        if (row.Family && QString::fromStdString(row.Family->Key) == family) return plan_[row.Representative].Key;
    return {};
}

void TPolyhedraFm::Select(const std::string& key) {
    // The fallback when the key is not in the new plan: the first row, or none for an empty list,
    // which makes ShowSelected clear the view.
    QTreeWidgetItem* pick = SolidLst->topLevelItemCount() ? SolidLst->topLevelItem(0) : nullptr;
    for (size_t i = 0; i < plan_.size(); ++i)
        if (plan_[i].Key == key && i < solidItem_.size() && solidItem_[i]) pick = solidItem_[i];
    {
        const QSignalBlocker quiet(SolidLst);
        // A member inside a folded family would be selected out of sight.
        if (pick && pick->parent()) pick->parent()->setExpanded(true);
        SolidLst->setCurrentItem(pick);
    }
    ShowSelected();
}

void TPolyhedraFm::ShowSelected() {
    const std::string key = SelectedKey();
    const Polyhedron* shown = nullptr;
    for (const Polyhedron& p : plan_)
        if (p.Key == key) shown = &p;
    // The solid is set before the overlay, which is laid out for its faces. A null solid empties
    // the view.
    PolyhedronView->SetSolid(shown);
    ShowKitOnSolid();
    if (!shown) {
        DetailLbl->clear();
        return;
    }
    QStringList angles;
    // One entry for each item of Dihedrals: an edge of 30 mm at 70.5288 degrees reads "30 mm:
    // 70.53°".
    for (const DihedralAngle& d : shown->Dihedrals)
        angles << QStringLiteral("%1 mm: %2°").arg(d.EdgeMm).arg(TwoDecimals(d.Deg));
    // Circumradius has two readings: with HasCircumsphere it is the sphere's radius, else the
    // distance from the centre to the farthest vertex, and the label changes with it.
    QString text =
        QStringLiteral("辺 %1・頂点 %2・各頂点: %3\n二面角 %4\n高さ (最も安定な面を下に) %5 mm・%6 %7 mm")
            .arg(shown->Edges)
            .arg(shown->Vertices)
            .arg(FacesAtVertices(*shown))
            .arg(angles.join(QStringLiteral("・")))
            .arg(TwoDecimals(shown->Height))
            .arg(shown->HasCircumsphere ? QStringLiteral("外接球の半径") : QStringLiteral("中心から最も遠い頂点"))
            .arg(TwoDecimals(shown->Circumradius));
    if (shown->CatalanOff)
        text += QStringLiteral("\nカタランの立体の比まで %1 mm").arg(TwoDecimals(*shown->CatalanOff));
    if (shown->NeedsMirroredFaces())
        text += QStringLiteral("\n半分の面は鏡像: キットで印刷します (シートでは作れません)");
    if (shown->Flat) text += QStringLiteral("\n平ら: ") + FlatAnglesText() + QStringLiteral("ます");
    const QTreeWidgetItem* item = SolidLst->currentItem();
    // On a family row the figures are the representative's alone, so the text says so first.
    if (item && !item->data(0, kFamilyRole).toString().isEmpty())
        text = QStringLiteral("代表: %1 (二面角が平らから最も遠いもの)・開くと一つずつ選べます\n")
                   .arg(QString::fromStdString(shown->Name)) +
               text;
    DetailLbl->setText(text);
}

void TPolyhedraFm::SetFlaps(int32_t width, int32_t angleDeg) {
    // Flaps change the kits and not which solids close, so the list is refilled without a new
    // plan; the refill restarts the kit count.
    if (width == flapWidth_ && angleDeg == flapAngle_) return;
    flapWidth_ = width;
    flapAngle_ = angleDeg;
    const RowId current = CurrentRow();
    FillList();
    Restore(current);
}

void TPolyhedraFm::SetKitImageSource(std::function<bool(int32_t, TBitmap&)> source) {
    // The source gets the wanted width in pixels and a bitmap to fill, and returns false when it
    // has no image.
    kitImageSource_ = std::move(source);
}

ExportPage TPolyhedraFm::PrinterArea() const {
    const ExportPage page = KitPageOfPrinter(Printer());
    // Marks the paper has no room for count for nothing here; saving and printing say why.
    try {
        // The counts, the overlay and the check for a changed page all take the area from here, so
        // they agree on the page.
        return WithChosenMarks(page, SettingsFile());
    } catch (const std::runtime_error&) {
        return page;
    }
}

std::optional<Kit> TPolyhedraFm::SelectedKit(QString* message) const {
    const std::string key = SelectedKey();
    const Polyhedron* solid = FindSolid(plan_, key);
    // The message is left untouched here and set only when the face does not fit. Callers read an
    // empty message as "no solid chosen".
    if (!solid) return std::nullopt;
    const SheetSettings st{a_, b_, c_, flapWidth_, flapAngle_};
    const ExportPage area = PrinterArea();
    if (!FaceFitsArea(st, area)) {
        if (message) *message = QStringLiteral("面がのりしろごと用紙に収まりません。");
        return std::nullopt;
    }
    return BuildKit(*solid, st, area);
}

// Sheet counts of every solid's kit, one solid per pass of the event loop, so that a long list
// (a needle's hundred bipyramids) never holds the window up.
void TPolyhedraFm::CountKitSheets() {
    // Each call overtakes the one before. If round 4 is waiting for solid 30 when round 5 starts,
    // its next tick sees 4 != 5 and returns before it touches the new plan_.
    const int round = ++kitCountRound_;
    // The settings and the page are captured by value, so a whole round counts for one triangle
    // and one paper.
    const SheetSettings st{a_, b_, c_, flapWidth_, flapAngle_};
    const ExportPage area = PrinterArea();
    // What SetFacesPerSheet compares with to learn whether these counts are still good.
    kitArea_ = area;
    // The plan is also empty when the sides make no triangle, so the fit is not even asked for
    // then.
    const bool fits = !plan_.empty() && FaceFitsArea(st, area);
    kitSheets_.assign(plan_.size(), std::nullopt);
    auto step = std::make_shared<std::function<void(size_t)>>();
    *step = [this, round, st, area, fits, step](size_t solid) {
        // The index check is also the normal end: the tick after the last solid finds nothing left
        // and sets no further timer.
        if (round != kitCountRound_ || solid >= plan_.size() || solid >= solidItem_.size()) return;
        kitSheets_[solid] = fits ? static_cast<int32_t>(BuildKit(plan_[solid], st, area).Sheets.size()) : 0;
        ShowKitSheets(solid);
        // With this as the context object, Qt drops the call if the window is destroyed first.
        QTimer::singleShot(0, this, [step, solid] { Guarded([&] { (*step)(solid + 1); }); });
    };
    // The first solid waits for the event loop too, so FillList's callers get to restore the
    // selection before any counting.
    QTimer::singleShot(0, this, [step] { Guarded([&] { (*step)(0); }); });
}

// A count of 0 means no face fits the page; a folded family shows its range once all are counted.
void TPolyhedraFm::ShowKitSheets(size_t solid) {
    const auto text = [](int32_t sheets) { return sheets > 0 ? QString::number(sheets) : QStringLiteral("—"); };
    solidItem_[solid]->setText(kKitColumn, text(*kitSheets_[solid]));
    const PlanRow& row = rows_[rowOf_[solid]];
    if (!row.Family) return;
    // Members with 2, 3 and 5 sheets give "2〜5". Whether a face fits is decided once for the
    // round, so without room every member has 0, hi stays 0 and the dash is shown.
    int32_t lo = INT32_MAX, hi = 0;
    for (const size_t m : row.Members) {
        // Members are counted one by one; the family keeps its "…" until the last one is in,
        // rather than showing a range that still moves.
        if (!kitSheets_[m]) return;
        lo = std::min(lo, *kitSheets_[m]);
        hi = std::max(hi, *kitSheets_[m]);
    }
    rowItem_[rowOf_[solid]]->setText(kKitColumn, hi == 0 ? QStringLiteral("—") : Range(lo, hi));
}

void TPolyhedraFm::ShowKitOnSolid() {
    if (!KitViewChk->isChecked()) {
        PolyhedronView->SetKitOverlay(std::nullopt);
        return;
    }
    const Polyhedron* solid = FindSolid(plan_, SelectedKey());
    // Asked without a message: a face too large for the page just takes the overlay away here,
    // while printing and saving report it.
    const std::optional<Kit> kit = SelectedKit();
    if (!solid || !kit) {
        PolyhedronView->SetKitOverlay(std::nullopt);
        return;
    }
    PolyhedronView->SetKitOverlay(OverlayOf(*kit, solid->Faces));
}

bool TPolyhedraFm::KitFaceImage(int32_t dpi, TBitmap& image, KitImage& kitImage) const {
    if (!kitImageSource_) return false;
    const TTriangle t = ComputeTriangle(a_, b_, c_);
    // At the resolution the kit is printed at, as the sheet's own image is for its page.
    const int32_t w = FaceImageWidthFor(t, dpi);
    if (!kitImageSource_(w, image) || image.Width() <= 0) return false;
    // The corners follow the width the bitmap really has, not the width asked for. KitImage keeps
    // a pointer to the bitmap, so the caller's bitmap must live until the last page is drawn.
    kitImage = KitImage{&image, FaceImageCorners(t, image.Width())};
    return true;
}

KitGuidePage TPolyhedraFm::KitGuide(const Kit& kit) const {
    // The guide is drawn for the solid selected now, so the kit passed in has to come from the
    // same selection.
    const Polyhedron* solid = FindSolid(plan_, SelectedKey());
    if (!solid) throw std::runtime_error(kNoSolidText);
    try {
        // Only a font failure is reworded for the user; other exceptions pass through as they are.
        return BuildKitGuidePage(kit, *solid);
    } catch (const FontError& e) {
        throw std::runtime_error(std::string("組み立てガイドに使う日本語フォントを読めません: ") + e.what());
    }
}

void TPolyhedraFm::ShowKitMenu(QWidget* button, const QPoint& at) {
    QMenu menu(this);
    const std::array<const ExportChoice*, 3> choices{&kCutOnlyChoice, &kScoreChoice, &kMarksChoice};
    // Kept in the order of choices, so the position of the chosen action gives its choice.
    std::array<QAction*, 3> actions{};
    for (size_t i = 0; i < choices.size(); ++i) actions[i] = AddChoiceAction(menu, SettingsFile(), *choices[i]);
    QAction* chosen = menu.exec(button->mapToGlobal(at));
    const auto it = std::find(actions.begin(), actions.end(), chosen);
    // exec returns null when the menu is closed without a choice.
    if (!chosen || it == actions.end()) return;
    const ExportChoice& choice = *choices[static_cast<size_t>(it - actions.begin())];
    Guarded([&] {
        // Qt has already toggled the action by the time exec returns, so isChecked() is the new
        // value.
        Choose(SettingsFile(), choice, chosen->isChecked());
        // choices holds the addresses of the constants themselves, so comparing addresses
        // identifies the choice. The other two affect cut files only and need no recount.
        if (&choice != &kMarksChoice) return;
        // The marks take corners of every sheet: the kits are counted again, and the main window's faces.
        if (OnMarksChanged) OnMarksChanged();
        // Passing the current count takes the branch that compares the printer's page, which now
        // differs by the marks.
        SetFacesPerSheet(facesPerSheet_);
    });
}

void TPolyhedraFm::KitPrintBtnClick() {
    // Called just for its exception: SelectedKit goes through PrinterArea, which falls back to the
    // page without marks and would print without them unannounced.
    WithChosenMarks(KitPageOfPrinter(Printer()), SettingsFile());  // throws when the marks do not fit
    QString why;
    const std::optional<Kit> kit = SelectedKit(&why);
    if (!kit) throw std::runtime_error(why.isEmpty() ? kNoSolidText : why.toStdString());
    TPrinter& printer = Printer();
    QPrinter& native = printer.Native();
    // A PDF file is printed with the margins the kit was laid out for, so its page is the kit's area;
    // the printer keeps its own margins for everything else.
    const QPageLayout layout = native.pageLayout();
    const bool toFile = native.outputFormat() == QPrinter::PdfFormat;
    if (toFile) {
        const ExportPage& a = kit->Area;
        native.setPageMargins(QMarginsF(static_cast<qreal>(a.Margins.Left), static_cast<qreal>(a.Margins.Top),
                                        static_cast<qreal>(a.Margins.Right), static_cast<qreal>(a.Margins.Bottom)),
                              QPageLayout::Millimeter);
    }
    const int32_t dpi = printer.PixelsPerInchX();
    TBitmap face;
    KitImage image;
    // The face image is capped at 300 dpi while the sheets are still drawn at the printer's own:
    // at 600 dpi the image is made for 300, at 203 for 203.
    const bool withImage = KitFaceImage(std::min(dpi, 300), face, image);
    const KitGuidePage guide = KitGuide(*kit);
    // With 3 sheets PrintPages is asked for 4 pages: n from 0 to 2 are the sheets, and n = 3 is
    // the guide.
    const auto sheets = static_cast<int32_t>(kit->Sheets.size());
    try {
        // The guide last, as in the kit's PDF.
        printer.PrintPages(sheets + 1, [&](int32_t n, PixelBuffer& raster) {
            if (n == sheets) RenderKitGuideArea(*kit, guide, dpi, raster);
            else RenderKitArea(*kit, static_cast<size_t>(n), dpi, raster, withImage ? &image : nullptr);
        });
    } catch (...) {
        if (toFile) native.setPageLayout(layout);
        throw;
    }
    if (toFile) native.setPageLayout(layout);
}

void TPolyhedraFm::KitSaveBtnClick() {
    WithChosenMarks(KitPageOfPrinter(Printer()), SettingsFile());  // throws when the marks do not fit
    QString why;
    const std::optional<Kit> kit = SelectedKit(&why);
    if (!kit) throw std::runtime_error(why.isEmpty() ? kNoSolidText : why.toStdString());
    const QString suggested = QStringLiteral("vorinth-kit-%1.pdf").arg(QString::fromStdString(SelectedKey()));
    QString file;
    // When set, this replaces the dialog; an empty answer counts as cancelled, as it does for the
    // dialog.
    if (AskKitFile) {
        file = AskKitFile(this, suggested);
    } else {
        QFileDialog dialog(this, QStringLiteral("キットを保存"), QString(),
                           QStringLiteral("PDF (*.pdf);;SVG (*.svg);;PNG (*.png);;DXF (*.dxf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.selectFile(suggested);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().first();
    }
    if (file.isEmpty()) return;
    std::filesystem::path path = QFile::encodeName(file).toStdString();
    std::optional<KitFormat> format = KitFormatOf(path);
    if (!format) {
        // Appended, not substituted: a name with an ending that stands for no format keeps it and
        // gains ".pdf".
        path += ".pdf";
        format = KitFormat::Pdf;
    }
    const int32_t dpi = kDefaultPngDpi;
    TBitmap face;
    KitImage image;
    const bool withImage = KitFaceImage(dpi, face, image);
    // A DXF is for a cutter, and has no guide page.
    std::optional<KitGuidePage> guide;
    // Skipping the guide also spares a DXF the Japanese font, whose absence would otherwise stop
    // the save.
    if (*format != KitFormat::Dxf) guide = KitGuide(*kit);
    try {
        // The cut-only and score choices reach SVG and DXF alone; PDF and PNG keep the default
        // options.
        KitFileOptions options;
        if (*format == KitFormat::Svg || *format == KitFormat::Dxf)
            options.CutFile =
                CutFileOptions{Chosen(SettingsFile(), kCutOnlyChoice), Chosen(SettingsFile(), kScoreChoice)};
        const KitWriteResult written =
            WriteKitFiles(*kit, path, *format, dpi, withImage ? &image : nullptr, options, guide ? &*guide : nullptr);
        const auto names = [](const std::vector<std::filesystem::path>& files) {
            QStringList list;
            for (const auto& f : files)
                list << QFileInfo(QFile::decodeName(QByteArray::fromStdString(f.string()))).fileName();
            return list.join(QStringLiteral(", "));
        };
        std::vector<std::filesystem::path> files = written.Files;
        // A guide in a file of its own is named with the sheets. A PDF has it among its pages,
        // which is why the text below tests for that format as well.
        if (written.Guide) files.push_back(*written.Guide);
        QString text =
            QStringLiteral("%1 を保存しました (%2 枚・%3 片%4)")
                .arg(names(files))
                .arg(kit->Sheets.size())
                .arg(kit->Pieces)
                .arg(written.Guide || *format == KitFormat::Pdf ? QStringLiteral("・組み立てガイド付き") : QString());
        if (!written.Removed.empty())
            text += QStringLiteral("\n古いキットの %1 を削除しました").arg(names(written.Removed));
        if (!written.LeftAlone.empty())
            text += QStringLiteral("\n%1 は Vorinth のものではないため残しました").arg(names(written.LeftAlone));
        // The result takes the place of the solid's details until the next ShowSelected writes
        // them again.
        DetailLbl->setText(text);
    } catch (const FileWriteError& e) {
        // Write failures carry their own Japanese text and are shown here; what is thrown before
        // the try goes on to the caller's Guarded.
        QMessageBox::warning(this, QStringLiteral("Vorinth"), QString::fromStdString(e.JapaneseMessage()));
    }
}

}  // namespace vorinth
