/*
 * Converts between a window's client area and its outer bounds, loads and saves those bounds, and
 * lays out a docked panel. The conversions share expectedFrame_, which stands in whenever no real
 * frame can be read. SetDesignedBounds comes before ReadBounds, because the bounds it sets are the
 * defaults for missing keys, and RememberLoaded comes before CommitSettings, which compares
 * against its baseline.
 */
#include "platform/form.h"

#include <QWindow>
#include <algorithm>

#include "platform/controls.h"
#include "platform/window_bounds.h"
#include "settings/ini_file.h"
#include "settings/stored_settings.h"

namespace vorinth {

TForm::TForm(std::filesystem::path settingsFile, std::string section, QWidget* parent)
    : QWidget(parent), settingsFile_(std::move(settingsFile)), section_(std::move(section)) {}

void TForm::SetDesignedBounds(int left, int top, int clientWidth, int clientHeight) {
    expectedFrame_ = ExpectedFrame(this);
    const IntRect client = ClientFromOuter({left, top, 0, 0}, expectedFrame_);
    setGeometry(client.X, client.Y, clientWidth, clientHeight);
    // Gives WriteBounds a place to keep even when no settings are ever read.
    readBounds_ = Bounds();
}

std::optional<FrameExtents> TForm::ShownFrame() const {
    const QWindow* handle = windowHandle();
    if (!isVisible() || !handle) return std::nullopt;
    const QMargins m = handle->frameMargins();
    if (!m.isNull()) return FrameExtents{m.left(), m.right(), m.top(), m.bottom()};
    // Framed on the server before Qt has heard of it: a window closed early on a busy machine would
    // otherwise be stored without its frame.
    return FrameOnServer(this);
}

IntRect TForm::Bounds() const {
    // Until the window manager has framed the window, its frame is the one expected.
    const QRect g = geometry();
    return OuterFromClient({g.x(), g.y(), g.width(), g.height()}, ShownFrame().value_or(expectedFrame_));
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // A frame really on the window beats the expected one, and Bounds goes on using it after the
    // window is hidden.
    if (const std::optional<FrameExtents> shown = ShownFrame()) expectedFrame_ = *shown;
    PlaceWindow(this, {left, top, width, height}, expectedFrame_);
}

IntRect TForm::ReadBounds(const TIniFile& ini) {
    readBounds_ = ReadWindowBounds(ini, section_, Bounds());
    return readBounds_;
}

void TForm::WriteBounds(TIniUpdate& ini) const {
    IntRect b = Bounds();
    if (!ProgramPlacesItsWindows()) b.X = readBounds_.X, b.Y = readBounds_.Y;
    WriteWindowBounds(ini, section_, b);
}

void TForm::RememberLoaded(const TIniFile& ini, const std::function<void(TIniUpdate&)>& writeKeys) {
    TIniUpdate asLoaded(settingsFile_);  // never committed
    writeKeys(asLoaded);
    baseline_ = TakeIniBaseline(ini, asLoaded.Pending());
}

void TForm::CommitSettings(TIniUpdate& ini) { ini.CommitKeepingOthers(baseline_); }

int TForm::DockRight(const QRect& area, int panelWidth, int splitterW, int minFill, QWidget* fill, TSplitter* splitter,
                     QWidget* panel) {
    // With a width of 1000, a splitter of 6 and minFill 200, a wish for 900 becomes 794. The inner
    // max keeps the upper limit from falling below 0, which std::clamp does not allow.
    const int panelW = std::clamp(panelWidth, 0, std::max(0, area.width() - splitterW - minFill));
    // QRect::right() is the last column inside, hence the 1.
    const int panelX = area.right() + 1 - panelW;
    panel->setGeometry(panelX, area.y(), panelW, area.height());
    panel->setVisible(panelW > 0);
    splitter->setGeometry(std::max(area.x(), panelX - splitterW), area.y(), splitterW, area.height());
    fill->setGeometry(area.x(), area.y(), std::max(0, panelX - splitterW - area.x()), area.height());
    return panelW;
}

}  // namespace vorinth
