/*
 * Carries events from running commands to the web page and opens files with the desktop's default
 * handler. emit wraps each event in a script that calls the page's dispatcher and queues it,
 * together with a shared pointer to the channel, on the default main context; deliver_event later
 * runs it through run_script on that context's thread. Both run_script and open_path take a
 * temporary strong reference from the weak view reference and release it afterwards. Once the view
 * is destroyed, events become no-ops and open_path has no parent window.
 */
#include "shell/page_channel.h"

#include <memory>

#include "common/json_style.h"

namespace tovek {
namespace {

// Calls the page's event dispatcher; an event arriving while no page code listens is dropped.
std::string event_script(std::string_view event, const Json& payload) {
  // The event name is JSON-encoded as a string literal, so quotes or backslashes in it stay inside
  // the argument instead of breaking the script.
  return "typeof window.__tovekEvent === 'function' && window.__tovekEvent(" +
         to_json_line(Json(std::string(event))) + ", " + to_json_line(payload) + ");";
}

struct PendingEvent {
  std::shared_ptr<PageChannel> channel;
  std::string script;
};

}  // namespace

gboolean deliver_event(gpointer data) {
  // Takes back ownership of the record allocated by emit, so it is freed after the script runs;
  // its shared pointer kept the channel alive until this point.
  std::unique_ptr<PendingEvent> event(static_cast<PendingEvent*>(data));
  event->channel->run_script(event->script);
  // One delivery per record; the source is not called again.
  return G_SOURCE_REMOVE;
}

PageChannel::PageChannel(WebKitWebView* view) {
  g_weak_ref_init(&view_, view);
}

PageChannel::~PageChannel() {
  g_weak_ref_clear(&view_);
}

std::expected<void, std::string> launch_default_handler(GtkWindow* parent, const std::string& uri) {
  GError* error = nullptr;
  if (gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &error)) return {};
  std::string message = error->message;
  g_error_free(error);
  return std::unexpected(message);
}

std::expected<void, std::string> PageChannel::open_path(const std::string& path) {
  GError* error = nullptr;
  std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(path.c_str(), nullptr, &error),
                                               g_free);
  if (!uri) {
    std::string message = error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  auto* view = static_cast<GtkWidget*>(g_weak_ref_get(&view_));
  // The dialog or handler is parented to the view's top-level window, or to no window once the
  // view is gone.
  GtkWindow* parent = view ? GTK_WINDOW(gtk_widget_get_toplevel(view)) : nullptr;
  auto opened = launch_default_handler(parent, uri.get());
  if (view) g_object_unref(view);
  return opened;
}

void PageChannel::run_script(const std::string& script) {
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
  if (view == nullptr) return;
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  g_object_unref(view);
}

void PageChannel::emit(std::string_view event, const Json& payload) {
  // Queued on the window thread's context behind earlier events and ahead of the command's own
  // answer, so the page sees progress in order and before the result.
  auto* pending = new PendingEvent{shared_from_this(), event_script(event, payload)};
  g_main_context_invoke(nullptr, deliver_event, pending);
}

}  // namespace tovek
