#pragma once
// A platform and storage that do nothing but write down what the modes ask of them, in one order,
// and answer from a script the test sets up.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "life.h"
#include "platform.h"
#include "storage.h"

namespace tetsumado::testing {

// Thrown where a real platform would end the process.
struct processEnded {
  int Code = 0;
};

class recordingPlatform : public platform, public storage {
 public:
  // The script.
  std::vector<rect> Monitors;
  std::map<windowHandle, rect> Windows;    // foreign windows that exist, by outer rectangle
  std::map<windowHandle, rect> WorkAreas;  // by nearWindow; 0 is the primary monitor's
  std::uint32_t Dpi = 96;
  settings Saved;
  std::array<int, 9> Order{0, 1, 2, 3, 4, 5, 6, 7, 8};
  // How each view's making ends, told from inside newView: ready, or no engine when false, or
  // failed with this code when it is not empty. ViewsPending tells nothing: the test tells through
  // Told.
  bool ViewsReady = true;
  std::string ViewFailure;
  bool ViewsPending = false;
  std::deque<point> Pointers;  // one per pointer() read; the last one repeats
  std::deque<std::uint64_t> Ticks;
  std::deque<bool> ParentAlive;  // one per isWindow() read; the last one repeats
  std::string SaveFailure;       // the reason every save fails with; empty: saves succeed
  // Runs while a notice is open, as the page's messages do in the notice's own message loop.
  std::function<void()> DuringNotice;

  // What happened.
  std::vector<std::string> Calls;
  std::vector<windowSpec> Created;
  std::vector<std::string> Addresses;  // one per newView, in order
  std::vector<std::string> Profiles;   // likewise: the folder, and whether it outlives the process
  // What each window's view hands up: everything its page posts, and the engine's news.
  std::map<windowHandle, messageCallback> Heard;
  std::map<windowHandle, viewCallback> Told;
  struct timer {
    std::uint32_t Ms;
    std::function<void()> Task;
  };
  std::vector<timer> Timers;  // one per runAfter, in order; the test runs them
  std::vector<std::function<void()>> Background;
  std::vector<settings> Writes;
  std::vector<std::string> Reasons;  // "window: text", one per showReason
  std::vector<notice> Notices;
  std::uint32_t SleptMs = 0;
  std::vector<std::string> LogLines;  // every line the log appended, whole

