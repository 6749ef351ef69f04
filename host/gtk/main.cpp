// The Linux entry: the Windows command-line forms, plus the XScreenSaver conventions.
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arguments.h"
#include "embedded_pages.h"
#include "gtk_platform.h"
#include "hack_arguments.h"
#include "hack_mode.h"
#include "modes.h"
#include "x_session.h"

namespace {

// XScreenSaver ends a hack with SIGTERM every cycle: go at once, quietly, with nothing torn down.
void endQuietly(int) {
  _exit(0);
}

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = endQuietly;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tetsumado;
  gtk::prepareThreads();
  installSignalHandlers();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const char* environmentWindow = std::getenv("XSCREENSAVER_WINDOW");
  const gtk::hackLaunch hack = gtk::decideHack(
      args, environmentWindow ? std::optional<std::string_view>(environmentWindow) : std::nullopt);
  const launch decision = decideLaunch(args);
  if (hack.Target == gtk::hackTarget::none && decision.Mode == launchMode::none) return 0;

  // The host speaks X11 (window ids, Xlib reads); under Wayland it runs through XWayland.
  gdk_set_allowed_backends("x11");
  g_set_prgname("tetsumado");
  g_set_application_name("Kiriwa Line Tetsumado");
  int gtkArgc = 1;
  char** gtkArgv = argv;
  if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
    std::fprintf(stderr, "tetsumado: cannot open the X display (is DISPLAY set?)\n");
    return 1;
  }
  gtk::quietOwnConnectionErrors();

  const hostPages pages{trainPageBytes(), settingsPageBytes()};
  gtk::gtkPlatform host;
  int code = 0;
  if (hack.Target != gtk::hackTarget::none) {
    gtk::runHack(host, pages, hack);
  } else {
    code = runLaunch(host, pages, decision);
  }
  // Leave without tearing GTK and WebKit down: nothing is left to save.
  std::fflush(nullptr);
  _exit(code);
}
