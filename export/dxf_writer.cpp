#include "export/dxf_writer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <memory>
#include <stdexcept>

namespace vorinth {

namespace {

// dxflib writes to a named file only; an anonymous file in memory takes its output, so that the
// document reaches the disk through the one writer, whole or not at all.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("vorinth-dxf", MFD_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("DXF: no room in memory for the document");
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }
    std::string Contents() const {
        std::string out;
        char buf[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
            if (n < 0) throw std::runtime_error("DXF: the document cannot be read back");
            if (n == 0) return out;
            out.append(buf, static_cast<size_t>(n));
            at += n;
        }
    }

private:
    int fd_;
};

constexpr int kRed = 1, kBlue = 5, kWhite = 7;

}  // namespace

std::string WriteDxf(const SheetGeometry& sheet, CutMode cut) {
    const double height = static_cast<double>(sheet.Page.Paper.HeightMm);
    // DXF's y runs up: the paper's bottom-left corner is the origin.
    const auto x = [](TSglPoint p) { return static_cast<double>(p.x); };
    const auto y = [height](TSglPoint p) { return height - static_cast<double>(p.y); };

    MemoryFile file;
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(file.Name().c_str(), DL_Codes::AC1015));
    if (!dw || dw->openFailed()) throw std::runtime_error("DXF: the document cannot be started");
    dxf.writeHeader(*dw);
    dw->dxfString(9, "$INSUNITS");
    dw->dxfInt(70, 4);  // millimetres
    dw->dxfString(9, "$MEASUREMENT");
    dw->dxfInt(70, 1);  // metric
    dw->dxfString(9, "$EXTMIN");
    dw->dxfReal(10, 0.0);
    dw->dxfReal(20, 0.0);
    dw->dxfString(9, "$EXTMAX");
    dw->dxfReal(10, static_cast<double>(sheet.Page.Paper.WidthMm));
    dw->dxfReal(20, height);
    dw->sectionEnd();

    dw->sectionTables();
    dxf.writeVPort(*dw);
    dw->tableLinetypes(4);
    dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    double dash[] = {1.5, -1.0};
    dxf.writeLinetype(*dw, DL_LinetypeData("DASHED", "Dashed __ __ __", 0, 2, 2.5, dash));
    dw->tableEnd();
    dw->tableLayers(3);
    dxf.writeLayer(*dw, DL_LayerData("0", 0), DL_Attributes("", kWhite, 100, "CONTINUOUS", 1.0));
    dxf.writeLayer(*dw, DL_LayerData("CUT", 0), DL_Attributes("", kRed, 100, "CONTINUOUS", 1.0));
    dxf.writeLayer(*dw, DL_LayerData("FOLD", 0), DL_Attributes("", kBlue, 100, "DASHED", 1.0));
    dw->tableEnd();
    dw->tableStyle(1);
    dxf.writeStyle(*dw, DL_StyleData("standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw->tableEnd();
    dxf.writeView(*dw);
    dxf.writeUcs(*dw);
    dw->tableAppid(1);
    dxf.writeAppid(*dw, "ACAD");
    dw->tableEnd();
    dxf.writeDimStyle(*dw, 1, 1, 1, 1, 1);
    dxf.writeBlockRecord(*dw);
    dw->tableEnd();
    dw->sectionEnd();

    dw->sectionBlocks();
    dxf.writeBlock(*dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Model_Space");
    dxf.writeBlock(*dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Paper_Space");
    dxf.writeBlock(*dw, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Paper_Space0");
    dw->sectionEnd();

    dw->sectionEntities();
    const DL_Attributes onCut("CUT", 256, -1, "BYLAYER", 1.0);
    for (const CutPath& path : CutPathsOf(sheet, cut)) {
        dxf.writePolyline(*dw, DL_PolylineData(static_cast<int>(path.Points.size()), 0, 0, path.Closed ? 1 : 0), onCut);
        for (const TSglPoint& p : path.Points) dxf.writeVertex(*dw, DL_VertexData(x(p), y(p), 0.0, 0.0));
        dxf.writePolylineEnd(*dw);
    }
    const DL_Attributes onFold("FOLD", 256, -1, "BYLAYER", 1.0);
    for (const ExportFace& f : sheet.Faces)
        for (const FoldLine& l : f.Folds)
            dxf.writeLine(*dw, DL_LineData(x(l.From), y(l.From), 0.0, x(l.To), y(l.To), 0.0), onFold);
    dw->sectionEnd();
    dxf.writeObjects(*dw);
    dxf.writeObjectsEnd(*dw);
    dw->dxfEOF();
    dw->close();
    return file.Contents();
}

}  // namespace vorinth
