#pragma once
// Stored window bounds are outer bounds, frame included, as the user sees the window. Both windows
// load and save them through here, so that a store, start, close, store round is the identity.
#include <QSize>
#include <optional>

#include "base/bounds.h"

class QWidget;

namespace vorinth {

// True where the program sets its windows' places (X11); false where the window system places them
// itself (Wayland), so only sizes are restored there.
bool ProgramPlacesItsWindows();

// The frame the window manager puts around w: known once w is shown, asked of the window manager
// before that where it answers, else the frame last seen on another window (or none).
FrameExtents ExpectedFrame(QWidget* w);

// The frame around a shown window as the X server holds it. Qt learns of it only later on a busy
// machine; nothing where the window is not framed yet or the window system is not X11.
std::optional<FrameExtents> FrameOnServer(const QWidget* w);

// The window's present outer bounds.
IntRect OuterBounds(const QWidget* w);

// Places the frame, expected to be `expected`, at outer's place with outer's size, fitted onto a screen and no smaller
// than the window's minimum size. Where the frame turns out other than expected once the window manager has framed the
// window, the bounds are applied again then.
void PlaceWindow(QWidget* w, const IntRect& outer, const FrameExtents& expected);

}  // namespace vorinth