  std::vector<rect> monitors() override {
    Calls.push_back("monitors");
    return Monitors;
  }
  rect workArea(windowHandle nearWindow) override {
    Calls.push_back("workArea " + std::to_string(nearWindow));
    return WorkAreas.count(nearWindow) ? WorkAreas[nearWindow] : WorkAreas[0];
  }
  std::uint32_t systemDpi() override {
    Calls.push_back("systemDpi");
    return Dpi;
  }
  windowHandle createWindow(const windowSpec& wanted) override {
    Created.push_back(wanted);
    const windowHandle handle = 100 + Created.size();
    Calls.push_back("createWindow " + std::to_string(handle));
    return handle;
  }
  std::optional<rect> windowRect(windowHandle window) override {
    Calls.push_back("windowRect " + std::to_string(window));
    if (!Windows.count(window)) return std::nullopt;
    return Windows[window];
  }
  rect clientRect(windowHandle window) override {
    Calls.push_back("clientRect " + std::to_string(window));
    if (!Windows.count(window)) return {};
    const rect outer = Windows[window];
    return {0, 0, outer.Right - outer.Left, outer.Bottom - outer.Top};
  }
  bool isWindow(windowHandle) override {
    const bool alive = ParentAlive.empty() ? true : ParentAlive.front();
    if (ParentAlive.size() > 1) ParentAlive.pop_front();
    return alive;
  }
  void bringToFront(windowHandle window) override {
    Calls.push_back("bringToFront " + std::to_string(window));
  }
  void darkCaption(windowHandle window) override { Calls.push_back("darkCaption " + std::to_string(window)); }
  void newView(windowHandle window, viewSpec wanted) override {
    Calls.push_back("newView " + std::to_string(window) + (wanted.Dialog ? " for the dialog" : ""));
    Addresses.push_back(wanted.Address);
    Profiles.push_back(wanted.ProfileFolder.string() + (wanted.ProfileLasts ? "" : " for the process"));
    Heard[window] = wanted.Heard;
    Told[window] = wanted.Told;
    if (ViewsPending) return;
    if (!ViewFailure.empty())
      wanted.Told({viewEvent::failed, ViewFailure});
    else
      wanted.Told({ViewsReady ? viewEvent::ready : viewEvent::noEngine, ""});
  }
  void reloadView(windowHandle window) override { Calls.push_back("reloadView " + std::to_string(window)); }
  void runAfter(std::uint32_t milliseconds, std::function<void()> task) override {
    Timers.push_back({milliseconds, std::move(task)});
  }
  // Runs, once, the timers set so far whose delay is ms; those they set wait for the next call.
  void runTimers(std::uint32_t ms) {
    std::vector<timer> due, later;
    for (timer& each : Timers) (each.Ms == ms ? due : later).push_back(std::move(each));
    Timers = std::move(later);
    for (const timer& each : due) each.Task();
  }
  void focusView(windowHandle window) override { Calls.push_back("focusView " + std::to_string(window)); }
  void showReason(windowHandle window, std::string_view text) override {
    Calls.push_back("showReason " + std::to_string(window));
    Reasons.push_back(std::to_string(window) + ": " + std::string(text));
  }
  void showNotice(windowHandle over, const notice& shown) override {
    Calls.push_back("showNotice " + std::to_string(over));
    Notices.push_back(shown);
    if (DuringNotice) DuringNotice();
  }
  void loop() override { Calls.push_back("loop"); }
  // As a real platform does, the program's end first (which outside runProgram does nothing).
  [[noreturn]] void quit() override {
    endOfProgram(0);
    Calls.push_back("quit");
    throw processEnded{0};
  }
  [[noreturn]] void exitProcess(int code) override {
    endOfProgram(code);
    Calls.push_back("exitProcess " + std::to_string(code));
    throw processEnded{code};
  }
  void startBackground(std::function<void()> task) override {
    Calls.push_back("startBackground");
    Background.push_back(std::move(task));
  }
  point pointer() override {
    const point now = Pointers.empty() ? point{} : Pointers.front();
    if (Pointers.size() > 1) Pointers.pop_front();
    Calls.push_back("pointer");
    return now;
  }
  std::uint64_t lastInputTick() override {
    const std::uint64_t now = Ticks.empty() ? 0 : Ticks.front();
    if (Ticks.size() > 1) Ticks.pop_front();
    Calls.push_back("lastInputTick");
    return now;
  }
  void sleepMs(std::uint32_t milliseconds) override {
    Calls.push_back("sleep " + std::to_string(milliseconds));
    SleptMs += milliseconds;
    // A watcher that never ends would hang the test; a minute of polling is far beyond any case.
    if (SleptMs > 60'000) throw processEnded{-1};
  }
  std::filesystem::path writeAsset(std::string_view name, std::string_view bytes) override {
    Calls.push_back("writeAsset " + std::string(name) + " " + std::string(bytes));
    return std::filesystem::path("/data") / std::string(name);
  }
  settings loadSettings() override {
    Calls.push_back("loadSettings");
    return Saved;
  }
  saveOutcome saveSettings(const settings& value) override {
    Calls.push_back("saveSettings");
    if (!SaveFailure.empty()) return {false, "/data", SaveFailure};
    Writes.push_back(value);
    return {};
  }
  std::filesystem::path dataFolder() override { return "/data"; }
  std::filesystem::path PagesFallback;  // where the pages went when the data folder refused them
  std::filesystem::path pagesFallback() override { return PagesFallback; }
  void removePagesFallback() override { Calls.push_back("removePagesFallback"); }
  bool appendWhole(const std::filesystem::path&, std::string_view bytes) override {
    LogLines.emplace_back(bytes);
    return true;
  }
  std::uint64_t processId() override { return 4242; }
  std::array<int, 9> carOrder() override {
    Calls.push_back("carOrder");
    return Order;
  }
};

}  // namespace tetsumado::testing
