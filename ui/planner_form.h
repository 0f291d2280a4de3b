#pragma once
// The planner: what the current triangle builds, how many faces and sheets each solid takes,
// and the chosen solid turning in a 3D view with the face image on every face.
#include <QImage>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "export/kit_writer.h"
#include "platform/form.h"
#include "polyhedra/kit.h"
#include "polyhedra/solids.h"

class QCheckBox;
class QLabel;
class QPoint;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorinth {

class PolyhedronView;

class TPolyhedraFm : public TForm {
    Q_OBJECT

public:
    // With a settings file the window keeps its bounds and its "show all" choice in its own section.
    explicit TPolyhedraFm(std::filesystem::path settingsFile = {}, QWidget* parent = nullptr);
    ~TPolyhedraFm() override;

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

    // Shows the window; the first time, beside `beside` when the screen has room there, unless
    // the settings file keeps a place.
    void ShowBeside(const QWidget* beside);
    void SaveSettings();

    // Asked to take the suggested triangle ("この三角形にする").
    std::function<void(int32_t a, int32_t b, int32_t c)> OnUseTriangle;
    // Kits: the flaps the main window sets, and the face image the sheet carries ("Image" checked and
    // a pattern ready), width pixels wide; false when it carries none.
    void SetFlaps(int32_t width, int32_t angleDeg);
    void SetKitImageSource(std::function<bool(int32_t width, TBitmap& image)> source);
    // The kit of the chosen solid for the printer's page; nullopt without a solid or when a face
    // does not fit the page (the message says why).
    std::optional<Kit> SelectedKit(QString* message = nullptr) const;
    // "トンボを付ける" was changed on the kit buttons' menu: the printer's sheet counts change too.
    std::function<void()> OnMarksChanged;
    // The guide page of the selected solid's kit; throws with a Japanese message.
    KitGuidePage KitGuide(const Kit& kit) const;
    // Tests replace the file dialog: the chosen file, or empty when cancelled.
    std::function<QString(QWidget* parent, const QString& suggested)> AskKitFile;

    const std::vector<Polyhedron>& Plan() const { return plan_; }
    // The chosen solid; on a family's folded row, the member it stands for.
    std::string SelectedKey() const;
    // Chooses that solid, opening its family's row when folded.
    void Select(const std::string& key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The current row: a solid's key, or a folded family's key with its representative's.
    struct RowId {
        std::string Key, Family;
    };
    RowId CurrentRow() const;
    void Restore(const RowId& id);
    void Replan();
    void ShowKitMenu(QWidget* button, const QPoint& at);
    void FillList();
    void ShowKitSheets(size_t solid);
    void ShowSelected();
    std::array<QPointF, 3> Corners(int32_t imageWidth) const;
    void KitPrintBtnClick();
    void KitSaveBtnClick();
    void ShowKitOnSolid();
    void CountKitSheets();
    ExportPage PrinterArea() const;
    bool KitFaceImage(int32_t dpi, TBitmap& image, KitImage& kitImage) const;

    QLabel* TriangleLbl = nullptr;
    QCheckBox* AllChk = nullptr;
    QTreeWidget* SolidLst = nullptr;
    QLabel* DetailLbl = nullptr;
    QLabel* NothingLbl = nullptr;
    QPushButton* NearestBtn = nullptr;
    vorinth::PolyhedronView* PolyhedronView = nullptr;  // the type qualified: the member takes its name
    QPushButton* KitPrintBtn = nullptr;
    QPushButton* KitSaveBtn = nullptr;
    QCheckBox* KitViewChk = nullptr;

    int32_t a_ = 48, b_ = 48, c_ = 48;
    int32_t facesPerSheet_ = 0;
    std::vector<Polyhedron> plan_;
    std::vector<PlanRow> rows_;                      // the plan as the list shows it, families folded
    std::vector<QTreeWidgetItem*> rowItem_;          // parallel to rows_
    std::vector<size_t> rowOf_;                      // parallel to plan_: its row
    std::vector<QTreeWidgetItem*> solidItem_;        // parallel to plan_: its own item (a member's under its family)
    std::vector<std::optional<int32_t>> kitSheets_;  // parallel to plan_, as counted
    std::optional<NearestTriangle> nearest_;
    std::function<QImage()> imageSource_;
    bool placed_ = false;  // shown once, with its place settled
    bool hasStoredPlace_ = false;
    int32_t flapWidth_ = 5, flapAngle_ = 60;
    std::function<bool(int32_t, TBitmap&)> kitImageSource_;
    int kitCountRound_ = 0;  // a newer list cancels the counting of an older one
    ExportPage kitArea_;     // the page the kit column was counted for
};

}  // namespace vorinth
