#pragma once
// The seam between the modes (host/app) and an operating system (host/win32, host/gtk): windows,
// web views and input. The files the program keeps go through the other seam, storage.h.
//
// How to implement it
// - Derive from `platform` and implement every pure virtual function. carOrder already has a
//   working default (a fresh random order); a backend normally keeps it.
// - Window handles are plain 64-bit integers (an HWND, an X window id, or an index into a table
//   of your own); 0 always means "no window". Handles that come from the command line (the
//   preview's parent, the dialog's owner) are foreign windows of another process.
// - A window is made whole by one createWindow call from its windowSpec; no call before or after
//   changes how the next window is made, and every field of windowSpec means something on every
//   system (a backend that has no such thing as a disabled window, say, keeps the owner out of
//   reach some other way).
// - Rectangles are in virtual-screen pixels: Left/Top inclusive, Right/Bottom exclusive, signed
//   32-bit, the primary monitor's top-left at 0, 0. Text is UTF-8 throughout.
// - Everything runs on the main thread, except the task given to startBackground: that task calls
//   only pointer, lastInputTick, waitInput, isWindow, sleepMs and exitProcess, so those six must be
//   safe to call from a second thread while the main thread sits in loop(). The task never returns.
// - Ending: exitProcess and quit call endOfProgram (life.h: the log's last line, the pages' fallback
//   folder removed), then end the process at once, without tearing windows down; they never
//   return. loop() returns only when a host window is destroyed; the mode then returns and the
//   program's life ends the process (runProgram).
// - newView returns at once and never waits for the web engine: the view comes up while loop()
//   runs, and several views come up side by side. What becomes of it arrives as viewNews, and
//   everything the page posts as text, both on the main thread during loop() (see viewSpec). What
//   that means for the mode is decided above the seam (host/app/views.h), not here.
// - A failed OS call yields the documented fallback and the mode goes on. What a user needs to
//   know (no web view, a save that failed) the modes show with showReason and showNotice; the
//   rest goes to the log (event_log.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"

namespace tetsumado {

using windowHandle = std::uint64_t;

// The kinds of host window, each with its fixed look.
enum class windowKind {
  show,     // borderless, topmost, no taskbar button, covering Bounds (one per monitor); no parent
  preview,  // borderless child of Parent at Bounds, in the parent's client coordinates
  dialog,   // captioned (title and close button only, no resizing), owned by Parent (0 = none);
            // Bounds is the outer rectangle, caption included. While it is up its owner takes no
            // input; quit() hands the foreground back to the owner.
  desk,     // an ordinary captioned, resizable window of Bounds' size, placed where the system puts
            // new windows; no parent. Closing it ends the process like any host window.
};

// Everything about a window that is fixed when it is made; createWindow carries it out whole.
struct windowSpec {
  windowKind Kind = windowKind::show;
  rect Bounds;
  windowHandle Parent = 0;  // preview: the parent; dialog: the owner
  std::string Title;        // dialog and desk
  // The pointer is invisible over the window and everything inside it, its web view included.
  bool PointerHidden = false;
  // Dialog and desk: above every other window until the user first activates it, an ordinary
  // window from then on.
  bool TopmostUntilActivated = false;
  // Preview: keeps the size of Parent's client area when the parent is resized.
  bool FollowsParentSize = false;

  bool operator==(const windowSpec&) const = default;
};

// A message shown over a window until the user dismisses it. With Link set, it asks whether to open
// that address in the user's browser, and opens it if they agree.
struct notice {
  std::string Text;
  std::string Link;
};

// Receives each web message, UTF-8; a message that is not text arrives as "".
using messageCallback = std::function<void(std::string_view message)>;

// What a web view tells its mode about itself.
enum class viewEvent {
  ready,       // made, and opening its page
  noEngine,    // no web engine is installed (Windows: no WebView2 runtime found)
  failed,      // the engine is there but could not make the view, after its own retries; Detail: the code
  pageFailed,  // a ready view's page could not be shown (failed to load, its web process kept ending);
               // Detail: the engine's own words
  drawn,       // the page reports that its first whole frame is on screen
  resting,     // the page reports that nobody can see it yet, so it draws nothing for now
  remaking,    // a ready view's engine ended (Windows: its browser process): the view is being made
               // again, and ready or failed follows once more
};
struct viewNews {
  viewEvent Event = viewEvent::ready;
  std::string Detail;
};
// Called on the main thread: first exactly once with ready, noEngine or failed (from inside newView
// when that is known at once, otherwise from loop(), never from inside the engine's own events);
// after ready, with pageFailed and remaking as they happen (from loop()); after remaking, as after
// the start, with ready or failed once. A backend never tells drawn or resting: those are the
// page's own words, which it hands on as text like any other.
using viewCallback = std::function<void(const viewNews& news)>;

// Everything a web view is made with; newView carries it out whole.
struct viewSpec {
  std::string Address;  // the page to open, UTF-8
  // Where the engine keeps the view's data and cache (host/app/views.h chooses it). Views of one
  // process share their engine, so the first view's profile holds for them all.
  std::filesystem::path ProfileFolder;
  // Whether the profile outlives the process. When not, the folder is one of the process's own,
  // removed as it ends, and an engine that can keep the views' data in memory writes nothing there.
  bool ProfileLasts = true;
  // The settings dialog's page: it takes none of the browser's own keys (F5, Ctrl+P, Ctrl+F, F12…).
  bool Dialog = false;
  // Every text message the page's top document posts, its reports (page_report.h) included.
  messageCallback Heard;
  // What becomes of the view (see viewCallback). Either may be called after showReason: the mode
  // no longer listens.
  viewCallback Told;
};

class platform {
 public:
  virtual ~platform() = default;

