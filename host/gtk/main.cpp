// The Linux entry: the Windows command-line forms, plus the XScreenSaver conventions.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "embedded_pages.h"
#include "event_log.h"
#include "gtk_platform.h"
#include "hack_arguments.h"
#include "hack_scene.h"
#include "idle_session.h"
#include "idle_start.h"
#include "host_window.h"
#include "life.h"
#include "linux_storage.h"
#include "page_address.h"
#include "signal_end.h"
#include "user_texts.h"
#include "web_view.h"
#include "x_session.h"

namespace {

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
  if (name == tetsumado::trainPageName) return tetsumado::trainPageBytes();
  if (name == tetsumado::settingsPageName) return tetsumado::settingsPageBytes();
  return std::nullopt;
}

// What the Linux build adds to the program's life: the XScreenSaver hack, WebKitGTK, and GTK's
// display (X11 where an X window is named).
class gtkSystem : public tetsumado::programSystem {
 public:
  gtkSystem(char** argv, const tetsumado::gtk::hackLaunch& hack) : argv_(argv), hack_(hack) {}

  bool hackAsked() override { return hack_.Target != tetsumado::gtk::hackTarget::none; }

  std::string engineVersion() override {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
  }

  std::optional<std::string> openDisplay(bool hack, const tetsumado::launch& decision) override {
    using namespace tetsumado;
    gtk::servePagesFromMemory(std::string(memoryPageScheme), pageNamed);
    const bool xOnly = needsX(hack_, decision);
    if (xOnly) gdk_set_allowed_backends("x11");
    g_set_prgname("tetsumado");
    g_set_application_name("Kiriwa Line Tetsumado");
    int gtkArgc = 1;
    if (!gtk_init_check(&gtkArgc, &argv_)) return noDisplayText(xOnly, hack);
    GdkDisplay* display = gdk_display_get_default();
    logEvent(std::string("display ") + gdk_display_get_name(display) + " (" +
             (gtk::onX() ? "X11" : "Wayland") + ")");
    if (gtk::onX()) gtk::quietOwnConnectionErrors();
    return std::nullopt;
  }

  tetsumado::hackScene sceneForHack() override { return tetsumado::gtk::sceneFor(hack_); }

  tetsumado::platform& windows() override {
    if (!windows_) windows_ = std::make_unique<tetsumado::gtk::gtkPlatform>();
    return *windows_;
  }
  tetsumado::storage& files() override { return tetsumado::systemStorage(); }

 private:
  char** argv_;
  tetsumado::gtk::hackLaunch hack_;
  std::unique_ptr<tetsumado::gtk::gtkPlatform> windows_;
};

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
  gtk::endOnSignals();
  if (const idleCommand idle = readIdleCommand(args); idle.Asked) {
    if (!idle.Readable) {
      std::fputs(linuxUsage().c_str(), stderr);
      return 2;
    }
    const int code = gtk::runIdleProgram(args, idle);
    std::fflush(nullptr);
    _exit(code);
  }

  const char* environmentWindow = std::getenv("XSCREENSAVER_WINDOW");
  gtkSystem system(
      argv, gtk::decideHack(
                args, environmentWindow ? std::optional<std::string_view>(environmentWindow) : std::nullopt));
  const int code = runProgram(system, args, {trainPageBytes(), settingsPageBytes()});
  // Leave without tearing GTK and WebKit down: nothing is left to save.
  std::fflush(nullptr);
  _exit(code);
}
