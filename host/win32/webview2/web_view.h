#pragma once
// The web view of a host window: one Microsoft Edge WebView2 control filling the window's client
// area, created through our own runtime loader (no SDK, no loader library beside the program).
//
// Everything here runs on the thread that owns the windows and runs their message loop; that
// thread must be a COM single-threaded apartment (CoInitializeEx, COINIT_APARTMENTTHREADED).
//
//   webView* view = newView(window, {userDataFolder, address, onMessage, onOutcome, dialog});
//     Starts making the control in the window and returns its record at once; nothing is waited
//     for. The creation begins from the thread's message loop, so several views come up side by
//     side. Once made, the control paints black until the page paints, has context menus,
//     developer tools, zooming and the status bar switched off, fills the client rectangle and
//     opens the address (UTF-8, as fileURL builds it).
//     A creation that fails, other than for want of a runtime, is tried again from the start
//     (environment, then controller) a few times, a few hundred milliseconds apart; every attempt,
//     its result and how long it took goes to the diagnostic sink (not to standard error).
//     onOutcome hears once, from the message loop and never from inside the runtime's own
//     handlers, whether the view is ready or why it is not: no runtime found (nothing is retried),
//     or the last attempt's error, after one line on standard error (an address that is not UTF-8,
//     a runtime that refuses at once, a failure that WebView2 reports while completing the
//     creation). The window is then the host's to fill.
//
//   findView(window)
//     The record newView made for the window, found from the window itself and kept for the life
//     of the process even when the creation failed (then hasController() is false); nullptr if
//     newView never saw the window.
//
//   view->fitToClient()   for WM_SIZE: the control's bounds become the window's client rectangle.
//   view->focusView()     keyboard focus into the page (the programmatic reason).
//   view->showViewTo(seen)   tells the runtime whether anyone can see the page: an unseen view
//     stops drawing and the page's document reads as hidden.
//   view->reloadView()    opens the page again.
//     All four do nothing while the record has no controller.
//   view->close()         gives the view up: a ready control is closed, one still being made is
//     closed as it arrives, no attempt follows and onOutcome is not called any more.
//
//   Dialog: the view takes none of the browser's own keys (F5, Ctrl+P, Ctrl+F, F12…), as befits a
//     dialog's page.
//
//   Web processes that end (process_recovery.cpp): a view whose page's renderer ends (or hangs)
//   loads its page again; a view whose browser process ends is made again, with the same folder,
//   address and callbacks, the way newView makes one (its attempts counted afresh). A third end
//   within a minute (process_failures.h) is given up on: the view is closed. Each end is one line on standard
//   error. From the message loop, the sink set by setRemakingSink hears of every view that is being
//   made again, and the sink set by setRecoverySink of every view made again (ready once more) and
//   every view given up on, a view made again that could not be made included (the window is then
//   the host's to fill), with the number of recent ends. A view made again is not told to onOutcome.
//
//   onMessage(text)
//     Called on the same thread, from the message loop, for every web message the page posts, as
//     UTF-8 text; a message that is not a string arrives as empty text. Only messages from the
//     document at `address` count (query and fragment aside); messages from any other document
//     the view may have reached are dropped. May be empty: the page's messages are then ignored.
//     It must not throw: an exception cannot cross back into the runtime, and ends the process.
//
// Records and handlers are never destroyed, nor are controls, except one whose view is made again
// or given up on; the host ends by ending the process.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "process_failures.h"

namespace tetsumado::webview2 {

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

using messageCallback = std::function<void(std::string_view text)>;

// How a view's creation ended.
struct creationOutcome {
  bool Ready = false;
  bool NoRuntime = false;  // no installed runtime was found, so nothing was tried
  HRESULT Error = S_OK;    // otherwise, why the last attempt failed
};
using outcomeCallback = std::function<void(const creationOutcome& outcome)>;

// What a view is made with.
struct viewOptions {
  std::filesystem::path UserDataFolder;
  std::string Address;
  messageCallback OnMessage;
  outcomeCallback OnOutcome;
  bool Dialog = false;
};

// Everything the layer knows of one window's view.
struct webView {
  HWND Window = nullptr;
  std::wstring UserDataFolder;
  std::string Address;
  messageCallback OnMessage;
  outcomeCallback OnOutcome;
  bool Dialog = false;
  ICoreWebView2Environment* Environment = nullptr;
  ICoreWebView2Controller* Controller = nullptr;
  ICoreWebView2* CoreWebView = nullptr;
  bool Ready = false;
  bool Failed = false;                 // every attempt failed
  bool Closed = false;                 // given up
  int Attempt = 0;                     // the attempt under way, from 1, over every creation of the view
  int AttemptsBefore = 0;              // made by the view's earlier creations (it may be made again)
  unsigned long long StepStarted = 0;  // when the current step of the attempt began (GetTickCount64)
  // Its web processes' ends (process_recovery.cpp).
  processFailures Ends;
  int Generation = 0;     // of the web view being watched; a view made again is the next one
  bool Remaking = false;  // the view is being made again
  bool GivenUp = false;   // its processes kept ending

  bool hasController() const { return Controller != nullptr; }
  void fitToClient() const;
  void focusView() const;
  void showViewTo(bool seen) const;
  void reloadView() const;
  void close();
};

// How often a creation is tried, and how long it rests between attempts.
inline constexpr int creationAttempts = 3;
inline constexpr unsigned creationRetryMs = 400;

webView* newView(HWND window, viewOptions wanted);

webView* findView(HWND window);

// Receives each line the layer writes to standard error as well (for the host's log).
void setDiagnosticSink(std::function<void(const std::string& line)> sink);

void setRemakingSink(std::function<void(HWND window, int ends)> sink);
enum class recoveryOutcome { madeAgain, gaveUp };
void setRecoverySink(std::function<void(HWND window, recoveryOutcome what, int ends)> sink);

}  // namespace tetsumado::webview2
