// A window of another program, for the host to draw into or sit over: maps a WxH window at X,Y,
// prints its id in decimal, destroys it when a line arrives on standard input, and disconnects
// when standard input ends.
// Usage: parent_window WIDTH HEIGHT X Y [managed|override]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 3;
  const unsigned width = std::strtoul(argv[1], nullptr, 10), height = std::strtoul(argv[2], nullptr, 10);
  const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
  const bool managed = argc > 5 && std::strcmp(argv[5], "managed") == 0;

  XSetWindowAttributes attributes{};
  attributes.override_redirect = managed ? False : True;
  attributes.background_pixel = 0x203040;
  attributes.event_mask = StructureNotifyMask;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), x, y, width, height, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "test parent");
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  std::printf("%lu\n", static_cast<unsigned long>(window));
  std::fflush(stdout);

  // Keep answering the server while waiting for the word.
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    pollfd waits[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    if (poll(waits, 2, 200) > 0 && (waits[0].revents & (POLLIN | POLLHUP))) break;
  }
  char line[64];
  std::fgets(line, sizeof line, stdin);
  XDestroyWindow(display, window);
  XSync(display, False);
  std::printf("destroyed\n");
  std::fflush(stdout);
  // Stay connected until told again: the server hands a closed connection's ids to the next
  // client, and the old id would soon name someone else's window.
  if (!std::feof(stdin)) std::fgets(line, sizeof line, stdin);
  XCloseDisplay(display);
  return 0;
}
