// Times what a person sees under X (Xvfb): a click into one window until a new window stands on the display with
// given pixels in it. The click is sent through XTEST and the pixels read with XGetImage in this one process, so the
// time holds neither a helper's start nor a full-window dump. bench/page/report_window_bench.mjs drives it.
//
//   bench_window_probe open WINDOW X Y TITLE RX RY RW RH (--expect FILE | --learn FILE)
//     clicks at (X, Y) of WINDOW, waits for a new top-level window whose title starts with TITLE, then until the
//     rectangle (RX, RY, RW, RH) of it holds the pixels of FILE (--expect), or until it holds dark text that then
//     stays unchanged for two seconds, which it writes to FILE (--learn). Prints one JSON line:
//     {"window": id, "mapped_ms": click to the window on the display, "ms": click to the pixels}.
//   bench_window_probe close WINDOW
//     asks the window to close as a window manager would (WM_DELETE_WINDOW) and waits until it is gone.
// Exit status 1 with a message on standard error when the window or the pixels do not come within 30 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int x_errors = 0;
int count_error(Display*, XErrorEvent*) {
    ++x_errors;
    return 0;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::set<Window> top_level(Display* d) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::set<Window> out;
    if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) {
        out.insert(children, children + count);
        XFree(children);
    }
    return out;
}

std::string title_of(Display* d, Window w) {
    static const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return out;
}

bool viewable(Display* d, Window w) {
    XWindowAttributes a{};
    const int errors = x_errors;
    return XGetWindowAttributes(d, w, &a) && x_errors == errors && a.map_state == IsViewable;
}

// The rectangle's pixels as RGB bytes; empty while the window cannot be read.
std::string grab(Display* d, Window w, int x, int y, int width, int height) {
    const int errors = x_errors;
    XImage* image =
        XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image || x_errors != errors) {
        if (image) XDestroyImage(image);
        return {};
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            out += static_cast<char>((p >> 16) & 255);
            out += static_cast<char>((p >> 8) & 255);
            out += static_cast<char>(p & 255);
        }
    }
    XDestroyImage(image);
    return out;
}

bool has_ink(const std::string& rgb) {
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        if (static_cast<unsigned char>(rgb[i]) < 120 && static_cast<unsigned char>(rgb[i + 1]) < 120 &&
            static_cast<unsigned char>(rgb[i + 2]) < 120) {
            return true;
        }
    }
    return false;
}

int fail(const char* what) {
    std::fprintf(stderr, "bench_window_probe: %s\n", what);
    return 1;
}

int open_and_time(Display* d, char** argv) {
    const Window origin = std::strtoul(argv[2], nullptr, 0);
    const int cx = std::atoi(argv[3]);
    const int cy = std::atoi(argv[4]);
    const std::string title = argv[5];
    const int rx = std::atoi(argv[6]);
    const int ry = std::atoi(argv[7]);
    const int rw = std::atoi(argv[8]);
    const int rh = std::atoi(argv[9]);
    const bool learn = std::strcmp(argv[10], "--learn") == 0;
    const std::string file = argv[11];
    std::string expected;
    if (!learn) {
        std::ifstream in(file, std::ios::binary);
        expected.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (expected.size() != static_cast<std::size_t>(rw) * rh * 3) return fail("the expected pixels do not fit");
    }

    const std::set<Window> before = top_level(d);
    // The window comes to the top, as the one a person clicks into is, and the pointer goes to the place; the
    // click is timed from the press.
    XRaiseWindow(d, origin);
    int ox = 0;
    int oy = 0;
    Window child = 0;
    XTranslateCoordinates(d, origin, DefaultRootWindow(d), cx, cy, &ox, &oy, &child);
    XTestFakeMotionEvent(d, -1, ox, oy, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto t0 = Clock::now();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    // Off the button at once: a tooltip is a window of its own and may lie over the new window's pixels.
    XTestFakeMotionEvent(d, -1, 2, 2, CurrentTime);
    XSync(d, False);

    Window found = 0;
    double mapped_ms = 0;
    while (!found) {
        if (ms_since(t0) > 30000) return fail("no new window with that title");
        for (Window w : top_level(d)) {
            if (!before.contains(w) && title_of(d, w).starts_with(title) && viewable(d, w)) found = w;
        }
        if (!found) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    mapped_ms = ms_since(t0);

    std::string last;
    auto last_change = Clock::now();
    for (;;) {
        if (ms_since(t0) > 30000) return fail("the pixels did not come");
        std::string now = grab(d, found, rx, ry, rw, rh);
        if (!learn && now == expected) break;
        if (learn) {
            if (now != last) {
                last = now;
                last_change = Clock::now();
            } else if (has_ink(now) && ms_since(last_change) >= 2000) {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out << now;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double ms = learn ? ms_since(t0) - 2000 : ms_since(t0);
    std::printf("{\"window\":%lu,\"mapped_ms\":%.1f,\"ms\":%.1f}\n", found, mapped_ms, ms);
    return 0;
}

int close_window(Display* d, char** argv) {
    const Window w = std::strtoul(argv[2], nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &event);
    XSync(d, False);
    const auto t0 = Clock::now();
    while (top_level(d).contains(w)) {
        if (ms_since(t0) > 30000) return fail("the window did not close");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return fail("no display");
    XSetErrorHandler(&count_error);
    int status = 2;
    if (argc == 12 && std::strcmp(argv[1], "open") == 0 &&
        (std::strcmp(argv[10], "--learn") == 0 || std::strcmp(argv[10], "--expect") == 0)) {
        status = open_and_time(d, argv);
    } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
        status = close_window(d, argv);
    } else {
        std::fprintf(stderr,
                     "usage: bench_window_probe open WINDOW X Y TITLE RX RY RW RH (--expect FILE | --learn FILE)\n"
                     "       bench_window_probe close WINDOW\n");
    }
    XCloseDisplay(d);
    return status;
}
