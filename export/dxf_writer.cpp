/*
 * Turns a sheet, or a drawing already split into layers, into the text of a DXF document and
 * returns it as a string. The sheet overload gathers cut, folds and marks into a DxfDrawing and
 * hands it to the drawing overload, which has dxflib write header, tables, blocks and entities in
 * that order, then the objects unless the version is R12. The output goes to a file in memory,
 * read back only once the writer is closed. Handles tie the sections together, so the seed is
 * counted before anything is written and the objects use fixed numbers.
 */
#include "export/dxf_writer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <charconv>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace vorinth {

namespace {

// dxflib writes to a named file only; an anonymous file in memory takes its output, so that the
// document reaches the disk through the one writer, whole or not at all.
class MemoryFile {
public:
    // A throw here leaves the object unconstructed, so the destructor does not run and close()
    // never sees a negative descriptor.
    MemoryFile() : fd_(::memfd_create("vorinth-dxf", MFD_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("DXF: no room in memory for the document");
    }
    ~MemoryFile() { ::close(fd_); }
    // The object owns its descriptor; a copy would close the same number a second time.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Opening this path gives dxflib a stream of its own on the same memory. It works only while
    // fd_ is open, so the MemoryFile must be declared before the writers that use its name.
    std::string Name() const { return "/proc/self/fd/" + std::to_string(fd_); }
    std::string Contents() const {
        std::string out;
        char buf[65536];
        for (off_t at = 0;;) {
            // Reading at an explicit offset starts from the first byte whatever the descriptor's
            // own position is. A short read just advances by what came, and zero bytes mark the
            // end.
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

// dxflib writes reals with sixteen fixed decimals through printf; the shortest digits that read back
// as the same double say the same, and never in the user's locale.
class PreciseWriter : public DL_WriterA {
public:
    using DL_WriterA::DL_WriterA;
    // dxfReal is virtual, so the reals that dxflib's own write functions pass through it take this
    // form too, not just those written directly below.
    void dxfReal(int gc, double value) const override {
        char buf[64];
        // Negative zero compares equal to 0 and is replaced, so a flipped coordinate cannot come
        // out as "-0".
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value == 0 ? 0.0 : value, std::chars_format::fixed);
        std::string s(buf, ec == std::errc() ? end : buf);
        // The shortest form of a whole number has no point: 297 comes out as "297" and is written
        // as "297.0", which still reads as a real.
        if (s.find('.') == std::string::npos) s += ".0";
        dxfString(gc, s);
    }
};

constexpr int kWhite = 7;

// The objects an R2000 drawing needs, as dxflib writes them, but each with its owner: the root
// dictionary owns the dictionaries, they own their entries. The layouts keep the handles the block
// records name.
void WriteObjects(const DL_WriterA& dw) {
    const auto start = [&](const char* type, unsigned long handle, unsigned long owner) {
        dw.dxfString(0, type);
        dw.dxfHex(5, static_cast<int>(handle));
        dw.dxfHex(330, static_cast<int>(owner));
    };
    // Each entry is a name followed by the handle of the object it stands for. Handles may point
    // forward, as the root does to dictionaries written after it.
    const auto dictionary = [&](unsigned long handle, unsigned long owner,
                                std::initializer_list<std::pair<const char*, unsigned long>> entries) {
        start("DICTIONARY", handle, owner);
        dw.dxfString(100, "AcDbDictionary");
        dw.dxfInt(281, 1);
        for (const auto& [name, entry] : entries) {
            dw.dxfString(3, name);
            dw.dxfHex(350, static_cast<int>(entry));
        }
    };
    dw.sectionObjects();
    constexpr unsigned long kRoot = 0xC, kGroups = 0xD, kPlotStyles = 0xE, kNormal = 0xF, kMlineStyles = 0x17,
                            kStandard = 0x18, kPlotSettings = 0x19, kLayouts = 0x1A;
    dictionary(kRoot, 0,
               {{"ACAD_GROUP", kGroups},
                {"ACAD_LAYOUT", kLayouts},
                {"ACAD_MLINESTYLE", kMlineStyles},
                {"ACAD_PLOTSETTINGS", kPlotSettings},
                {"ACAD_PLOTSTYLENAME", kPlotStyles}});
    dictionary(kGroups, kRoot, {});
    // Written out by hand because this dictionary also names a default after its entries; entry
    // and default are the same placeholder, kNormal.
    start("ACDBDICTIONARYWDFLT", kPlotStyles, kRoot);
    dw.dxfString(100, "AcDbDictionary");
    dw.dxfInt(281, 1);
    dw.dxfString(3, "Normal");
    dw.dxfHex(350, kNormal);
    dw.dxfString(100, "AcDbDictionaryWithDefault");
    dw.dxfHex(340, kNormal);
    start("ACDBPLACEHOLDER", kNormal, kPlotStyles);
    dictionary(kMlineStyles, kRoot, {{"Standard", kStandard}});
    start("MLINESTYLE", kStandard, kMlineStyles);
    dw.dxfString(100, "AcDbMlineStyle");
    dw.dxfString(2, "Standard");
    dw.dxfInt(70, 0);
    dw.dxfString(3, "");
    dw.dxfInt(62, 256);
    dw.dxfReal(51, 90.0);
    dw.dxfReal(52, 90.0);
    dw.dxfInt(71, 2);
    dw.dxfReal(49, 0.5);
    dw.dxfInt(62, 256);
    dw.dxfString(6, "BYLAYER");
    dw.dxfReal(49, -0.5);
    dw.dxfInt(62, 256);
    dw.dxfString(6, "BYLAYER");
    dictionary(kPlotSettings, kRoot, {});
    // (name, layout handle, its block record, tab order): dxflib's block records point at these.
    const struct {
        const char* name;
        unsigned long handle, block;
        int order;
    } layouts[] = {{"Model", 0x22, 0x1F, 0}, {"Layout1", 0x1E, 0x1B, 1}, {"Layout2", 0x26, 0x23, 2}};
    // These handles repeat those in the table above; both places must change together, or the
    // dictionary points at layouts that do not exist.
    dictionary(kLayouts, kRoot, {{"Layout1", 0x1E}, {"Layout2", 0x26}, {"Model", 0x22}});
    for (const auto& l : layouts) {
        start("LAYOUT", l.handle, kLayouts);
        dw.dxfString(100, "AcDbPlotSettings");
        dw.dxfString(1, "");
        dw.dxfString(2, "none_device");
        dw.dxfString(4, "");
        dw.dxfString(6, "");
        for (const int gc : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 140, 141}) dw.dxfReal(gc, 0.0);
        dw.dxfReal(142, 1.0);
        dw.dxfReal(143, 1.0);
        dw.dxfInt(70, l.order == 0 ? 1712 : 688);
        dw.dxfInt(72, 0);
        dw.dxfInt(73, 0);
        dw.dxfInt(74, l.order == 0 ? 0 : 5);
        dw.dxfString(7, "");
        dw.dxfInt(75, l.order == 0 ? 0 : 16);
        dw.dxfReal(147, 1.0);
        dw.dxfReal(148, 0.0);
        dw.dxfReal(149, 0.0);
        // The subclass marker matters: codes 1 and 70 were already used under AcDbPlotSettings and
        // mean something else from here on.
        dw.dxfString(100, "AcDbLayout");
        dw.dxfString(1, l.name);
        dw.dxfInt(70, 1);
        dw.dxfInt(71, l.order);
        for (const int gc : {10, 20}) dw.dxfReal(gc, 0.0);
        dw.dxfReal(11, 12.0);
        dw.dxfReal(21, 9.0);
        for (const int gc : {12, 22, 32, 14, 24, 34, 15, 25, 35, 146, 13, 23, 33}) dw.dxfReal(gc, 0.0);
        dw.dxfReal(16, 1.0);
        dw.dxfReal(26, 0.0);
        dw.dxfReal(36, 0.0);
        dw.dxfReal(17, 0.0);
        dw.dxfReal(27, 1.0);
        dw.dxfReal(37, 0.0);
        dw.dxfInt(76, 0);
        // The second 330 of this object: the one from start() names the owning dictionary, this
        // one the block record the layout shows.
        dw.dxfHex(330, static_cast<int>(l.block));
    }
    dw.sectionEnd();
}

}  // namespace

std::string WriteDxf(const DxfDrawing& drawing, DxfVersion version) {
    const bool r12 = version == DxfVersion::R12;
    const DL_Codes::version code = r12 ? DL_Codes::AC1009 : DL_Codes::AC1015;
    // DXF's y runs up: the paper's bottom-left corner is the origin.
    const auto x = [](MmPoint p) { return p.x; };
    // On paper 297 mm high, a point 10 mm from the top gets y = 287.
    const auto y = [&drawing](MmPoint p) { return drawing.PaperHeight - p.y; };

    MemoryFile file;
    DL_Dxf dxf;
    // out() opens its own writer and sets the document's version; the precise one takes its place.
    delete dxf.out(file.Name().c_str(), code);
    // The writer from out() is deleted first, so its stream is closed before this one opens the
    // same file and starts it afresh.
    const auto dw = std::make_unique<PreciseWriter>(file.Name().c_str(), code);
    if (dw->openFailed()) throw std::runtime_error("DXF: the document cannot be started");

    // Every entity, vertex and end of sequence takes a handle; the seed must lie beyond them all.
    unsigned long handles = 0x100;
    // An upper bound from the unfiltered points. A closed square of 4 points takes 4 handles as
    // lines, or 6 as a polyline: itself, 4 vertices and the end. Open paths drawn as lines need
    // one fewer than is counted.
    for (const DxfLayer& layer : drawing.Layers)
        for (const CutPath& p : layer.Paths) handles += layer.Lines ? p.Points.size() : p.Points.size() + 2;
    dw->sectionHeader();
    dw->dxfString(9, "$ACADVER");
    dw->dxfString(1, r12 ? "AC1009" : "AC1015");
    dw->dxfString(9, "$HANDSEED");
    dw->dxfHex(5, static_cast<int>(handles));
    if (!r12) {
        dw->dxfString(9, "$INSUNITS");
        dw->dxfInt(70, 4);  // millimetres
    }
    dw->dxfString(9, "$MEASUREMENT");
    dw->dxfInt(70, 1);  // metric
    dw->dxfString(9, "$EXTMIN");
    dw->dxfReal(10, 0.0);
    dw->dxfReal(20, 0.0);
    dw->dxfString(9, "$EXTMAX");
    dw->dxfReal(10, drawing.PaperWidth);
    dw->dxfReal(20, drawing.PaperHeight);
    dw->sectionEnd();

    dw->sectionTables();
    dxf.writeVPort(*dw);
    dw->tableLinetypes(4);
    dxf.writeLinetype(*dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
    dxf.writeLinetype(*dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    // A stroke of 1.5 and a gap of 1.0, the negative length; the linetype below states 2 elements
    // and their total, 2.5, so all three must agree.
    double dash[] = {1.5, -1.0};
    dxf.writeLinetype(*dw, DL_LinetypeData("DASHED", "Dashed __ __ __", 0, 2, 2.5, dash));
    dw->tableEnd();
    // One more than the drawing's layers, for layer "0" written first.
    dw->tableLayers(static_cast<int>(drawing.Layers.size()) + 1);
    dxf.writeLayer(*dw, DL_LayerData("0", 0), DL_Attributes("", kWhite, 100, "CONTINUOUS", 1.0));
    for (const DxfLayer& layer : drawing.Layers)
        dxf.writeLayer(*dw, DL_LayerData(layer.Name, 0),
                       DL_Attributes("", layer.Color, 100, layer.Dashed ? "DASHED" : "CONTINUOUS", 1.0));
    dw->tableEnd();
    // Named so, dxflib keeps its handle for the dimension style that refers to it.
    dw->tableStyle(1);
    dxf.writeStyle(*dw, DL_StyleData("Standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw->tableEnd();
    dxf.writeView(*dw);
    dxf.writeUcs(*dw);
    dw->tableAppid(1);
    dxf.writeAppid(*dw, "ACAD");
    dw->tableEnd();
    dxf.writeDimStyle(*dw, 1, 1, 1, 1, 1);
    // writeBlockRecord opens its table but leaves it open, so the end that follows needs the same
    // condition.
    if (!r12) dxf.writeBlockRecord(*dw);
    if (!r12) dw->tableEnd();
    dw->sectionEnd();

    dw->sectionBlocks();
    dxf.writeBlock(*dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Model_Space");
    dxf.writeBlock(*dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(*dw, "*Paper_Space");
    // The second paper space belongs to Layout2, which WriteObjects writes only when the version
    // is not R12.
    if (!r12) {
        dxf.writeBlock(*dw, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(*dw, "*Paper_Space0");
    }
    dw->sectionEnd();

    dw->sectionEntities();
    for (const DxfLayer& layer : drawing.Layers) {
        // Colour 256 and BYLAYER leave the look to the layer table, so recolouring a layer changes
        // all its entities.
        const DL_Attributes on(layer.Name, 256, -1, "BYLAYER", 1.0);
        for (const CutPath& path : layer.Paths) {
            const std::vector<MmPoint> points = WithoutRepeats(path.Points, path.Closed);
            // Once repeats are gone a path may be down to a single point, which has no length to
            // draw.
            if (points.size() < 2) continue;
            if (layer.Lines) {
                // A closed path gets one more line, back to its start: 4 points give 4 lines
                // closed, the last from point 3 to point 0, and 3 lines open.
                for (size_t i = 0; i + 1 < points.size() + (path.Closed ? 1 : 0); ++i) {
                    const MmPoint a = points[i], b = points[(i + 1) % points.size()];
                    dxf.writeLine(*dw, DL_LineData(x(a), y(a), 0.0, x(b), y(b), 0.0), on);
                }
                continue;
            }
            // The vertex count goes out ahead of the vertices, so it must be that of the filtered
            // points. Closing is a flag; the first point is not repeated.
            dxf.writePolyline(*dw, DL_PolylineData(static_cast<int>(points.size()), 0, 0, path.Closed ? 1 : 0), on);
            for (const MmPoint& p : points) dxf.writeVertex(*dw, DL_VertexData(x(p), y(p), 0.0, 0.0));
            dxf.writePolylineEnd(*dw);
        }
    }
    dw->sectionEnd();
    if (!r12) WriteObjects(*dw);
    dw->dxfEOF();
    // Closing flushes the stream's buffer; Contents() reads through another descriptor and would
    // otherwise miss the tail of the document.
    dw->close();
    return file.Contents();
}

// The two options are independent: by default only FOLD, with Score both layers holding the same
// folds, with CutOnly and Score just SCORE, and with CutOnly alone no layer.
std::vector<DxfLayer> FoldLayers(const std::vector<CutPath>& folds, const CutFileOptions& options) {
    std::vector<DxfLayer> layers;
    if (!options.CutOnly) layers.push_back({"FOLD", 5, true, true, folds});  // blue, dashed
    if (options.Score) layers.push_back({"SCORE", 3, false, true, folds});   // green
    return layers;
}

DxfLayer DxfMarksLayer(const ExportPage& page) { return {"MARKS", 7, false, false, MarkPaths(page)}; }

std::string WriteDxf(const SheetGeometry& sheet, CutMode cut, DxfVersion version, const CutFileOptions& options) {
    DxfDrawing drawing;
    drawing.PaperWidth = static_cast<double>(sheet.Page.Paper.WidthMm);
    drawing.PaperHeight = static_cast<double>(sheet.Page.Paper.HeightMm);
    drawing.Layers.push_back({"CUT", 1, false, false, CutPathsOf(sheet, cut)});  // red
    std::vector<CutPath> folds;
    for (const ExportFace& f : sheet.Faces)
        for (const FoldLine& l : f.Folds) folds.push_back({{l.From, l.To}, false});
    for (DxfLayer& layer : FoldLayers(folds, options)) drawing.Layers.push_back(std::move(layer));
    if (sheet.Page.Marks) drawing.Layers.push_back(DxfMarksLayer(sheet.Page));
    return WriteDxf(drawing, version);
}

}  // namespace vorinth
