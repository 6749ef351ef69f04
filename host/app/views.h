#pragma once
// A window's web view as the modes keep it, once for every system: the backends hand up what the
// engine and the page said (platform.h, viewSpec); this decides what the page's words mean and
// what becomes of news for a window that has been given up on.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform.h"
#include "storage.h"

namespace tetsumado {

// Where the views keep their profile: beside the pages, in a folder named for the engine, where
// each build has always kept it. That is the data folder, or, once the data folder refused the
// pages, their fallback folder, which goes with the process: the profile then lasts no longer.
struct viewProfile {
  std::filesystem::path Folder;
  bool Lasts = true;
};
viewProfile viewProfileIn(storage& files);

class windowView : public std::enable_shared_from_this<windowView> {
 public:
  // told hears the view's news: the engine's and, as drawn and resting, the page's own reports;
  // callback (may be empty) every other message the page posts. Once the window is given up on
  // (showReason), neither hears anything more. Made with std::make_shared.
  windowView(platform& host, windowHandle window, messageCallback callback, viewCallback told);

  // Starts filling the window with a web view that opens address (platform::newView), its profile
  // as viewProfileIn says, and returns at once; news may come from inside it.
  void newView(storage& files, const std::string& address, bool dialog);

  // The window shows text in place of its view, for good.
  void showReason(std::string_view text);

 private:
  void heard(std::string_view text);
  void tell(const viewNews& news);

  platform& host_;
  windowHandle window_;
  messageCallback callback_;
  viewCallback told_;
  bool givenUp_ = false;
};

}  // namespace tetsumado
