#include "modes.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "cars.h"
#include "data_folder.h"
#include "embedded_pages.h"
#include "event_log.h"
#include "geometry.h"
#include "input_watch.h"
#include "page_address.h"
#include "user_texts.h"
#include "views.h"
#include "web_message.h"

namespace tetsumado {

namespace {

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

std::string windowName(windowHandle window) {
  return "window " + std::to_string(window);
}

std::string logFileText() {
  return pathText(writtenLogFile());
}

// Where one window's train page has got to.
enum class pageStep { making, opening, resting, drawn, givenUp };
struct pageProgress {
  std::shared_ptr<windowView> View;
  pageStep Step = pageStep::making;
  bool Reopened = false;
  unsigned Round = 0;  // counts the deadlines set (to be made, to draw); only the latest one counts
};
using progressHandle = std::shared_ptr<pageProgress>;

// The preview's picture is too small for the full texts.
enum class textRoom { full, small };

// The window says why it shows no page, and nothing more is done for it.
void giveUpOn(windowHandle window, pageProgress& progress, std::string_view shown, const std::string& why) {
  progress.Step = pageStep::givenUp;
  logEvent(windowName(window) + ": " + why);
  progress.View->showReason(shown);
}

void expectDrawing(platform& host, windowHandle window, const progressHandle& progress) {
  const unsigned round = ++progress->Round;
  host.runAfter(pageDrawnMs, [&host, window, progress, round] {
    if (progress->Round != round || progress->Step != pageStep::opening) return;
    const std::string seconds = std::to_string(pageDrawnMs / 1000);
    if (!progress->Reopened) {
      progress->Reopened = true;
      logEvent(windowName(window) + ": the page did not draw within " + seconds + " s; opening it again");
      host.reloadView(window);
      expectDrawing(host, window, progress);
      return;
    }
    giveUpOn(window, *progress, pageNotShownLines(pageNotDrawnReason(pageDrawnMs / 1000)),
             "the page did not draw within " + seconds + " s after opening it again");
  });
}

// The view has viewReadyMs to be made, the first time and whenever it is made again.
void expectView(platform& host, windowHandle window, const progressHandle& progress, textRoom room) {
  const unsigned round = ++progress->Round;
  host.runAfter(viewReadyMs, [&host, window, progress, room, round] {
    if (progress->Round != round || progress->Step != pageStep::making) return;
    const std::string seconds = std::to_string(viewReadyMs / 1000);
    giveUpOn(window, *progress,
             room == textRoom::small
                 ? viewNotMadeShort("")
                 : viewNotMadeLines(viewNotMadeReason("", viewReadyMs / 1000), logFileText()),
             "no web view after " + seconds + " s: the runtime is installed but had not made it");
  });
}

void followNews(platform& host, windowHandle window, const progressHandle& progress, textRoom room,
                const viewNews& news) {
  pageProgress& at = *progress;
  if (at.Step == pageStep::givenUp) return;
  switch (news.Event) {
    case viewEvent::ready:
      if (at.Step != pageStep::making) return;
      at.Step = pageStep::opening;
      logEvent(windowName(window) + ": web view ready, opening its page");
      expectDrawing(host, window, progress);
      return;
    case viewEvent::noEngine:
      giveUpOn(window, at, room == textRoom::small ? std::string(runtimeMissingShort) : runtimeMissingLines(),
               "no web view: no WebView2 runtime is installed");
      return;
    case viewEvent::failed:
      giveUpOn(window, at,
               room == textRoom::small
                   ? viewNotMadeShort(news.Detail)
                   : viewNotMadeLines(viewNotMadeReason(news.Detail, viewReadyMs / 1000), logFileText()),
               "no web view: the runtime is installed but could not make a view (code " + news.Detail + ")");
      return;
    case viewEvent::pageFailed:
      giveUpOn(window, at, pageNotShownLines(news.Detail), "the page could not be shown: " + news.Detail);
      return;
    case viewEvent::drawn:
      if (at.Step != pageStep::opening && at.Step != pageStep::resting) return;
      at.Step = pageStep::drawn;
      logEvent(windowName(window) + ": the page drew its first frame");
      return;
    case viewEvent::resting:
      if (at.Step != pageStep::opening) return;
      at.Step = pageStep::resting;
      logEvent(windowName(window) + ": the page rests unseen before its first frame");
      return;
    case viewEvent::remaking:
      if (at.Step == pageStep::making) return;
      // A new view, a new page: it is waited for, and given its second chance to draw, afresh.
      at.Step = pageStep::making;
      at.Reopened = false;
      logEvent(windowName(window) + ": its web view is being made again");
      expectView(host, window, progress, room);
      return;
  }
}

// A train page in a window. Its view has viewReadyMs to be made, then its page pageDrawnMs to draw
// its first frame; a page that does not draw in time is opened once more before the window says why.
// Views come up side by side: nothing here waits.
void showTrainPage(platform& host, storage& files, windowHandle window, const std::string& address,
                   textRoom room) {
  const auto progress = std::make_shared<pageProgress>();
  progress->View = std::make_shared<windowView>(host, window, nullptr,
                                                [&host, window, progress, room](const viewNews& news) {
                                                  followNews(host, window, progress, room, news);
                                                });
  progress->View->newView(files, address, false);
  expectView(host, window, progress, room);
}

// Whether the dialog's view has come (or the dialog has given up on it), and which deadline counts.
struct dialogProgress {
  std::shared_ptr<windowView> View;
  bool Settled = false;
  unsigned Round = 0;
};
using dialogHandle = std::shared_ptr<dialogProgress>;

// An empty dialog helps nobody: a view not made within viewReadyMs (the first time, or when made
// again) leaves a notice that says why, then the dialog ends as a closed dialog does.
void expectDialogView(platform& host, windowHandle dialog, const dialogHandle& progress) {
  const unsigned round = ++progress->Round;
  host.runAfter(viewReadyMs, [&host, dialog, progress, round] {
    if (progress->Settled || progress->Round != round) return;
    progress->Settled = true;
    logEvent(windowName(dialog) + ": no web view after " + std::to_string(viewReadyMs / 1000) +
             " s: the runtime is installed but had not made it");
    host.showNotice(dialog,
                    {viewNotMadeNotice(viewNotMadeReason("", viewReadyMs / 1000), logFileText()), ""});
    host.quit();
  });
}

}  // namespace

void runFull(platform& host, storage& files, const hostPages& pages) {
  const settings chosen = files.loadSettings();
  const auto page = files.writeAsset(trainPageName, pages.Train);
  const std::vector<rect> screens = orderMonitors(host.monitors());
  bool watching = false;
  for (const monitorCars& share : shareCars(screens, host.carOrder())) {
    const windowHandle window = host.createWindow({.Kind = windowKind::show,
                                                   .Bounds = share.Monitor,
                                                   .Parent = 0,
                                                   .Title = "",
                                                   .PointerHidden = true,
                                                   .TopmostUntilActivated = false,
                                                   .FollowsParentSize = false});
    logEvent("monitor " + describeRect(share.Monitor) + " cars " + carNumbers(share.Cars) + " seat " +
             std::to_string(share.Seat));
    showTrainPage(host, files, window, pageURL(page, trainPageName, withCars(chosen.query(), share)),
                  textRoom::full);
    // Input ends the show from the first window on, whatever the views are doing (the grace still
    // applies); newView waits for nothing, so this comes before any view is ready.
    if (!watching) {
      watching = true;
      host.startBackground([&host] { watchInput(host); });
    }
  }
  host.loop();
}

void runPreview(platform& host, storage& files, const hostPages& pages, windowHandle parent) {
  const windowHandle window = windowInside(host, parent, false);
  // One panel, the front car: the preview's picture is too small for more.
  const queryValues values = withCars(files.loadSettings().query(), windowCars({}, 1, randomCarOrder()));
  const auto page = files.writeAsset(trainPageName, pages.Train);
  showTrainPage(host, files, window, pageURL(page, trainPageName, values), textRoom::small);
  host.loop();
}

void runConfig(platform& host, storage& files, const hostPages& pages, windowHandle owner) {
  // The settings page's preview frame loads the train page beside it.
  files.writeAsset(trainPageName, pages.Train);
  const auto page = files.writeAsset(settingsPageName, pages.Settings);
  size extent = dialogSize(host.systemDpi(), addedDialogRows(), dialogRowHeight());
  const std::optional<rect> ownerRect = owner != 0 ? host.windowRect(owner) : std::nullopt;
  const rect work = host.workArea(ownerRect ? owner : 0);
  // Never larger than the work area: on a small screen the page scrolls rather than lose an edge.
  if (work.width() > 0 && work.height() > 0) {
    extent.Width = std::uint32_t(std::min<std::int64_t>(extent.Width, work.width()));
    extent.Height = std::uint32_t(std::min<std::int64_t>(extent.Height, work.height()));
  }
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
  const std::string address = pageURL(page, settingsPageName, dialogQuery(files.loadSettings()));
  // An empty dialog helps nobody: without a view it says why, then ends as a closed dialog does.
  const auto progress = std::make_shared<dialogProgress>();
  progress->View = std::make_shared<windowView>(
      host, dialog,
      [&host, &files, dialog](std::string_view text) { actOnMessage(host, files, dialog, text); },
      [&host, dialog, progress](const viewNews& news) {
        if (news.Event == viewEvent::pageFailed) {
          logEvent(windowName(dialog) + ": the page could not be shown: " + news.Detail);
          progress->View->showReason(pageNotShownLines(news.Detail));
          return;
        }
        if (news.Event == viewEvent::remaking && progress->Settled) {
          progress->Settled = false;
          logEvent(windowName(dialog) + ": its web view is being made again");
          expectDialogView(host, dialog, progress);
          return;
        }
        if (progress->Settled || (news.Event != viewEvent::ready && news.Event != viewEvent::noEngine &&
                                  news.Event != viewEvent::failed))
          return;
        progress->Settled = true;
        if (news.Event == viewEvent::ready) {
          host.focusView(dialog);
          return;
        }
        if (news.Event == viewEvent::noEngine) {
          logEvent(windowName(dialog) + ": no web view: no WebView2 runtime is installed");
          host.showNotice(dialog, {runtimeMissingNotice(logFileText()), std::string(runtimeDownloadPage)});
        } else {
          logEvent(windowName(dialog) +
                   ": no web view: the runtime is installed but could not make a view (code " + news.Detail +
                   ")");
          host.showNotice(
              dialog,
              {viewNotMadeNotice(viewNotMadeReason(news.Detail, viewReadyMs / 1000), logFileText()), ""});
        }
        host.quit();
      });
  progress->View->newView(files, address, true);
  expectDialogView(host, dialog, progress);
  host.loop();
}

void runHack(platform& host, storage& files, const hostPages& pages, const hackScene& scene) {
  queryValues values = withFlags(files.loadSettings(), scene.Settings).query();
  const auto page = files.writeAsset(trainPageName, pages.Train);

  const std::array<int, 9> order = seededCarOrder(scene.CarSeed);
  windowHandle window = 0;
  if (scene.Window == 0) {
    const rect desk = boundsAt({0, 0}, deskSize);
    window = host.createWindow({.Kind = windowKind::desk,
                                .Bounds = desk,
                                .Parent = 0,
                                .Title = std::string(deskTitle),
                                .PointerHidden = false,
                                .TopmostUntilActivated = false,
                                .FollowsParentSize = false});
    values = withCars(std::move(values), windowCars(desk, mostPanelsPerWindow, order));
  } else {
    const std::optional<rect> placed = host.windowRect(scene.Window);
    // A window that is one monitor shows that monitor's share of the train; any other (part of a
    // monitor, several of them, one already gone) a train of its own.
    const std::optional<monitorCars> share =
        placed ? shareOfWindow(*placed, host.monitors(), order) : std::nullopt;
    values = withCars(std::move(values),
                      share.value_or(windowCars(placed.value_or(rect{}), mostPanelsPerWindow, order)));
    // The daemon may resize the window it gave us.
    window = windowInside(host, scene.Window, true);
  }
  showTrainPage(host, files, window, pageURL(page, trainPageName, values), textRoom::full);
  host.loop();
}

int runLaunch(platform& host, storage& files, const hostPages& pages, const launch& decision) {
  switch (decision.Mode) {
    case launchMode::full:
      runFull(host, files, pages);
      break;
    case launchMode::preview:
      runPreview(host, files, pages, decision.Handle);
      break;
    case launchMode::config:
      runConfig(host, files, pages, decision.Handle);
      break;
    case launchMode::none:
      break;
  }
  return 0;
}

void watchInput(platform& host) {
  host.sleepMs(inputGraceMs);
  // Said once the first reading is taken: input after the line is input the watch sees.
  inputWatch watch({host.pointer(), host.lastInputTick()});
  logEvent("watching input");
  for (;;) {
    host.waitInput(inputPollMs);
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

void actOnOneMessage(platform& host, storage& files, windowHandle dialog, std::string_view text) {
  const std::optional<webMessage> message = decodeWebMessage(text);
  if (!message) return;
  if (const std::optional<settings> chosen = settingsToSave(*message)) {
    const saveOutcome saved = files.saveSettings(*chosen);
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

void actOnMessage(platform& host, storage& files, windowHandle dialog, std::string_view text) {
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
    actOnOneMessage(host, files, dialog, next);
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
