// Whether the window program can start: Qt aborts the process when its platform plugin is missing or
// its display cannot be opened, so the same questions are asked here first, the way Qt would ask them.
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <QLibraryInfo>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cli/command_line.h"

namespace vorinth {

namespace {

// Unset and empty variables come out the same, so callers need only one test for both.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// stat follows symbolic links, so a link to a socket counts; a path that cannot be examined does
// not.
bool IsSocket(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Empty parts are dropped: ":a::b" split at colons gives "a" and "b", and an empty text gives no
// parts at all.
std::vector<std::string> Split(std::string_view text, char sep) {
    std::vector<std::string> parts;
    for (;;) {
        const size_t at = text.find(sep);
        if (!text.substr(0, at).empty()) parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Starts out with the environment's values, which the command line then overrides.
struct Wanted {
    std::string Platform, PluginPath, Display;
};

// The options as Qt reads them: "-name value" or "--name value", the last one counting.
Wanted FromArguments(std::span<const std::string_view> args) {
    Wanted w{Env("QT_QPA_PLATFORM"), Env("QT_QPA_PLATFORM_PLUGIN_PATH"), Env("DISPLAY")};
    // Stops one short of the end, because an option in last place has no value to take.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        std::string_view a = args[i];
        if (!a.starts_with('-')) continue;
        a.remove_prefix(a.starts_with("--") ? 2 : 1);
        std::string* slot = a == "platform"             ? &w.Platform
                            : a == "platformpluginpath" ? &w.PluginPath
                            : a == "display"            ? &w.Display
                                                        : nullptr;
        // Stepping over the value, here and for other options that take one, keeps a value that
        // begins with a dash from being read as an option.
        if (slot) *slot = std::string(args[++i]);
        else if (ToolkitOption(args[i]) == ToolkitOptionKind::TakesValue) ++i;
    }
    return w;
}

std::optional<std::string> XDisplayProblem(const std::string& display) {
    if (display.empty()) return std::string("no X display is set (DISPLAY)");
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
    const bool failed = xcb_connection_has_error(c) != 0;
    // xcb hands back a connection object even when connecting failed, and it has to be released in
    // both cases, after the error has been asked for.
    xcb_disconnect(c);
    if (failed) return "the X display " + ShownArgument(display) + " cannot be opened";
    return std::nullopt;
}

std::optional<std::string> WaylandProblem() {
    // With this variable set the client inherits a connection that is already open, so there is no
    // socket name to look up.
    if (!Env("WAYLAND_SOCKET").empty()) return std::nullopt;
    const std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty()) return std::string("no Wayland display is set (WAYLAND_DISPLAY)");
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    // A name such as "wayland-0" is looked up in the runtime folder, while an absolute path stands
    // by itself and needs no XDG_RUNTIME_DIR.
    const std::filesystem::path socket =
        name.starts_with('/') ? std::filesystem::path(name) : std::filesystem::path(runtime) / name;
    if ((runtime.empty() && !name.starts_with('/')) || !IsSocket(socket))
        return "the Wayland display " + ShownArgument(name) + " cannot be found";
    return std::nullopt;
}

// Gathers the folders from the options, the environment, the Qt installation and the program's own
// place, then looks for the plugin's file name in each. A file that is there counts; it is not
// loaded.
bool PluginInstalled(const std::string& name, const Wanted& w) {
    std::vector<std::filesystem::path> folders;
    for (const std::string& p : Split(w.PluginPath, ':')) folders.emplace_back(p);
    for (const std::string& p : Split(Env("QT_PLUGIN_PATH"), ':'))
        folders.emplace_back(std::filesystem::path(p) / "platforms");
    folders.emplace_back(std::filesystem::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) /
                         "platforms");
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) folders.emplace_back(exe.parent_path() / "platforms");
    // The error code keeps exists from throwing, so a folder that cannot be read is passed over
    // like one without the plugin.
    for (const auto& f : folders)
        if (std::filesystem::exists(f / ("libq" + name + ".so"), ec)) return true;
    return false;
}

// Nothing when this one platform of Qt's list would start; otherwise why not.
std::optional<std::string> PlatformProblem(const std::string& platformArg, const Wanted& w) {
    // Anything after a colon is the platform's own parameters and no part of its name.
    const std::string name = platformArg.substr(0, platformArg.find(':'));
    if (name == "xcb") return XDisplayProblem(w.Display);
    if (name.starts_with("wayland")) return WaylandProblem();
    if (!PluginInstalled(name, w)) return "the platform " + ShownArgument(name) + " is not available";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WindowProgramBlocker(std::span<const std::string_view> args) {
    const Wanted w = FromArguments(args);
    // The list is in order of preference, and one entry that would start is enough.
    std::vector<std::string> platforms = Split(w.Platform, ';');
    if (platforms.empty()) {
        // Qt's own choice: Wayland in a Wayland session, else X.
        if (Env("XDG_SESSION_TYPE") == "wayland" && !WaylandProblem()) return std::nullopt;
        // In a Wayland session whose socket is not found, X is tried next, and the reason given is
        // then X's.
        platforms = {"xcb"};
    }
    std::optional<std::string> why;
    for (const std::string& p : platforms) {
        why = PlatformProblem(p, w);
        if (!why) return std::nullopt;
    }
    // The list holds at least one entry by now, so `why` is set here; it carries the reason of the
    // last platform tried.
    return "the window program needs a display, and " + *why + "; the commands run without one (see --help)";
}

std::optional<std::string> WindowProgramBlocker(int argc, char** argv) {
    // Leaves out the program's name; with an argc of 0 the range is empty and does not start past
    // its end.
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    return WindowProgramBlocker(args);
}

}  // namespace vorinth
