// The Linux entry: the Windows command-line forms, plus the XScreenSaver conventions.
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "data_folder.h"
#include "embedded_pages.h"
#include "event_log.h"
#include "gtk_platform.h"
#include "hack_arguments.h"
#include "hack_scene.h"
#include "host_window.h"
#include "modes.h"
#include "page_address.h"
#include "user_texts.h"
#include "web_view.h"
#include "x_session.h"

namespace {

// XScreenSaver ends a hack with SIGTERM every cycle: go at once, quietly, with nothing torn down
// but the pages' fallback folder, if there is one.
void endQuietly(int) {
  tetsumado::gtk::gtkPlatform::removeFallbackPages();
  _exit(0);
}

void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = endQuietly;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Answers --help, --version and unknown two-dash options; the exit code, or nothing to go on.
std::optional<int> answerRequest(const std::vector<std::string>& args) {
  using namespace tetsumado;
  switch (gtk::decideRequest(args)) {
    case gtk::commandRequest::help:
      std::fputs(linuxUsage().c_str(), stdout);
      return 0;
    case gtk::commandRequest::version:
      std::fputs(versionLine().c_str(), stdout);
      return 0;
    case gtk::commandRequest::unknownOption:
      std::fputs(linuxUsage().c_str(), stderr);
      return 2;
    case gtk::commandRequest::run:
      break;
  }
  return std::nullopt;
}

std::string describeArguments(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + ("\"" + arg + "\"");
  return text.empty() ? "none" : text;
}

// What names an X window (the hack's window or the root, a preview's parent) needs X11; the rest
// runs on whichever display the session offers, as GTK picks it (GDK_BACKEND included).
bool needsX(const tetsumado::gtk::hackLaunch& hack, const tetsumado::launch& decision) {
  using tetsumado::gtk::hackTarget;
  if (hack.Target == hackTarget::window || hack.Target == hackTarget::root) return true;
  return hack.Target == hackTarget::none && decision.Mode == tetsumado::launchMode::preview;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Why no display could be opened, as far as the environment tells.
std::string noDisplayText(bool xOnly, bool hack) {
  const std::string wayland = environmentValue("WAYLAND_DISPLAY"), x = environmentValue("DISPLAY"),
                    backend = environmentValue("GDK_BACKEND");
  std::string why;
  if (xOnly) {
    if (!backend.empty() && backend.find("x11") == std::string::npos && backend != "*")
      why = "GDK_BACKEND=" + backend + " rules X11 out";
    else if (x.empty())
      why = "DISPLAY is not set";
    else
      why = "cannot open DISPLAY=" + x;
    return "there is no X display (" + why + "), and " +
           (hack ? "the XScreenSaver hack (--root, --window-id, XSCREENSAVER_WINDOW) draws only on X11"
                 : "/p WINDOW names an X window");
  }
  if (wayland.empty() && x.empty())
    return "no display to show on: neither WAYLAND_DISPLAY nor DISPLAY is set";
  for (const auto& [name, value] :
       {std::pair{"WAYLAND_DISPLAY", wayland}, std::pair{"DISPLAY", x}, std::pair{"GDK_BACKEND", backend}}) {
    if (!value.empty()) why += (why.empty() ? "" : ", ") + std::string(name) + "=" + value;
  }
  return "cannot open the display (" + why + ")";
}

std::optional<std::string_view> pageNamed(std::string_view name) {
  if (name == "tetsumado.html") return tetsumado::trainPageBytes();
  if (name == "settings.html") return tetsumado::settingsPageBytes();
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tetsumado;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Before anything that needs a display or writes a file.
  if (const std::optional<int> answered = answerRequest(args)) {
    std::fflush(stdout);
    return *answered;
  }
  gtk::prepareThreads();
  installSignalHandlers();

  const char* environmentWindow = std::getenv("XSCREENSAVER_WINDOW");
  const gtk::hackLaunch hack = gtk::decideHack(
      args, environmentWindow ? std::optional<std::string_view>(environmentWindow) : std::nullopt);
  const launch decision = decideLaunch(args);
  if (hack.Target == gtk::hackTarget::none && decision.Mode == launchMode::none) return 0;

  startLog(dataDir() / std::string(logFileName),
           hack.Target != gtk::hackTarget::none ? "hack" : logModeName(decision));
  logEvent("start: tetsumado " + std::string(programVersion()) + " (" + std::string(buildDescription()) +
           "), arguments " + describeArguments(args));
  logEvent("data folder " + pathText(dataDir()) + ", WebKitGTK " +
           std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version()));
  gtk::servePagesFromMemory(std::string(memoryPageScheme), pageNamed);

  const bool xOnly = needsX(hack, decision);
  if (xOnly) gdk_set_allowed_backends("x11");
  g_set_prgname("tetsumado");
  g_set_application_name("Kiriwa Line Tetsumado");
  int gtkArgc = 1;
  char** gtkArgv = argv;
  if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
    const std::string why = noDisplayText(xOnly, hack.Target != gtk::hackTarget::none);
    std::fprintf(stderr, "tetsumado: %s\n", why.c_str());
    logEvent(why + "; ends with code 1");
    return 1;
  }
  GdkDisplay* display = gdk_display_get_default();
  logEvent(std::string("display ") + gdk_display_get_name(display) + " (" + (gtk::onX() ? "X11" : "Wayland") +
           ")");
  if (gtk::onX()) gtk::quietOwnConnectionErrors();

  const hostPages pages{trainPageBytes(), settingsPageBytes()};
  gtk::gtkPlatform host;
  int code = 0;
  if (hack.Target != gtk::hackTarget::none) {
    runHack(host, pages, gtk::sceneFor(hack));
  } else {
    code = runLaunch(host, pages, decision);
  }
  // Leave without tearing GTK and WebKit down: nothing is left to save.
  logEvent("ends with code " + std::to_string(code));
  gtk::gtkPlatform::removeFallbackPages();
  std::fflush(nullptr);
  _exit(code);
}
