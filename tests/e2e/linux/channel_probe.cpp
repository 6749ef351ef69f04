// Opens a page in the host's web view and prints, in hexadecimal, every message the host would
// receive from it and what the settings dialog would do with it, until the page sends "done" (or
// SECONDS pass, 90 unless given: a web process starting on a loaded machine, then megabytes).
// Usage: channel_probe PAGE_URL PROFILE_FOLDER [SECONDS]
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "settings.h"
#include "web_message.h"
#include "web_view.h"
#include "x_session.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  tetsumado::gtk::prepareThreads();
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return 3;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  tetsumado::gtk::newView(window, argv[2], argv[1], [](std::string_view text) {
    std::printf("message:");
    for (const unsigned char c : text) std::printf("%02x", c);
    std::printf("\n");
    // The dialog's own decision: the settings file it would write, close without saving, or ignore.
    const auto message = tetsumado::decodeWebMessage(text);
    const auto chosen = message ? tetsumado::settingsToSave(*message) : std::nullopt;
    if (chosen) {
      std::printf("decision:save:");
      for (const unsigned char c : tetsumado::settingsFileBytes(*chosen)) std::printf("%02x", c);
      std::printf("\n");
    } else {
      std::printf("decision:%s\n", message ? "close" : "ignore");
    }
    std::fflush(stdout);
    if (text == "done") gtk_main_quit();
  });
  gtk_widget_show_all(window);
  const long seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 90;
  g_timeout_add_seconds(
      seconds > 0 ? static_cast<guint>(seconds) : 90,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  std::fflush(stdout);
  _exit(0);
}
