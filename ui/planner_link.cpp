#include "ui/planner_link.h"

#include <QCheckBox>

#include "platform/controls.h"
#include "ui/image_mk_form.h"
#include "ui/main_form.h"
#include "ui/planner_form.h"

namespace vorinth {

void LinkPlanner(TMainFm& mainFm, TImageMkFm& generator, TPolyhedraFm& planner) {
    planner.setAttribute(Qt::WA_QuitOnClose, false);
    auto followSheet = [&mainFm, &planner] {
        const SheetSettings s = mainFm.Settings();
        planner.SetSides(s.SideA, s.SideB, s.SideC);
        planner.SetFacesPerSheet(mainFm.PrinterFaceCount());
        planner.SetFlaps(s.FlapWidth, s.FlapAngleDeg);
    };
    mainFm.OnSheetChanged = [&planner, followSheet] {
        if (planner.isVisible()) followSheet();
    };
    mainFm.OnOpenPlanner = [&mainFm, &planner, followSheet] {
        followSheet();
        planner.ShowBeside(&mainFm);
    };
    planner.OnMarksChanged = [&mainFm] { mainFm.UpdateStatus(); };
    planner.OnUseTriangle = [&mainFm](int32_t a, int32_t b, int32_t c) { mainFm.SetSides(a, b, c); };
    // The view asks for the image only when it draws, at most about 30 times a second.
    planner.SetFaceImageSource([&generator]() -> QImage {
        if (!generator.PatternReady()) return QImage();
        TBitmap face;
        generator.MakeFaceImage(face, 300);
        return ImageOf(face.Pixels()).copy();
    });
    // A kit carries the face image when the sheet does: "Image" checked and a pattern ready.
    planner.SetKitImageSource([&mainFm, &generator](int32_t width, TBitmap& face) {
        if (!Ctl<QCheckBox>(&mainFm, "ImageCbx")->isChecked() || !generator.PatternReady()) return false;
        generator.MakeFaceImage(face, width);
        return true;
    });
    generator.OnPatternGrown = [&planner] {
        if (planner.isVisible()) planner.PatternChanged();
    };
}

}  // namespace vorinth
