#include "modes.h"

#include <cstdio>
#include <deque>
#include <string>

#include "cars.h"
#include "data_folder.h"
#include "event_log.h"
#include "geometry.h"
#include "input_watch.h"
#include "page_address.h"
#include "user_texts.h"
#include "web_message.h"

namespace tetsumado {

namespace {

std::string joined(const std::vector<int>& numbers) {
  std::string text;
  for (const int number : numbers) {
    if (!text.empty()) text += ",";
    text += std::to_string(number);
  }
  return text;
}

// The query that tells a train page which cars its panels show and where they sit in the train.
queryValues withCars(queryValues values, const monitorCars& share) {
  values["cars"] = {std::to_string(share.Cars.size())};
  values["carset"] = {joined(share.Cars)};
  values["seat"] = {std::to_string(share.Seat)};
  return values;
}

std::string describeRect(const rect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

// A notice is gone once it is answered: standard error and the log keep it, on one line.
void showNoticeAndKeepIt(platform& host, windowHandle over, const notice& shown) {
  std::string oneLine = shown.Text;
  for (char& c : oneLine)
    if (c == '\n') c = ' ';
  std::fprintf(stderr, "tetsumado: notice: %s\n", oneLine.c_str());
  std::fflush(stderr);
  logEvent("notice shown: " + oneLine);
  host.showNotice(over, shown);
}

rect boundsAt(point topLeft, size extent) {
  return {topLeft.X, topLeft.Y, std::int32_t(std::int64_t{topLeft.X} + extent.Width),
          std::int32_t(std::int64_t{topLeft.Y} + extent.Height)};
}

// A window filling parent's client area, and a watcher that ends the process once the parent is
// gone. Watching starts before the view exists: a parent that goes away during start-up still
// ends us.
windowHandle windowInside(platform& host, windowHandle parent, bool followsParentSize) {
  const rect area = host.clientRect(parent);
  const windowHandle window = host.createWindow({.Kind = windowKind::preview,
                                                 .Bounds = {0, 0, area.Right, area.Bottom},
                                                 .Parent = parent,
                                                 .Title = "",
                                                 .PointerHidden = false,
                                                 .TopmostUntilActivated = false,
                                                 .FollowsParentSize = followsParentSize});
  host.startBackground([&host, parent] { watchParent(host, parent); });
  return window;
}

}  // namespace

void runFull(platform& host, const hostPages& pages) {
  const settings chosen = host.loadSettings();
  const auto page = host.writeAsset("tetsumado.html", pages.Train);
  const std::vector<rect> screens = orderMonitors(host.monitors());
  for (const monitorCars& share : shareCars(screens, host.carOrder())) {
    const windowHandle window = host.createWindow({.Kind = windowKind::show,
                                                   .Bounds = share.Monitor,
                                                   .Parent = 0,
                                                   .Title = "",
                                                   .PointerHidden = true,
                                                   .TopmostUntilActivated = false,
                                                   .FollowsParentSize = false});
    logEvent("monitor " + describeRect(share.Monitor) + " cars " + joined(share.Cars) + " seat " +
             std::to_string(share.Seat));
    // Each view is ready before the next window is made, so the windows come up in order.
    if (!host.newView(window, pageURL(page, "tetsumado.html", withCars(chosen.query(), share)), nullptr))
      host.showReason(window, runtimeMissingLines());
  }
  host.startBackground([&host] { watchInput(host); });
  host.loop();
}

void runPreview(platform& host, const hostPages& pages, windowHandle parent) {
  const windowHandle window = windowInside(host, parent, false);
  queryValues values = host.loadSettings().query();
  values["cars"] = {"1"};
  const auto page = host.writeAsset("tetsumado.html", pages.Train);
  if (!host.newView(window, pageURL(page, "tetsumado.html", values), nullptr))
    host.showReason(window, runtimeMissingShort);
  host.loop();
}

void runConfig(platform& host, const hostPages& pages, windowHandle owner) {
  // The settings page's preview frame loads the train page beside it.
  host.writeAsset("tetsumado.html", pages.Train);
  const auto page = host.writeAsset("settings.html", pages.Settings);
  const size extent = dialogSize(host.systemDpi());
  const std::optional<rect> ownerRect = owner != 0 ? host.windowRect(owner) : std::nullopt;
  const rect work = host.workArea(ownerRect ? owner : 0);
  const point topLeft = placeOver(ownerRect ? &*ownerRect : nullptr, work, extent.Width, extent.Height);
  // Topmost at first, so that it comes up in front of the window that asked for it.
  const windowHandle dialog = host.createWindow({.Kind = windowKind::dialog,
                                                 .Bounds = boundsAt(topLeft, extent),
                                                 .Parent = owner,
                                                 .Title = std::string(dialogTitle),
                                                 .PointerHidden = false,
                                                 .TopmostUntilActivated = true,
                                                 .FollowsParentSize = false});
  host.bringToFront(dialog);
  host.darkCaption(dialog);
  const std::string address = pageURL(page, "settings.html", host.loadSettings().query());
  if (!host.newView(dialog, address,
                    [&host, dialog](std::string_view text) { actOnMessage(host, dialog, text); })) {
    // An empty dialog helps nobody: say what is missing, then end as a closed dialog does.
    host.showNotice(dialog,
                    {runtimeMissingNotice(pathText(writtenLogFile())), std::string(runtimeDownloadPage)});
    host.quit();
  }
  host.focusView(dialog);
  host.loop();
}

void runHack(platform& host, const hostPages& pages, const hackScene& scene) {
  settings chosen = host.loadSettings();
  if (scene.Dim) chosen.Dim = *scene.Dim;
  if (scene.Clock) chosen.Clock = *scene.Clock;
  chosen.clean();
  queryValues values = chosen.query();
  const auto page = host.writeAsset("tetsumado.html", pages.Train);

  windowHandle window = 0;
  if (scene.Window == 0) {
    window = host.createWindow({.Kind = windowKind::desk,
                                .Bounds = boundsAt({0, 0}, deskSize),
                                .Parent = 0,
                                .Title = std::string(deskTitle),
                                .PointerHidden = false,
                                .TopmostUntilActivated = false,
                                .FollowsParentSize = false});
  } else {
    if (const std::optional<rect> placed = host.windowRect(scene.Window)) {
      if (const auto share = shareOfWindow(*placed, host.monitors(), seededCarOrder(scene.CarSeed)))
        values = withCars(std::move(values), *share);
    }
    // The daemon may resize the window it gave us.
    window = windowInside(host, scene.Window, true);
  }
  host.newView(window, pageURL(page, "tetsumado.html", values), nullptr);
  host.loop();
}

int runLaunch(platform& host, const hostPages& pages, const launch& decision) {
  switch (decision.Mode) {
    case launchMode::full:
      runFull(host, pages);
      break;
    case launchMode::preview:
      runPreview(host, pages, decision.Handle);
      break;
    case launchMode::config:
      runConfig(host, pages, decision.Handle);
      break;
    case launchMode::none:
      break;
  }
  return 0;
}

void watchInput(platform& host) {
  host.sleepMs(inputGraceMs);
  inputWatch watch({host.pointer(), host.lastInputTick()});
  for (;;) {
    host.sleepMs(inputPollMs);
    const point pointer = host.pointer();
    if (watch.ends({pointer, host.lastInputTick()})) host.exitProcess(0);
  }
}

void watchParent(platform& host, windowHandle parent) {
  for (;;) {
    host.sleepMs(parentPollMs);
    if (!host.isWindow(parent)) host.exitProcess(0);
  }
}

namespace {

void actOnOneMessage(platform& host, windowHandle dialog, std::string_view text) {
  const std::optional<webMessage> message = decodeWebMessage(text);
  if (!message) return;
  if (const std::optional<settings> chosen = settingsToSave(*message)) {
    const saveOutcome saved = host.saveSettings(*chosen);
    if (!saved.Saved) {
      logEvent("settings not saved in " + saved.Folder + ": " + saved.Reason);
      showNoticeAndKeepIt(host, dialog, {saveFailedNotice(saved.Folder, saved.Reason), ""});
      return;
    }
    logEvent("settings saved");
  } else {
    logEvent("settings dialog closed by its page without saving");
  }
  host.quit();
}

// A notice runs a message loop of its own, and the page's messages go on arriving in it. They wait
// their turn until the notice is answered: a second Save is never acted on inside the first.
struct messageTurns {
  bool Acting = false;
  std::deque<std::string> Waiting;
};

messageTurns& dialogTurns() {
  static messageTurns turns;
  return turns;
}

}  // namespace

void actOnMessage(platform& host, windowHandle dialog, std::string_view text) {
  messageTurns& turns = dialogTurns();
  turns.Waiting.emplace_back(text);
  if (turns.Acting) return;
  turns.Acting = true;
  // Ending the process unwinds through here where the platform throws instead (the tests' does).
  struct turnsDone {
    messageTurns& Turns;
    ~turnsDone() {
      Turns.Acting = false;
      Turns.Waiting.clear();
    }
  } done{turns};
  while (!turns.Waiting.empty()) {
    const std::string next = std::move(turns.Waiting.front());
    turns.Waiting.pop_front();
    actOnOneMessage(host, dialog, next);
  }
}

std::string_view logModeName(const launch& decision) {
  switch (decision.Mode) {
    case launchMode::full:
      return "show";
    case launchMode::preview:
      return "preview";
    case launchMode::config:
      return "settings";
    case launchMode::none:
      break;
  }
  return "none";
}

}  // namespace tetsumado
