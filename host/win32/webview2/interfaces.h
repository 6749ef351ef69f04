/*
 * Lets the host call the WebView2 runtime, and be called back by it, through declarations of its
 * own. The types form a chain: the environment creates a controller, the controller hands out the
 * ICoreWebView2, and that hands out its settings. Creation and events answer through handler
 * structs the host derives from, whose Invoke the runtime calls. Newer interface versions derive
 * from older ones and are reached by QueryInterface with the identifiers at the end, each of which
 * must be used with its own struct.
 */
#pragma once
// The WebView2 binary interface as far as the host uses it, declared from Microsoft's published
// reference: every interface lists its methods in their documented vtable order, up to the last
// one the host calls. Methods the host never calls keep their place with the simplest parameter
// types of the right size; only their position matters.
//
// Rules that keep these structs identical to the COM vtables under GCC: single inheritance from
// IUnknown, pure virtual methods only, no overloads and never a virtual destructor (it would add
// two slots and shift everything after it).
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace tetsumado::webview2 {

// EventRegistrationToken: one signed 64-bit value; written through a pointer by add_*, passed by
// value to remove_*.
struct eventToken {
  // Keep the value add_* wrote: the matching remove_* knows the registration by it alone. The
  // fixed 64-bit type keeps the size the same in 32-bit and 64-bit builds.
  std::int64_t value;
};

// COREWEBVIEW2_COLOR: four bytes in the order A, R, G, B, passed by value.
struct color {
  // Alpha comes first, so {255, 0, 0, 0} is opaque black and {0, 0, 0, 0} is fully transparent. A
  // COLORREF orders its bytes differently and cannot be copied over as it is.
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};

// COREWEBVIEW2_MOVE_FOCUS_REASON, a 4-byte C enum.
enum moveFocusReason : std::int32_t {
  // The reason for focus given by code; the other two stand for moving in with Tab or Shift+Tab,
  // where the page picks its first or last element.
  moveFocusProgrammatic = 0,
  moveFocusNext = 1,
  moveFocusPrevious = 2,
};

// COREWEBVIEW2_PROCESS_FAILED_KIND, a 4-byte C enum. Runtimes newer than the 1.0 release report the
// kinds after renderUnresponsive too; any value may come.
enum processFailedKind : std::int32_t {
  // The fixed underlying type lets the enum hold values it does not name: a kind of 10 is stored
  // intact and equals none of these, so code that tells the kinds apart needs a path for the rest.
  processFailedBrowserExited = 0,       // the view is closed for good; only a new one draws again
  processFailedRenderExited = 1,        // the page's renderer; the view now shows an error page
  processFailedRenderUnresponsive = 2,  // the page's renderer hangs
  processFailedFrameRenderExited = 3,   // a renderer of frames only, not of the top document
  processFailedUtilityExited = 4,
  processFailedSandboxHelperExited = 5,
  processFailedGpuExited = 6,
  processFailedPpapiPluginExited = 7,
  processFailedPpapiBrokerExited = 8,
  processFailedUnknownExited = 9,
};

// The handlers below take pointers to these types before they are defined, for which a declaration
// is enough.
struct ICoreWebView2;
struct ICoreWebView2Settings;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;

// Handlers the host implements; Invoke is slot 3 of each.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // IUnknown fills slots 0 to 2, which puts Invoke at 3. Look at errorCode before using result. As
  // with COM parameters in general, result is borrowed for the call: a handler that keeps the
  // environment must AddRef it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  // The same contract as for the environment: the controller is lent for the call, and without an
  // AddRef it may be gone once Invoke returns.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  // Both pointers are lent for the length of the call; what is needed afterwards has to be copied
  // out of args before returning.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  // The kind of failure has to be asked of args; the call itself says only that some process of
  // sender's view failed.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// Ending the list after the last method called is harmless, since a call reads only its own slot:
// this one lies at byte 3 * 8 = 24 of a 64-bit vtable. A method left out in the middle would send
// later calls to the wrong function.
struct ICoreWebView2Environment : IUnknown {
  // The return value only says whether creation started; the controller, or the error that ended
  // it, comes later through handler.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
};

struct ICoreWebView2Controller : IUnknown {
  // BOOL is a 4-byte int. A C++ bool here would be one byte, and the runtime would write past it.
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;                                // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;                                 // 4
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;                                      // 5
  // RECT goes by value, so its 16 bytes and its type belong to the call's binary form. The
  // rectangle is in the parent window's client coordinates.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                                       // 6
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;                            // 7
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;                             // 8
  // IUnknown* holds the place of a handler type this header does not declare. A pointer has the
  // same size whatever it points to, so the slots stay right, but the runtime expects the real
  // handler: declare its interface before calling a method like this.
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler, eventToken* token) = 0;   // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(eventToken token) = 0;                    // 10
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;        // 11
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(moveFocusReason reason) = 0;                             // 12
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* handler, eventToken* token) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(eventToken token) = 0;                   // 14
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* handler, eventToken* token) = 0;            // 15
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(eventToken token) = 0;                             // 16
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* handler, eventToken* token) = 0;           // 17
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(eventToken token) = 0;                            // 18
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown* handler,
                                                              eventToken* token) = 0;    // 19
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(eventToken token) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;            // 21
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;             // 22
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;             // 23
  // Ends the view and its link to the window. Releasing the last pointer is no substitute, so
  // Close comes first.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                         // 24
  // As COM out parameters do, this returns a reference the caller owns and has to release.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;  // 25
};

