#pragma once

// The real program of the test build, run as a child process under the X
// display of DISPLAY and driven as a player drives it: xdotool types and
// clicks, the test build's view and panel dumps and the X server's own
// picture show what it did, and the scripted game server records what it
// sent. With a window_manager on the display the same runs under openbox.
// Needs BRINDLE_EXECUTABLE and Xlib; include it before any toolkit header
// (Xlib's macros clash with them).

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <X11/Xatom.h>

#include "client/x_top_level.h"
#include "fixtures/test_servers.h"
#include "support/game_stream_text.h"
#include "support/screen_capture.h"

namespace program_session {

using namespace std::chrono_literals;
using test_servers::read_file;

// Leaks that GTK, fontconfig and D-Bus keep for the whole process.
inline const char* const toolkit_leaks =
    "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2\nleak:libgobject-2\nleak:libfontconfig\nleak:libpango\n"
    "leak:libcairo\nleak:libharfbuzz\nleak:libgio-2\nleak:libatk\nleak:libX11\nleak:libwx_gtk3u_core\n"
    "leak:libwx_baseu\nleak:libdbus-1\nleak:libasound\nleak:libportaudio\n";

// Runs a command without a shell; its output, or nothing when it failed or
// took longer than timeout_ms.
inline bool run(const std::vector<std::string>& argv, std::string* output = nullptr, int timeout_ms = 10000) {
    test_servers::child_process child;
    if (!child.start(argv)) return false;
    std::string line;
    std::string text;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count());
        if (!child.read_line(line, left > 0 ? left : 1)) break;
        text += line + "\n";
    }
    bool ended = child.wait_exit(1000);
    if (output) *output = text;
    return ended;
}

// How long a wait for the program gives it by default: enough for a machine
// that runs the suite at several times its cores. A passing test waits only
// until what it waits for shows.
inline constexpr std::chrono::milliseconds program_wait = 60s;

// Waits at most timeout for check to hold, polling.
template <typename F>
inline bool eventually(F check, std::chrono::milliseconds timeout = program_wait) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// What look() returns once it has returned the same for `polls` looks in a
// row (a window manager restacks and moves windows a while after the
// program asked), or nothing when it never settles: a passing moment of a
// look that keeps changing proves nothing.
template <typename F>
inline std::optional<std::invoke_result_t<F&>> settled(F look, int polls, std::chrono::milliseconds timeout = program_wait) {
    std::invoke_result_t<F&> last{};
    int same = -1;
    auto settles = [&] {
        auto now = look();
        same = same >= 0 && now == last ? same + 1 : 0;
        last = now;
        return same >= polls;
    };
    if (!eventually(settles, timeout)) return std::nullopt;
    return last;
}

// The client as a child process that keeps the environment of the test.
class program_process {
public:
    program_process() = default;
    program_process(const program_process&) = delete;
    program_process& operator=(const program_process&) = delete;
    ~program_process() { stop(); }

