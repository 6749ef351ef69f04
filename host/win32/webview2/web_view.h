#pragma once
// The web view of a host window: one Microsoft Edge WebView2 control filling the window's client
// area, created through our own runtime loader (no SDK, no loader library beside the program).
//
// Everything here runs on the thread that owns the windows and runs their message loop; that
// thread must be a COM single-threaded apartment (CoInitializeEx, COINIT_APARTMENTTHREADED).
//
//   webView* view = newView(window, userDataFolder, address, onMessage);
//     Creates the control in the window, makes it paint black until the page paints, switches
//     off context menus, developer tools, zooming and the status bar, sizes it to the client
//     rectangle and opens the address (UTF-8, as fileURL builds it). Returns once the control is
//     ready, with the record, or once creation has failed, with nullptr. While it waits it runs a
//     nested message loop, so the thread's window procedures keep running (a WM_SIZE in that time
//     finds no controller yet). An address that is not UTF-8, no runtime, a runtime that refuses
//     at once, or a failure that WebView2 reports while completing the creation: one line on
//     standard error, nullptr, and the window is the host's to fill (it says why). A quit message
//     during the wait ends it with nullptr and is posted again for the caller's loop.
//
//   findView(window)
//     The record newView made for the window, kept for the life of the process even when the
//     creation failed (then hasController() is false); nullptr if newView never saw the window.
//
//   view->fitToClient()   for WM_SIZE: the control's bounds become the window's client rectangle.
//   view->moveFocus()     keyboard focus into the page (the programmatic reason).
//   view->showToRuntime(visible)   tells the runtime whether anyone can see the page: an invisible
//     view stops drawing and the page's document reads as hidden.
//     All three do nothing while the record has no controller.
//
//   withoutBrowserKeys(window)
//     Before newView: the view made for the window takes none of the browser's own keys (F5,
//     Ctrl+P, Ctrl+F, F12…), as befits a dialog's page.
//
//   Web processes that end: a view whose page's renderer ends (or hangs) loads its page again; a
//   view whose browser process ends is made again, with the same folder, address and callback. A
//   third end within a minute (process_failures.h) is given up on: the controller is closed. Each
//   end is one line on standard error. The sink set by setRecoverySink hears of every view made
//   again and every view given up on (the window is then the host's to fill), with the number of
//   recent ends. All of this runs from the thread's message loop.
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

namespace tetsumado::webview2 {

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

using messageCallback = std::function<void(std::string_view text)>;

struct webView {
  HWND Window = nullptr;
  std::wstring UserDataFolder;
  std::string Address;
  messageCallback OnMessage;
  ICoreWebView2Environment* Environment = nullptr;
  ICoreWebView2Controller* Controller = nullptr;
  ICoreWebView2* CoreWebView = nullptr;
  bool Ready = false;
  bool Failed = false;  // the runtime reported a failure while completing the creation

  bool hasController() const { return Controller != nullptr; }
  void fitToClient() const;
  void moveFocus() const;
  void showToRuntime(bool visible) const;
};

webView* newView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
                 messageCallback onMessage = {});

webView* findView(HWND window);

// Receives each line the layer writes to standard error as well (for the host's log).
void setDiagnosticSink(std::function<void(const std::string& line)> sink);

void withoutBrowserKeys(HWND window);

enum class recoveryOutcome { madeAgain, gaveUp };
void setRecoverySink(std::function<void(HWND window, recoveryOutcome what, int ends)> sink);

}  // namespace tetsumado::webview2
