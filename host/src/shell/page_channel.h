#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "lib/commands.h"

namespace tovek {

// What running commands need from the shell: events to the page and the desktop's opener.
// Tasks on other threads keep it alive through a shared pointer (make it with make_shared), so
// it may outlive the window; it holds the web view only weakly and drops what arrives after the
// view is gone.
class PageChannel final : public HostServices, public std::enable_shared_from_this<PageChannel> {
 public:
  explicit PageChannel(WebKitWebView* view);
  ~PageChannel() override;
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  // Window thread only.
  std::expected<void, std::string> open_path(const std::string& path) override;
  // Any thread: the event is delivered on the window thread, in the order of the calls.
  void emit(std::string_view event, const Json& payload) override;

 private:
  friend gboolean deliver_event(gpointer data);
  // Window thread: runs `script` in the page, if the view still exists.
  void run_script(const std::string& script);

  GWeakRef view_;
};

// Opens `uri` with the desktop's default handler for its scheme; the error text on failure.
std::expected<void, std::string> launch_default_handler(GtkWindow* parent, const std::string& uri);

}  // namespace tovek