  // Every monitor's whole rectangle (not the work area), in any order; empty when none is known.
  virtual std::vector<rect> monitors() = 0;
  // The work area of the monitor nearest to the window, or of the primary monitor for 0.
  virtual rect workArea(windowHandle nearWindow) = 0;
  // The system's dots per inch, 0 when unknown.
  virtual std::uint32_t systemDpi() = 0;

  // Makes, shows and returns a window exactly as wanted says (see windowSpec); 0 when the system
  // refuses. Whatever the system needs first (a window class, say) is prepared on the first call.
  virtual windowHandle createWindow(const windowSpec& wanted) = 0;
  // The outer rectangle of any window, nothing when the handle names no window.
  virtual std::optional<rect> windowRect(windowHandle window) = 0;
  // The client area's size as a rectangle at 0, 0; all zero when the handle names no window.
  virtual rect clientRect(windowHandle window) = 0;
  // Whether the handle names a window now, ours or another process's.
  virtual bool isWindow(windowHandle window) = 0;
  // Pushes the window to the foreground even when another process owns the foreground.
  virtual void bringToFront(windowHandle window) = 0;
  // Asks for a dark caption; ignored where there is none.
  virtual void darkCaption(windowHandle window) = 0;

  // Starts filling the window with a web view made as wanted says, and returns at once.
  virtual void newView(windowHandle window, viewSpec wanted) = 0;
  // Opens the page of the window's ready view again; nothing when it has none.
  virtual void reloadView(windowHandle window) = 0;
  // Moves the keyboard focus into the window's web view, if it has one that is ready.
  virtual void focusView(windowHandle window) = 0;
  // Draws text (lines apart with \n) centred in the window, in place of its web view: a view still
  // being made is dropped when it arrives, a ready one is closed.
  virtual void showReason(windowHandle window, std::string_view text) = 0;
  // Shows the notice over the window (0: over no window); returns once the user has dismissed it.
  // Called from the mode or from a message callback, never from inside the web engine's own events.
  virtual void showNotice(windowHandle over, const notice& shown) = 0;

  // Runs the message loop until a host window is destroyed.
  virtual void loop() = 0;
  // Runs task once on the main thread, from loop(), when at least milliseconds have passed.
  virtual void runAfter(std::uint32_t milliseconds, std::function<void()> task) = 0;
  // Gives the foreground back to the owner of the dialog, if it was made with one (taking input
  // again), then ends the process with code 0.
  [[noreturn]] virtual void quit() = 0;
  // Ends the process at once with code, from either thread.
  [[noreturn]] virtual void exitProcess(int code) = 0;

  // Runs task on a background thread (see the thread rules above).
  virtual void startBackground(std::function<void()> task) = 0;
  // Background-safe reads and waits. Where the system can say where the pointer is and when input
  // last came (Windows), these read it; elsewhere (Wayland has neither) they report what the show
  // windows' own events saw: a pointer path in which each entry into a window is a start, not a
  // move, and a count of keys, buttons and wheel turns.
  virtual point pointer() = 0;                // 0, 0 when the read fails
  virtual std::uint64_t lastInputTick() = 0;  // any value that changes whenever input arrives
  virtual void sleepMs(std::uint32_t milliseconds) = 0;
  // Returns when input may have come since the last return: at once where the backend is told of
  // input, else (the readings are polled) after milliseconds.
  virtual void waitInput(std::uint32_t milliseconds) { sleepMs(milliseconds); }

  // A random order of the numbers 0 to 8, different on every run.
  virtual std::array<int, 9> carOrder();
};

}  // namespace tetsumado
