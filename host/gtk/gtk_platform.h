#pragma once
// The Linux side of the seam: GTK 3 windows and WebKitGTK views on Wayland or X11, and on X11
// Xlib reads on connections of our own.
#include <gtk/gtk.h>

#include <map>

#include "platform.h"

namespace tetsumado::gtk {

class gtkPlatform : public platform {
 public:
  std::vector<rect> monitors() override;
  rect workArea(windowHandle nearWindow) override;
  std::uint32_t systemDpi() override;

  windowHandle createWindow(const windowSpec& wanted) override;
  std::optional<rect> windowRect(windowHandle window) override;
  rect clientRect(windowHandle window) override;
  bool isWindow(windowHandle window) override;
  void bringToFront(windowHandle window) override;
  void darkCaption(windowHandle window) override;

  void newView(windowHandle window, viewSpec wanted) override;
  void reloadView(windowHandle window) override;
  void focusView(windowHandle window) override;
  void showReason(windowHandle window, std::string_view text) override;
  void showNotice(windowHandle over, const notice& shown) override;

  void loop() override;
  void runAfter(std::uint32_t milliseconds, std::function<void()> task) override;
  [[noreturn]] void quit() override;
  [[noreturn]] void exitProcess(int code) override;

  void startBackground(std::function<void()> task) override;
  point pointer() override;
  std::uint64_t lastInputTick() override;
  void sleepMs(std::uint32_t milliseconds) override;
  void waitInput(std::uint32_t milliseconds) override;

 private:
  struct hostWindow {
    GtkWidget* Window = nullptr;
    GtkWidget* View = nullptr;
    bool PointerHidden = false;
  };
  GtkWidget* widgetOf(windowHandle window) const;

  std::map<windowHandle, hostWindow> windows_;
  windowHandle owner_ = 0;  // the dialog's owner, foregrounded again at quit
};

}  // namespace tetsumado::gtk