    // env: variables set for the program only; dir: its working folder;
    // errors: a file that takes its standard error instead of the test's,
    // added to its end (a second start keeps what the first wrote).
    bool start(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& env = {}, const std::string& dir = "",
               const std::string& errors = "") {
        pid = fork();
        if (pid == 0) {
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
            if (!errors.empty()) {
                int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
                if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(127);
            }
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        return pid > 0;
    }
    bool wait_exit(int timeout_ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (pid > 0) {
            if (waitpid(pid, &wait_status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    int status() const { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status); }
    // Sends the program a signal, as a desktop's log-out or a terminal does.
    bool send_signal(int number) const { return pid > 0 && kill(pid, number) == 0; }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (!wait_exit(3000)) {
            kill(pid, SIGKILL);
            waitpid(pid, &wait_status, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
    int wait_status = 0;
};

// One run of the client with a fresh home directory.
class brindle_session {
public:
    // prepare may put files into the fresh home before the program starts;
    // env is set for the program only. With keep_errors the program's
    // standard error goes to a file in its home, which errors() reads; it
    // is copied to the test's own when the session ends.
    explicit brindle_session(const test_servers::test_certificates& certs,
                             const std::function<void(const std::string& home)>& prepare = {},
                             const std::vector<std::pair<std::string, std::string>>& env = {},
                             bool keep_errors = false) {
        home = test_servers::make_temp_dir("e2e-home");
        if (prepare) prepare(home);
        view = home + "/view.txt";
        if (keep_errors) errors_file = home + "/stderr.txt";
        std::string suppressions = home + "/lsan.supp";
        std::ofstream(suppressions) << toolkit_leaks;
        setenv("HOME", home.c_str(), 1);
        certs.trust_only_test_ca();
        setenv("BRINDLE_TEST_VIEW_DUMP", view.c_str(), 1);
        setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
        // The test build's debug log of this run, in place of the player's
        // under /tmp: another run never writes into it, and it goes with
        // the home.
        debug_log = home + "/debug_log.txt";
        setenv(debug_log_variable, debug_log.c_str(), 1);
        // Started in its home, where the file chooser opens. A display busy
        // with the tests beside this one can refuse a connection now and
        // then: the toolkit says "Unable to initialize GTK+" and the program
        // ends with 255 before it reads or writes a file. Such a program
        // gets one more start; any other end, or a second one, fails the
        // test as before.
        std::string ids;
        for (int attempt = 0; attempt < 2 && ids.empty(); attempt++) {
            started = program.start({BRINDLE_EXECUTABLE}, env, home, errors_file);
            if (!started) return;
            bool ended = false;
            // The window shows itself and the first tick tries the built-in port.
            eventually([&] {
                if (program.wait_exit(0)) return ended = true;
                run({"xdotool", "search", "--onlyvisible", "--name", "^Quellmoor$"}, &ids);
                return !ids.empty();
            }, 60s);
            if (!ended || program.status() != 255) break;
            fprintf(stderr, "brindle could not open the display (status 255); starting it again\n");
        }
        window = ids.substr(0, ids.find('\n'));
    }
    ~brindle_session() {
        program.stop();
        if (!errors_file.empty()) fputs(errors().c_str(), stderr);
        test_servers::remove_tree(home);
    }

    // The main view's text as the test build's dump holds it: the text that
    // left the view's start reads as NUL bytes there.
    std::string text() const {
        std::string t = read_file(view);
        t.erase(0, t.find_first_not_of('\0'));
        return t;
    }
    // What the program wrote to standard error so far (with keep_errors).
    std::string errors() const { return errors_file.empty() ? "" : read_file(errors_file); }
    bool shows(const std::string& s, std::chrono::milliseconds timeout = program_wait) const {
        return eventually([&] { return text().find(s) != std::string::npos; }, timeout);
    }

    // Types a line into the input line and presses Return.
    void type_line(const std::string& line) {
        run({"xdotool", "windowfocus", "--sync", window});
        run({"xdotool", "type", "--delay", "20", line});
        run({"xdotool", "key", "Return"});
    }

    std::string title() {
        std::string name;
        run({"xdotool", "getwindowname", window}, &name);
        while (!name.empty() && name.back() == '\n') name.pop_back();
        return name;
    }

    // Waits for the program to end by itself; its exit status, or -1.
    int exit_status(int timeout_ms) {
        if (!program.wait_exit(timeout_ms)) return -1;
        return program.status();
    }

    // The test build's name for the file its debug log goes to.
    static constexpr const char* debug_log_variable = "BRINDLE_TEST_DEBUG_LOG";

    std::string home;
    std::string view;
    std::string debug_log;
    std::string errors_file;
    std::string window;
    bool started = false;
    program_process program;
};

// The folder of the character settings files in a fresh home, made for a
// test to write files into before the program starts.
inline std::string character_settings_dir(const std::string& home) {
    std::string dir = home + "/Library";
    mkdir(dir.c_str(), 0700);
    dir += "/Quellmoor";
    mkdir(dir.c_str(), 0700);
    dir += "/char_configs";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Prepares a fresh home with a copy of a settings folder that an earlier
// run left, as a restart of the program finds it.
inline std::function<void(const std::string& home)> settings_from(const std::string& folder) {
    return [folder](const std::string& home) {
        std::filesystem::create_directories(home + "/Library");
        std::filesystem::copy(folder, home + "/Library/Quellmoor", std::filesystem::copy_options::recursive);
    };
}

// Prepares a fresh home where the character name was played last: its
// settings file holds these elements (each line ending in a line feed).
inline std::function<void(const std::string& home)> playing(const std::string& name, const std::string& elements) {
    return [name, elements](const std::string& home) {
        std::ofstream(character_settings_dir(home) + "/" + name + ".cfg")
            << "<single_config>\n<name>" << name << "</name>\n" << elements << "</single_config>\n";
        std::ofstream(home + "/Library/Quellmoor/quellmoor.cfg")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n<curr_config>" << name
            << "</curr_config>\n</system_config_list>\n";
    };
}

// The first shown top-level window with exactly this title, or "" when none
// shows within the time-out.
inline std::string window_titled(const std::string& title, std::chrono::milliseconds timeout = program_wait) {
    std::string ids;
    eventually([&] {
        run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ids);
        return !ids.empty();
    }, timeout);
    return ids.substr(0, ids.find('\n'));
}

// The window that holds the X keyboard focus, as xdotool names it: the keys
// typed next go to it.
inline std::string keyboard_window() {
    std::string out;
    run({"xdotool", "getwindowfocus"}, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Where a top-level window stands on the screen and its size, as the X
// server has them; false when it cannot tell.
inline bool window_geometry(const std::string& window, int* x, int* y, int* w, int* h) {
    std::string out;
    run({"xdotool", "getwindowgeometry", window}, &out);
    const size_t at = out.find("Position: ");
    const size_t size = out.find("Geometry: ");
    return at != std::string::npos && size != std::string::npos &&
           sscanf(out.c_str() + at + 10, "%d,%d", x, y) == 2 && sscanf(out.c_str() + size + 10, "%dx%d", w, h) == 2;
}

// A window's CARDINAL property of four values (a window manager's frame
// extents or work area), or an empty list.
inline std::vector<long> four_cardinals(Display* display, Window window, const char* name) {
    std::vector<long> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 4)
        out.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + 4);
    if (data) XFree(data);
    return out;
}

// How far a window manager's frame reaches out left of and above a window
// (0 without one), as the manager tells it.
inline void frame_extents(const std::string& window, int* left, int* top) {
    *left = *top = 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const std::vector<long> extents = four_cardinals(display, std::stoul(window), "_NET_FRAME_EXTENTS");
    if (extents.size() == 4) {
        *left = static_cast<int>(extents[0]);
        *top = static_cast<int>(extents[2]);
    }
    XCloseDisplay(display);
}

// Whether a window at (x, y) stands where it was left at (left_x, left_y):
// to the pixel without a window manager, within its frame's offset under one.
inline bool within_frame_offset(const std::string& window, int x, int y, int left_x, int left_y) {
    int dx = 0, dy = 0;
    frame_extents(window, &dx, &dy);
    return abs(x - left_x) <= dx && abs(y - left_y) <= dy;
}

// Asks the window to close as its title bar's close box does: the window
// manager sends the program WM_DELETE_WINDOW, and so does this.
inline void press_close_box(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

// Reads what the X server shows of a window.
inline bool capture_window(const std::string& window, rgb_image& image) {
    return read_window(std::stoul(window), image);
}

inline bool same_picture(const rgb_image& a, const rgb_image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Waits until the window shows a picture that passes check and is the same
// from one look to the next (its painting is done); the picture in shot.
template <typename F>
inline bool settled_picture(const std::string& window, rgb_image& shot, F check) {
    rgb_image last;
    return eventually([&] {
        if (!capture_window(window, shot) || !check(shot)) {
            last = rgb_image{};
            return false;
        }
        bool settled = same_picture(shot, last);
        last = shot;
        return settled;
    });
}

inline bool write_png(const rgb_image& image, const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

// Whether some line the server received satisfies check.
template <typename F>
inline bool received(const test_servers::scripted_game_server& server, F check) {
    return eventually([&] {
        for (const std::string& line : server.lines())
            if (check(line)) return true;
        return false;
    });
}

// The menus on the screen, bottom to top: the toolkit shows every menu and
// submenu as a mapped window that bypasses the window manager.
inline std::vector<unsigned long> shown_menus() {
    std::vector<unsigned long> menus;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return menus;
    // A window may go between the listing and the look at it.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.override_redirect)
                menus.push_back(children[i]);
        }
        XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return menus;
}

// Moves the pointer to the screen's far corner, away from the menus.
inline void park_pointer() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    int screen = DefaultScreen(display);
    XWarpPointer(display, None, RootWindow(display, screen), 0, 0, 0, 0, DisplayWidth(display, screen) - 1,
                 DisplayHeight(display, screen) - 1);
    XSync(display, False);
    XCloseDisplay(display);
}

// The test build's panel dump next to the view dump: tab-separated rows of
// channel tabs, popup buttons and Popups menu entries.
inline std::vector<std::vector<std::string>> panel_rows(const brindle_session& client) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : test_servers::split_lines(read_file(client.view + ".panels"))) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

inline std::vector<std::string> panel_row(const brindle_session& client, const std::string& kind, const std::string& name) {
    for (auto& row : panel_rows(client))
        if (row.size() > 1 && row[0] == kind && (name.empty() || row[1] == name)) return row;
    return {};
}

inline int field(const std::vector<std::string>& row, size_t i) { return i < row.size() ? atoi(row[i].c_str()) : -1; }

// Where the main window's client area starts inside its frame window: the
// places below are client coordinates, xdotool's are the frame window's.
inline int client_dx = 0, client_dy = 0;

// The client area's offset and size, from the test build's panel dump.
inline void client_area(const brindle_session& client, int* w, int* h) {
    std::vector<std::string> row;
    eventually([&] {
        row = panel_row(client, "CLIENT", "");
        return row.size() == 3;
    });
    client_dx = field(row, 1);
    client_dy = field(row, 2);
    int x = 0, y = 0;
    *w = *h = 0;
    window_geometry(client.window, &x, &y, w, h);
    *w -= client_dx;
    *h -= client_dy;
}

inline void click(const std::string& window, int x, int y) {
    x += client_dx;
    y += client_dy;
    run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    run({"xdotool", "click", "1"});
}

// Presses at one point of the window, moves through the middle to another
// and releases there.
inline void drag(const std::string& window, int x1, int y1, int x2, int y2) {
    x1 += client_dx;
    x2 += client_dx;
    y1 += client_dy;
    y2 += client_dy;
    run({"xdotool", "mousemove", "--window", window, std::to_string(x1), std::to_string(y1)});
    run({"xdotool", "mousedown", "1"});
    run({"xdotool", "mousemove", "--window", window, std::to_string((x1 + x2) / 2), std::to_string((y1 + y2) / 2)});
    run({"xdotool", "mousemove", "--window", window, std::to_string(x2), std::to_string(y2)});
    run({"xdotool", "mouseup", "1"});
}

// Clicks a popup's strip button once it shows and waits for the popup's
// window; its id, or "" when the button or the window never shows.
inline std::string open_popup(const brindle_session& client, const std::string& name, const std::string& title) {
    std::vector<std::string> button;
    if (!eventually([&] {
            button = panel_row(client, "POPUP", name);
            return field(button, 3) == 1;
        }))
        return "";
    click(client.window, field(button, 4) + field(button, 6) / 2, field(button, 5) + field(button, 7) / 2);
    if (!eventually([&] { return field(panel_row(client, "POPUP", name), 8) == 1; })) return "";
    return window_titled(title);
}

// The right-most light (text) pixel of the picture of the main window in a
// rectangle of client coordinates, or -1.
inline int rightmost_text(const rgb_image& shot, int x0, int y0, int x1, int y1) {
    int right = -1;
    for (int y = std::max(0, y0 + client_dy); y < std::min(shot.height, y1 + client_dy); y++)
        for (int x = std::max(0, x0 + client_dx); x < std::min(shot.width, x1 + client_dx); x++) {
            const unsigned char* p = &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 3];
            if (p[0] > 128 && p[1] > 128 && p[2] > 128) right = std::max(right, x - client_dx);
        }
    return right;
}

inline std::string selection_text(const std::string& selection) {
    std::string out;
    run({"xclip", "-o", "-selection", selection}, &out, 5000);
    return out;
}

inline std::string root_window() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "";
    std::string id = std::to_string(DefaultRootWindow(display));
    XCloseDisplay(display);
    return id;
}

// Whether window a is above window b on the screen (both top-level windows
// of applications, framed or not).
inline bool stacked_above(const std::string& a, const std::string& b) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const unsigned long top_a = x_top_level_of(display, std::stoul(a));
    const unsigned long top_b = x_top_level_of(display, std::stoul(b));
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int at_a = -1, at_b = -1;
    if (top_a && top_b && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; i++) {
            if (children[i] == top_a) at_a = static_cast<int>(i);
            if (children[i] == top_b) at_b = static_cast<int>(i);
        }
        XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return at_a > at_b && at_b >= 0;
}

// A window manager (openbox) on the display of DISPLAY for as long as this
// object lives: it frames, stacks and focuses the windows as a player's
// desktop does. running() tells whether it came up and took the screen.
class window_manager {
public:
    window_manager() {
        config = test_servers::make_temp_dir("openbox");
        // No desktop session, no autostart: only the manager itself.
        std::ofstream(config + "/rc.xml") << "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">"
                                             "<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>"
                                             "<placement><policy>Smart</policy></placement>"
                                             "</openbox_config>\n";
        // A manager stopped before leaves its check window's name on the
        // root; it must not pass for this one.
        forget_manager();
        // On a loaded machine openbox now and then fails to open the display
        // and exits: it gets another try.
        for (int attempt = 0; attempt < 3 && !managing; attempt++) {
            started = process.start({"/usr/bin/openbox", "--sm-disable", "--config-file", config + "/rc.xml"},
                                    {{"XDG_CONFIG_HOME", config}, {"XDG_CACHE_HOME", config}});
            if (!started) break;
            bool ended = false;
            managing = eventually([&] { return manager_present() || (ended = process.wait_exit(0)); }) && !ended;
            if (!managing) process.stop();
        }
    }
    ~window_manager() {
        resume();
        process.stop();
        test_servers::remove_tree(config);
    }
    bool running() const { return started && managing; }

    // Holds the manager still until resume(): a window shown meanwhile waits
    // to be placed and mapped, as on a busy desktop.
    bool hold() { return process.send_signal(SIGSTOP); }
    bool resume() { return process.send_signal(SIGCONT); }

    static void forget_manager() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        XDeleteProperty(display, DefaultRootWindow(display), check);
        XSync(display, False);
        XCloseDisplay(display);
    }

    // Whether a window manager has taken the screen (it set the EWMH check
    // window on the root).
    static bool manager_present() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        bool present = false;
        if (check != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success) {
                present = count == 1;
                if (data) XFree(data);
            }
        }
        XCloseDisplay(display);
        return present;
    }

private:
    std::string config;
    bool started = false;
    bool managing = false;
    program_process process;
};

}  // namespace program_session