// Reached by QueryInterface on the controller; older runtimes do not answer it.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
  // The base ends at slot 25, so the first method added here gets 26. Adding a method to the base
  // would move both of these and break them.
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(color* backgroundColor) = 0;  // 26
  // The color is passed by value as four packed bytes, which is why its struct must hold nothing
  // else.
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(color backgroundColor) = 0;   // 27
};

// The list ends with add_WebMessageReceived and has no matching remove_*: through this declaration
// a message handler, once added, stays for the life of the view.
struct ICoreWebView2 : IUnknown {
  // Hands out the base settings interface with a reference the caller owns; the later versions are
  // asked of that object.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;                 // 3
  // The runtime allocates the string, and the caller frees it with CoTaskMemFree. The same holds
  // for the other LPWSTR* results in this header.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                                        // 4
  // Success means that the navigation was accepted, not that the page loaded; the text must be a
  // full URI with its scheme.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                                          // 5
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;                          // 6
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(IUnknown* handler, eventToken* token) = 0;   // 7
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(eventToken token) = 0;                    // 8
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* handler, eventToken* token) = 0;       // 9
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(eventToken token) = 0;                        // 10
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* handler, eventToken* token) = 0;        // 11
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(eventToken token) = 0;                         // 12
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* handler, eventToken* token) = 0;       // 13
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(eventToken token) = 0;                        // 14
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(IUnknown* handler, eventToken* token) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(eventToken token) = 0;                   // 16
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(IUnknown* handler,
                                                                eventToken* token) = 0;    // 17
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(eventToken token) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown* handler,
                                                                 eventToken* token) = 0;                // 19
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(eventToken token) = 0;              // 20
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* handler, eventToken* token) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(eventToken token) = 0;                   // 22
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* handler, eventToken* token) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(eventToken token) = 0;                   // 24
  // The handler has its real type here, unlike in the event methods above, because the host
  // implements it. The token is written during the call, so it needs a valid place even if the
  // handler is never removed.
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      eventToken* token) = 0;    // 25
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(eventToken token) = 0;  // 26
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR javaScript,
                                                                        IUnknown* handler) = 0;  // 27
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;      // 28
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, IUnknown* handler) = 0;    // 29
  // The integer stands for a 4-byte C enum of the same size, which is enough to hold the slot.
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(std::int32_t imageFormat, IStream* imageStream,
                                                   IUnknown* handler) = 0;                   // 30
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                                            // 31
  // The text must itself be valid JSON; the next method takes plain text instead, which the page
  // receives as a string.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;      // 32
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;  // 33
  virtual HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                         eventToken* token) = 0;  // 34
};

// Getters and setters alternate from slot 3 on, so here a getter has an odd slot and its setter
// the even one after it: 3 and 4 for scripts, 19 and 20 for the error page. Changes count from the
// next navigation, so they belong before the first Navigate.
struct ICoreWebView2Settings : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* enabled) = 0;                 // 3
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;                  // 4
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* enabled) = 0;             // 5
  // While this is off, the page's messages do not reach the handler given to
  // add_WebMessageReceived.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;              // 6
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* enabled) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;   // 8
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* enabled) = 0;              // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;               // 10
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* enabled) = 0;              // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;               // 12
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;   // 13
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;    // 14
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;           // 15
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;            // 16
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;            // 17
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;             // 18
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;       // 19
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;        // 20
};

// No identifier is declared for this version. It is here to fill slots 21 and 22, so that the
// methods of ICoreWebView2Settings3 land on 23 and 24.
struct ICoreWebView2Settings2 : ICoreWebView2Settings {
  virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* userAgent) = 0;  // 21
  virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR userAgent) = 0;  // 22
};

// Reached by QueryInterface on the settings; older runtimes do not answer it.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
  // The third version carries on from slot 22 of the second. Deriving it straight from
  // ICoreWebView2Settings would put this getter at 21, where the runtime has get_UserAgent.
  virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* enabled) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;   // 24
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  // The address of the document that sent the message, and so the one to check before acting on
  // its content.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;              // 3
  // Works for whatever value the page posted: a posted string comes back as JSON, with its quotes.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;      // 4
  // Fails when the page posted something other than a string, so the HRESULT must be checked
  // before text is read.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;  // 5
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  // The runtime writes four bytes through this pointer, which is why processFailedKind fixes its
  // underlying type.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(processFailedKind* kind) = 0;  // 3
};

// Interface identifiers of the 1.0 release. Pre-release (0.9) builds used other numbers for the
// same names; the runtime answers only these.
inline constexpr IID iidEnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// Identifiers of the runtime's own objects, like this one, are what the host can ask for; those of
// handlers are what the host's QueryInterface has to answer.
inline constexpr IID iidEnvironment = {
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// Being inline, these constants can be included by several source files and still be one object
// each, with no library needed to define them.
inline constexpr IID iidControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID iidController = {
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// A pointer obtained with this identifier may be used as ICoreWebView2Controller2. Converting a
// plain controller without asking could call slots 26 and 27 on a runtime whose vtable ends before
// them.
inline constexpr IID iidController2 = {
    0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
inline constexpr IID iidCoreWebView2 = {
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr IID iidSettings = {
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr IID iidWebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID iidWebMessageReceivedEventArgs = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
// Asks for the third settings version directly; its struct already contains the methods of the
// first two.
inline constexpr IID iidSettings3 = {
    0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}};
// The answer of the host's process failure handler; a wrong byte here would make the runtime's
// query for that interface fail.
inline constexpr IID iidProcessFailedEventHandler = {
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr IID iidProcessFailedEventArgs = {
    0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
// COM's own identifier for IUnknown. A handler's QueryInterface must answer it as well as the
// handler's own, with the same pointer each time, since COM compares objects by it.
inline constexpr IID iidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace tetsumado::webview2
