/*
 * Lists the solids that copies of one triangle close into and shows the selected one in a view
 * with its measurements. New sides make a new plan; a new number of faces per sheet only refills
 * the list. Rows carry a solid's key rather than a pointer, and the key is looked up in plan_
 * whenever the selection is shown. Each refill therefore goes in the same order: remember the key,
 * fill, select again.
 */
#include "polyhedra/planner_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/application.h"
#include "platform/controls.h"
#include "sheet/triangle.h"

namespace vorinth {
namespace {

// Two decimals, so 12.3456 gives "12.35". Narrowed to double because QString::number takes no long
// double.
QString Mm(Extended v) { return QString::number(static_cast<double>(v), 'f', 2); }

}  // namespace

// The widgets are children of the window, which deletes them. Replan comes last because it writes
// to the labels, the list and the view.
TPolyhedraFm::TPolyhedraFm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("PolyhedraFm"));
    setWindowTitle(QStringLiteral("立体を組む"));
    setFont(UiFont(13));
    resize(820, 520);

    TriangleLbl = new QLabel(this);
    TriangleLbl->setObjectName(QStringLiteral("TriangleLbl"));
    SolidLst = new QTreeWidget(this);
    SolidLst->setObjectName(QStringLiteral("SolidLst"));
    SolidLst->setRootIsDecorated(false);
    SolidLst->setColumnCount(4);
    SolidLst->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("面"), QStringLiteral("枚数"), QStringLiteral("誤差")});
    SolidLst->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < 4; ++i) SolidLst->header()->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    SolidLst->setMinimumWidth(300);
    DetailLbl = new QLabel(this);
    DetailLbl->setObjectName(QStringLiteral("DetailLbl"));
    DetailLbl->setWordWrap(true);
    NothingLbl = new QLabel(this);
    NothingLbl->setObjectName(QStringLiteral("NothingLbl"));
    NothingLbl->setWordWrap(true);
    NothingLbl->hide();
    SolidView = new PolyhedronView(this);

    auto* left = new QVBoxLayout;
    left->addWidget(TriangleLbl);
    left->addWidget(SolidLst, 1);
    left->addWidget(NothingLbl);
    left->addWidget(DetailLbl);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(SolidView, 1);

    connect(SolidLst, &QTreeWidget::currentItemChanged, this, [this] { Guarded([&] { ShowSelected(); }); });
    Replan();
}

// An image from a source can be asked for again with the new sides; a fixed one cannot, so it is
// dropped.
void TPolyhedraFm::SetSides(int32_t a, int32_t b, int32_t c) {
    if (a == a_ && b == b_ && c == c_) return;
    a_ = a;
    b_ = b;
    c_ = c;
    Replan();
    // An image made for the old sides would sit skewed on the new faces.
    if (imageSource_) PatternChanged();
    else SolidView->SetTexture(QImage(), {});
}

// The solids stay the same here, only the caption and sheet counts change, so nothing is planned
// again. The key is read before FillList because clearing the list loses the current row.
void TPolyhedraFm::SetFacesPerSheet(int32_t facesPerSheet) {
    if (facesPerSheet == facesPerSheet_) return;
    facesPerSheet_ = facesPerSheet;
    const std::string key = SelectedKey();
    FillList();
    Select(key);
}

// Corner positions in an image of this width, worked out from the present sides, so they go out of
// date when the sides change.
std::array<QPointF, 3> TPolyhedraFm::Corners(int32_t imageWidth) const {
    const auto k = FaceImageCorners(ComputeTriangle(a_, b_, c_), imageWidth);
    return {QPointF(k[0].x, k[0].y), QPointF(k[1].x, k[1].y), QPointF(k[2].x, k[2].y)};
}

void TPolyhedraFm::SetFaceImage(const QImage& image) {
    // Forgetting the source first makes a later change of sides drop this image instead of asking
    // the old source.
    imageSource_ = nullptr;
    SolidView->SetTexture(image, image.isNull() ? std::array<QPointF, 3>{} : Corners(image.width()));
}

void TPolyhedraFm::SetFaceImage(const TBitmap& bitmap) {
    // copy() gives the image its own pixels, so it does not depend on the bitmap's lifetime. An
    // empty bitmap clears the texture.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) SetFaceImage(QImage());
    else SetFaceImage(ImageOf(bitmap.Pixels()).copy());
}

