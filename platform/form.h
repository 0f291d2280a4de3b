#pragma once
// What both windows share: outer bounds kept in their settings section, and a panel docked on the
// right behind a splitter, with a paint box filling what is left.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/bounds.h"
#include "settings/ini_file.h"

namespace vorinth {

class TSplitter;

class TForm : public QWidget {
    Q_OBJECT
public:
    TForm(std::filesystem::path settingsFile, std::string section, QWidget* parent = nullptr);

    const std::filesystem::path& SettingsFile() const { return settingsFile_; }
    const std::string& Section() const { return section_; }

    // Outer bounds in screen pixels, frame included.
    IntRect Bounds() const;
    // Places the frame at the given outer bounds, fitted onto a screen and no smaller than the minimum.
    void SetBounds(int left, int top, int width, int height);

protected:
    // The designed place of the frame and the designed client area.
    void SetDesignedBounds(int left, int top, int clientWidth, int clientHeight);
    // Left, Top, Width, Height, in this order, each defaulting to the present outer bounds.
    IntRect ReadBounds(const TIniFile& ini);
    // Top, Left, Width, Height, in this order. Where the window system places windows itself, the
    // place read last is written back, so a session there does not lose the place kept for others.
    void WriteBounds(TIniUpdate& ini) const;
    // After a load: what the window's save would write now counts as unchanged, and the file's
    // text of those keys as what the window saw.
    void RememberLoaded(const TIniFile& ini, const std::function<void(TIniUpdate&)>& writeKeys);
    // Stores a save; a key this window left as loaded but another program changed in the file
    // since keeps the other program's value.
    void CommitSettings(TIniUpdate& ini);

    // Lays out a paint box, a splitter and a panel of panelWidth side by side in area; the paint box
    // keeps at least minFill. Returns the panel's width as laid out.
    static int DockRight(const QRect& area, int panelWidth, int splitterWidth, int minFill, QWidget* fill,
                         TSplitter* splitter, QWidget* panel);

private:
    // The frame around the window while it is shown, once the window manager has put it on.
    std::optional<FrameExtents> ShownFrame() const;

    std::filesystem::path settingsFile_;
    std::string section_;
    FrameExtents expectedFrame_{};
    IntRect readBounds_{};
    std::vector<IniBaselineEntry> baseline_;
};

}  // namespace vorinth
