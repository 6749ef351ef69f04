// Opens a page in the host's web view, in an undecorated window at the top-left of the screen,
// resting while nobody can see it as the show's windows do ("own": only what WebKit does by
// itself). Prints the window's id, then every message the page posts, a line each, until it is
// ended. Used to watch what a page sees when its window is unmapped or covered, and by the host
// benchmark to measure pages through the host's own engine settings.
// Usage: view_probe PAGE_URL PROFILE_FOLDER WIDTH HEIGHT [own]; X11 unless
// TETSUMADO_PROBE_ANY_DISPLAY is set (then GTK's own choice, Wayland first; the id printed is 0).
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host_window.h"
#include "resting.h"
#include "web_view.h"
#include "x_session.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  tetsumado::gtk::prepareThreads();
  if (!std::getenv("TETSUMADO_PROBE_ANY_DISPLAY")) gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 3;
  const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const bool ownRest = argc > 5 && std::strcmp(argv[5], "own") == 0;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  tetsumado::gtk::paintBlack(window);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* view = tetsumado::gtk::newView(window, argv[2], argv[1], [](std::string_view text) {
    std::printf("message:%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  });
  if (!ownRest) tetsumado::gtk::restWhileUnseen(window, view);
  gtk_widget_show_all(window);
  GdkWindow* own = gtk_widget_get_window(window);
  std::printf("window:%lu\n", GDK_IS_X11_WINDOW(own) ? static_cast<unsigned long>(gdk_x11_window_get_xid(own)) : 0ul);
  std::fflush(stdout);
  gtk_main();
  return 0;
}
