/*
 * Turns what happens on the desktop into one queue of news that the idle watch takes an item at a
 * time. connectSource opens a single idle source: offeredSources uses it to probe, useSource to
 * keep one. From then on idle reports, block changes, settings file events, signals and the show's
 * exit arrive as callbacks on the default main context and are queued. next runs that context
 * while the queue is empty. runIdleProgram opens the log, hands a session to runIdleWatch and
 * returns its code.
 */
#include "idle_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>

#include "data_folder.h"
#include "event_log.h"
#include "idle_blocks.h"
#include "idle_mode.h"
#include "life.h"
#include "linux_storage.h"
#include "idle_sources.h"

namespace tetsumado::gtk {

namespace {

using kind = sessionNews::kind;

// Our own X connections ask about windows that may be gone by the time the answer comes.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Callbacks that do nothing, for probes. They are real lambdas because calling an empty
// std::function throws.
idleReports dropReports() {
  return {[] {}, [] {}, [] {}};
}

// Gives null when the source cannot be had. The WAYLAND_DISPLAY test comes first because
// libwayland would otherwise try its default socket name, even in a session that names none.
std::unique_ptr<idleReporter> connectSource(idleSource source, idleReports reports) {
  switch (source) {
    case idleSource::waylandIdleNotify:
    case idleSource::kdeIdle:
      return g_getenv("WAYLAND_DISPLAY") ? waylandIdle(source, std::move(reports)) : nullptr;
    case idleSource::mutterIdleMonitor:
      return mutterIdle(std::move(reports));
    case idleSource::xIdleCounter:
      return g_getenv("DISPLAY") ? xIdle(std::move(reports)) : nullptr;
  }
  return nullptr;
}

// The session's display, as part of the lock's name: one watch per session, not per user.
std::string displayName() {
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  const char* x = g_getenv("DISPLAY");
  // Wayland wins when both are set, as under Xwayland: "wayland-0" and ":0" give "wayland-0". An
  // empty variable counts as unset.
  std::string name = wayland && *wayland ? wayland : x && *x ? x : "none";
  // WAYLAND_DISPLAY may be a full path. /run/user/1000/wayland-0 becomes _run_user_1000_wayland-0,
  // which stays a single file name.
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// The callbacks hold a bare pointer to this object and mostly just add to news_; decisions are
// left to whoever calls next.
class linuxSession : public idleSession {
 public:
  linuxSession(std::filesystem::path settingsFile, std::filesystem::path showProgram)
      : settingsFile_(std::move(settingsFile)), showProgram_(std::move(showProgram)) {
    // The handler counts for the whole process, and Xlib's default one exits on an error event, so
    // it is set before this session opens a display.
    XSetErrorHandler(ignoreXError);
  }
  ~linuxSession() override {
    if (monitor_) g_object_unref(monitor_);
    for (const guint id : signalWatches_) g_source_remove(id);
  }

  // False means that the lock could not be taken, as when another watch holds it for this display;
  // LOCK_NB makes that answer immediate. A lock file that cannot be opened does not stop the
  // watch.
  bool claimWatch() override {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path folder = runtime && *runtime ? runtime : g_get_user_cache_dir();
    const std::filesystem::path lock = folder / ("tetsumado-idle-" + displayName() + ".lock");
    lockFd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
      logEvent("cannot open the idle watch's lock " + lock.string() + ": going on without it");
      return true;
    }
    // Held until the process ends; the show's process does not inherit it.
    return flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
  }

  // Each probe is a full connection, closed again as soon as the test is done. The result keeps
  // the order of idleSourceOrder.
  std::vector<idleSource> offeredSources() override {
    std::vector<idleSource> offered;
    for (const idleSource source : idleSourceOrder)
      if (connectSource(source, dropReports())) offered.push_back(source);
    return offered;
  }

  // Meant to be called once, since the settings monitor and the signal sources are added anew on
  // every call. A source that can no longer be reached is reported as the session's end, through
  // the queue like other news.
  void useSource(idleSource source) override {
    reporter_ = connectSource(source, {[this] { tell(kind::away); }, [this] { tell(kind::back); },
                                       [this] { tell(kind::sessionEnded); }});
    if (!reporter_) tell(kind::sessionEnded);
    blocks_ = watchBlocks([this] { tell(kind::blocksChanged); });
    followSettings();
    // The watch's own end (logout, systemctl stop) takes the show with it.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
      signalWatches_.push_back(g_unix_signal_add(
          signal,
          [](gpointer self) -> gboolean {
            static_cast<linuxSession*>(self)->tell(kind::sessionEnded);
            // GLib runs this from the main context, not inside the signal handler, so adding to
            // the queue is allowed. The source stays, so that a second signal is also turned into
            // news.
            return G_SOURCE_CONTINUE;
          },
          this));
  }

  void watchIdle(std::uint32_t waitMs) override {
    if (reporter_) reporter_->arm(waitMs);
  }

  idleBlocks blocks() override { return blocks_ ? blocks_->now() : idleBlocks{}; }

  // Hands out news in order of arrival and looks for new events only when none is left. The
  // iteration sleeps until something is ready, and may run callbacks that queue nothing, hence the
  // loop.
  sessionNews next() override {
    while (news_.empty()) g_main_context_iteration(nullptr, TRUE);
    const sessionNews now = news_.front();
    news_.pop_front();
    return now;
  }

  void startShow() override {
    // One show at a time: child_ stays set until the child watch has seen the process end.
    if (child_ > 0) return;
    const std::string program = showProgram_.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("/s"), nullptr};
    GError* error = nullptr;
    GPid pid = 0;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself, and the watch below
    // could not learn its status.
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
      logEvent(std::string("cannot start the show: ") + error->message);
      g_error_free(error);
      // A failed start is queued as a show that ended, so the reader of the news has one path for
      // both.
      news_.push_back({kind::showEnded, 127});
      return;
    }
    child_ = pid;
    g_child_watch_add(
        pid,
        [](GPid pid, gint status, gpointer self) {
          auto* me = static_cast<linuxSession*>(self);
          g_spawn_close_pid(pid);
          // Cleared once the process is reaped: its number may be given to another process, which
          // endShow must not signal.
          me->child_ = 0;
          // A show that exits with 3 gives 3; one killed by SIGTERM, signal 15, gives 128 + 15 =
          // 143.
          const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          me->news_.push_back({kind::showEnded, code});
        },
        this);
  }

