#pragma once
// The planner: what the current triangle builds, how many faces and sheets each solid takes,
// and the chosen solid turning in a 3D view with the face image on every face.
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "polyhedra/polyhedron_view.h"
#include "polyhedra/solids.h"

class QLabel;
class QTreeWidget;

namespace vorinth {

class TPolyhedraFm : public QWidget {
    Q_OBJECT

public:
    explicit TPolyhedraFm(QWidget* parent = nullptr);

    // The main window keeps these current.
    void SetSides(int32_t a, int32_t b, int32_t c);
    void SetFacesPerSheet(int32_t facesPerSheet);
    // A face image made for the current sides (as the generator makes it); a null image or
    // bitmap of no size shows plain faces.
    void SetFaceImage(const QImage& image);
    void SetFaceImage(const TBitmap& bitmap);
    // Or hand over a maker the view calls only when it draws, and say when the pattern grew.
    void SetFaceImageSource(std::function<QImage()> source);
    void PatternChanged();

    const std::vector<Polyhedron>& Plan() const { return plan_; }
    std::string SelectedKey() const;
    void Select(const std::string& key);

private:
    void Replan();
    void FillList();
    void ShowSelected();
    std::array<QPointF, 3> Corners(int32_t imageWidth) const;

    QLabel* TriangleLbl = nullptr;
    QTreeWidget* SolidLst = nullptr;
    QLabel* DetailLbl = nullptr;
    QLabel* NothingLbl = nullptr;
    PolyhedronView* SolidView = nullptr;

    int32_t a_ = 48, b_ = 48, c_ = 48;
    int32_t facesPerSheet_ = 0;
    std::vector<Polyhedron> plan_;
    std::function<QImage()> imageSource_;
};

}  // namespace vorinth