void TPolyhedraFm::SetFaceImageSource(std::function<QImage()> source) {
    imageSource_ = std::move(source);
    if (!imageSource_) {
        SolidView->SetTexture(QImage(), {});
        return;
    }
    // Source and sides are read when the view asks, not now, so the corners match the sides of
    // that moment. The source is tested again because it may have been cleared since.
    SolidView->SetTextureSource([this] {
        const QImage image = imageSource_ ? imageSource_() : QImage();
        return FaceTexture{image, image.isNull() ? std::array<QPointF, 3>{} : Corners(image.width())};
    });
}

void TPolyhedraFm::PatternChanged() { SolidView->TextureChanged(); }

void TPolyhedraFm::Replan() {
    const std::string key = SelectedKey();
    // Emptied before planning, so that if PlanPolyhedra throws, the list and the view end up empty
    // too, beside the message.
    plan_.clear();
    QString nothing;
    try {
        plan_ = PlanPolyhedra(a_, b_, c_);
        if (plan_.empty()) {
            nothing = QStringLiteral("閉じた立体はできません。");
            if (const auto t = NearestClosingTriangle(a_, b_, c_))
                nothing += QStringLiteral("\n近い三角形: %1, %2, %3 mm").arg(t->A).arg(t->B).arg(t->C);
        }
    } catch (const std::invalid_argument&) {
        nothing = QStringLiteral("三角形になりません。");
    }
    NothingLbl->setText(nothing);
    NothingLbl->setVisible(!nothing.isEmpty());
    FillList();
    Select(key);
}

void TPolyhedraFm::FillList() {
    QString caption = QStringLiteral("三角形 %1, %2, %3 mm").arg(a_).arg(b_).arg(c_);
    if (facesPerSheet_ > 0) caption += QStringLiteral("・1枚 %1面").arg(facesPerSheet_);
    TriangleLbl->setText(caption);
    // Clearing and adding rows can change the current item; unblocked, that would run ShowSelected
    // on a half-filled list.
    const QSignalBlocker quiet(SolidLst);
    SolidLst->clear();
    for (const Polyhedron& p : plan_) {
        const auto sheets = SheetsNeeded(p.Faces, facesPerSheet_);
        auto* item = new QTreeWidgetItem(SolidLst);
        item->setText(0, QString::fromStdString(p.Name));
        item->setText(1, QString::number(p.Faces));
        // A dash stands where SheetsNeeded gives no count.
        item->setText(2, sheets ? QString::number(*sheets) : QStringLiteral("—"));
        item->setText(3, p.FitError ? Mm(*p.FitError) + QStringLiteral(" mm") : QString());
        // The key ties the row back to its entry in plan_; SelectedKey and Select read it from
        // this column and role.
        item->setData(0, Qt::UserRole, QString::fromStdString(p.Key));
        for (int i = 1; i < 4; ++i) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
}

std::string TPolyhedraFm::SelectedKey() const {
    const QTreeWidgetItem* item = SolidLst->currentItem();
    return item ? item->data(0, Qt::UserRole).toString().toStdString() : std::string();
}

// Falls back to the first row when the key is no longer listed, and to no selection when the list
// is empty.
void TPolyhedraFm::Select(const std::string& key) {
    QTreeWidgetItem* pick = SolidLst->topLevelItemCount() ? SolidLst->topLevelItem(0) : nullptr;
    for (int i = 0; i < SolidLst->topLevelItemCount(); ++i)
        if (SolidLst->topLevelItem(i)->data(0, Qt::UserRole).toString().toStdString() == key)
            pick = SolidLst->topLevelItem(i);
    {
        // Blocked so that the details are shown once, by the call below, which also runs when the
        // current row did not change.
        const QSignalBlocker quiet(SolidLst);
        SolidLst->setCurrentItem(pick);
    }
    ShowSelected();
}

void TPolyhedraFm::ShowSelected() {
    const std::string key = SelectedKey();
    const Polyhedron* shown = nullptr;
    for (const Polyhedron& p : plan_)
        if (p.Key == key) shown = &p;
    // With no match the view is given null and the details are cleared, so neither keeps showing
    // an earlier solid.
    SolidView->SetSolid(shown);
    if (!shown) {
        DetailLbl->clear();
        return;
    }
    QStringList angles;
    for (Extended d : shown->DihedralDeg) angles << Mm(d) + QStringLiteral("°");
    DetailLbl->setText(QStringLiteral("辺 %1・頂点 %2\n二面角 %3\n高さ %4 mm・外接球の半径 %5 mm")
                           .arg(shown->Edges)
                           .arg(shown->Vertices)
                           .arg(angles.join(QStringLiteral(" ")))
                           .arg(Mm(shown->Height))
                           .arg(Mm(shown->Circumradius)));
}

}  // namespace vorinth