  // Only asks. The end arrives later as showEnded, and until then startShow does nothing.
  void endShow() override {
    if (child_ > 0) kill(child_, SIGTERM);
  }

 private:
  void tell(kind news) { news_.push_back({news, 0}); }

  void followSettings() {
    GFile* file = g_file_new_for_path(settingsFile_.c_str());
    // With WATCH_MOVES a file renamed into place, as when a writer saves through a temporary one,
    // is reported as a move. Without a monitor the session goes on, but settings changes bring no
    // news.
    monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (!monitor_) return;
    g_signal_connect(monitor_, "changed",
                     G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
                       // Plain CHANGED events are passed over, as they can come many times during
                       // one write; the hint follows when the writing has settled. One save may
                       // still queue more than one item.
                       if (event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT || event == G_FILE_MONITOR_EVENT_CREATED ||
                           event == G_FILE_MONITOR_EVENT_DELETED || event == G_FILE_MONITOR_EVENT_RENAMED ||
                           event == G_FILE_MONITOR_EVENT_MOVED_IN)
                         static_cast<linuxSession*>(self)->tell(kind::settingsChanged);
                     }),
                     this);
  }

  std::filesystem::path settingsFile_;
  std::filesystem::path showProgram_;
  std::unique_ptr<idleReporter> reporter_;
  std::unique_ptr<blockWatch> blocks_;
  std::deque<sessionNews> news_;
  GFileMonitor* monitor_ = nullptr;
  std::vector<guint> signalWatches_;
  GPid child_ = 0;
  // Never closed here, because closing the descriptor would give up the lock.
  int lockFd_ = -1;
};

}  // namespace

bool offered(idleSource source) {
  return connectSource(source, dropReports()) != nullptr;
}

std::unique_ptr<idleSession> linuxIdleSession(const std::filesystem::path& settingsFile,
                                              const std::filesystem::path& showProgram) {
  return std::make_unique<linuxSession>(settingsFile, showProgram);
}

}  // namespace tetsumado::gtk

namespace tetsumado::gtk {

int runIdleProgram(const std::vector<std::string>& arguments, const idleCommand& command) {
  storage& files = systemStorage();
  startLog(files.dataFolder() / std::string(logFileName), "idle", files);
  logEvent("start: tetsumado " + std::string(programVersion()) + " (" + std::string(buildDescription()) +
           "), arguments " + describeArguments(arguments));
  std::error_code failed;
  // The running program's own path, so that the show comes from the same binary as the watch.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) program = "tetsumado";
  // The session is a temporary: it is destroyed at the end of this statement, before the last line
  // is logged.
  const int code = runIdleWatch(*linuxIdleSession(settingsPath(), program), files, command);
  if (code == 1)
    std::fputs("tetsumado: the session offers no idle time to watch (no Wayland idle protocol, no GNOME idle "
               "monitor, no X display)\n",
               stderr);
  logEvent("ends with code " + std::to_string(code));
  stopLog();
  return code;
}

}  // namespace tetsumado::gtk
