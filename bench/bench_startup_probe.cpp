// SPDX-License-Identifier: MIT
// Times a program's start-up as the X server sees it: from launch to the map of
// its window, and to the first frame drawn into it. Run by startup.sh.
//
//   bench_startup_probe TITLE PROGRAM [ARGUMENT...]
//
// Prints "map_ms=M paint_ms=P cpu_ms=C" and ends the program at its first frame;
// C is the processor time all its threads had used by then, worker threads
// that had already ended included, which other work on the machine does not
// stretch as it does the wall-clock times. The root window is painted
// in a colour no program draws before the launch; the window is mapped without
// a background of its own, so it shows that colour until the program's first
// frame covers it. Only after the map does the probe sample the window, so it
// takes nothing from the start-up it times.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long Marker = 0xff00ff; // magenta on a 24-bit TrueColor screen
constexpr auto Timeout = std::chrono::seconds(60);

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool hasTitle(Display *display, Window window, std::string_view title)
{
    XTextProperty name;
    if (!XGetWMName(display, window, &name) || !name.value)
        return false;
    const bool same = std::string_view(reinterpret_cast<const char *>(name.value), name.nitems) == title;
    XFree(name.value);
    return same;
}

// True once no pixel of the window's middle row shows the root's colour.
bool painted(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage *row =
        XGetImage(display, window, 0, attributes.height / 2, unsigned(attributes.width), 1, AllPlanes, ZPixmap);
    if (!row)
        return false;
    bool covered = true;
    for (int x = 0; x < attributes.width && covered; ++x)
        covered = (XGetPixel(row, x, 0) & 0xffffff) != Marker;
    XDestroyImage(row);
    return covered;
}

bool waitForEvent(Display *display, Clock::time_point start)
{
    while (!XPending(display)) {
        const auto left = Timeout - (Clock::now() - start);
        if (left <= Clock::duration::zero())
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
    }
    return true;
}

// Processor time of every thread of the process so far, ended ones included.
double processorMs(pid_t process)
{
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(process, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) * 1e3 + double(used.tv_nsec) / 1e6;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup_probe TITLE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string_view title = argv[1];
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup_probe: no X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    if (DefaultDepth(display, screen) != 24) {
        std::fprintf(stderr, "bench_startup_probe: needs a 24-bit screen\n");
        return 1;
    }
    // Windows of the program may be gone by the time they are asked about.
    XSetErrorHandler(ignoreErrors);
    const Window root = RootWindow(display, screen);
    XSetWindowBackground(display, root, Marker);
    XClearWindow(display, root);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("bench_startup_probe: fork");
        return 1;
    }
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        std::perror("bench_startup_probe: exec");
        _exit(127);
    }

    Window window = None;
    double mapMs = 0;
    while (window == None) {
        if (!waitForEvent(display, start))
            break;
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && hasTitle(display, event.xmap.window, title)) {
            mapMs = millisecondsSince(start);
            window = event.xmap.window;
        }
    }
    double paintMs = 0;
    double cpuMs = 0;
    while (window != None && !painted(display, window)) {
        if (Clock::now() - start > Timeout) {
            window = None;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    if (window != None) {
        paintMs = millisecondsSince(start);
        cpuMs = processorMs(child);
    }

    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (window == None) {
        std::fprintf(stderr, "bench_startup_probe: no window titled \"%s\" drawn within %lld s\n", argv[1],
                     static_cast<long long>(Timeout.count()));
        return 1;
    }
    std::printf("map_ms=%.1f paint_ms=%.1f cpu_ms=%.1f\n", mapMs, paintMs, cpuMs);
    return 0;
}
