#include "views.h"

#include "page_report.h"

namespace tetsumado {

namespace {

// A profile stays where its engine has always found it.
#ifdef _WIN32
constexpr std::string_view engineFolder = "WebView2";
#else
constexpr std::string_view engineFolder = "WebKitGTK";
#endif

}  // namespace

viewProfile viewProfileIn(storage& files) {
  // A data folder that refuses pages refuses the profile too.
  const std::filesystem::path fallback = files.pagesFallback();
  if (!fallback.empty()) return {fallback / std::string(engineFolder), false};
  return {files.dataFolder() / std::string(engineFolder), true};
}

windowView::windowView(platform& host, windowHandle window, messageCallback callback, viewCallback told)
    : host_(host), window_(window), callback_(std::move(callback)), told_(std::move(told)) {}

void windowView::newView(storage& files, const std::string& address, bool dialog) {
  const std::shared_ptr<windowView> kept = shared_from_this();
  const viewProfile profile = viewProfileIn(files);
  host_.newView(window_, {.Address = address,
                          .ProfileFolder = profile.Folder,
                          .ProfileLasts = profile.Lasts,
                          .Dialog = dialog,
                          .Heard = [kept](std::string_view text) { kept->heard(text); },
                          .Told = [kept](const viewNews& news) { kept->tell(news); }});
}

void windowView::showReason(std::string_view text) {
  givenUp_ = true;
  host_.showReason(window_, text);
}

// The page's own reports are news of the view; anything else it says is the mode's to read.
void windowView::heard(std::string_view text) {
  const pageReport report = pageReportIn(text);
  if (report != pageReport::none) {
    tell({report == pageReport::drawn ? viewEvent::drawn : viewEvent::resting, ""});
    return;
  }
  if (givenUp_ || !callback_) return;
  // The callback may end the process or give the window up: it works on its own copy.
  const messageCallback callback = callback_;
  callback(text);
}

void windowView::tell(const viewNews& news) {
  if (givenUp_ || !told_) return;
  const viewCallback told = told_;
  told(news);
}

}  // namespace tetsumado
