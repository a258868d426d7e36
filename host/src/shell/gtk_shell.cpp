// The WebKitGTK backend of the shell: the application, the web view and its page, the bridge
// handlers and the automation hook-up for WebKitWebDriver.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/command_bridge.h"
#include "shell/file_scope.h"
#include "shell/main_window.h"
#include "shell/page_channel.h"
#include "shell/page_reply.h"
#include "shell/page_schemes.h"
#include "shell/shell.h"
#include "shell/shell_config.h"
#include "shell/url_policy.h"

namespace tovek {
namespace {

// The answer to any call made while the view is not showing the page's own origin.
constexpr const char* kRefusedSender = "허용되지 않은 곳에서 온 호출입니다.";

// Stored in the user's configuration folder, under a subfolder named by the application id.
std::filesystem::path geometry_file() {
  return std::filesystem::path(g_get_user_config_dir()) / shell_config::kApplicationId /
         shell_config::kGeometryFileName;
}

// Only the page's own documents may navigate the view; links elsewhere and new windows are
// refused (addresses for the browser go through openUrl instead).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Returning TRUE tells WebKit this handler has made the decision.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other kinds of decision, such as responses, keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // Covers every navigation of the view, including reloads and the page's own links.
  if (is_page_uri(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

class GtkShell final : public Shell {
 public:
  GtkShell(const ShellOptions& options, const SetupStep& setup);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Blocks in the GTK main loop until the application quits. A setup failure takes precedence over
  // the exit status.
  std::expected<int, std::string> run();

  std::expected<void, std::string> open_path(const std::string& path) override {
    return channel_->open_path(path);
  }
  void emit(std::string_view event, const Json& payload) override {
    channel_->emit(event, payload);
  }
  void set_title(const std::string& title) override {
    gtk_window_set_title(window_, title.c_str());
  }
  void present() override { present_window(window_); }
  std::expected<void, std::string> open_url(const std::string& url) override;
  void pick_zip(std::function<void(std::optional<std::filesystem::path>)> done) override;
  // Asks where to write an export, suggesting `suggested_name`; confirms replacing a file.
  void choose_export_zip(const std::string& suggested_name,
                         std::function<void(std::optional<std::filesystem::path>)> done);
  std::expected<void, std::string> allow_files_under(const std::filesystem::path& dir) override {
    return scope_.allow(dir);
  }
  void register_state(HostState state) override { bridge_->register_state(std::move(state)); }

 private:
  void build();
  WebKitWebView* create_view();
  // Calls are taken only while the view shows the page's own origin. Other frames cannot carry
  // them: the content policy allows no frames and the navigation policy no foreign document.
  bool from_own_page() const { return is_page_uri(webkit_web_view_get_uri(view_)); }
  void handle_command(const Json& message, PageReply reply) {
    bridge_->handle(message, std::move(reply));
  }
  void handle_facility(const Json& message, PageReply reply);
  void enable_automation();

  static void on_activate(GApplication*, gpointer self);
  // Both message handlers: refuse every sender but the page's own origin, then hand on.
  template <void (GtkShell::*Handle)(const Json&, PageReply)>
  static gboolean on_page_message(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);

  ShellOptions options_;
  // Called once, from build(), with this shell, after the window exists and before the page loads.
  SetupStep setup_;
  GtkApplication* app_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  FileScope scope_;
  std::shared_ptr<PageChannel> channel_;
  std::unique_ptr<CommandBridge> bridge_;
  // Written by build() when setup fails and read by run() once the main loop has returned.
  std::optional<std::string> setup_failure_;
};

GtkShell::GtkShell(const ShellOptions& options, const SetupStep& setup)
    : options_(options),
      setup_(setup),
      // A second start hands over to the running instance through the session bus; test runs
      // under automation must never be swallowed that way.
      app_(gtk_application_new(shell_config::kApplicationId, options.automation
                                                                 ? G_APPLICATION_NON_UNIQUE
                                                                 : G_APPLICATION_DEFAULT_FLAGS)) {
  // `this` is the signal data, so the shell must outlive g_application_run; run_shell keeps it on
  // the stack for the whole call.
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
}

GtkShell::~GtkShell() {
  // Without this explicit reset, members would be destroyed after the body, so the bridge and its
  // pool would outlive the context and the application.
  bridge_.reset();
  // Null when activation never ran build().
  if (context_ != nullptr) g_object_unref(context_);
  g_object_unref(app_);
}

std::expected<int, std::string> GtkShell::run() {
  // The program takes no command-line arguments of its own; GApplication sees none.
  char program[] = "tovek-english";
  char* argv[] = {program, nullptr};
  const int status = g_application_run(G_APPLICATION(app_), 1, argv);
  if (setup_failure_) return std::unexpected(*setup_failure_);
  // A nonzero status with no window means activation never built one.
  if (status != 0 && window_ == nullptr) {
    return std::unexpected("창을 만들지 못했습니다 (종료 상태 " + std::to_string(status) + ")");
  }
  return status;
}

void GtkShell::on_activate(GApplication*, gpointer self) {
  auto& shell = *static_cast<GtkShell*>(self);
  // A later activation is a second start handing over: bring the running window forward.
  if (shell.window_ != nullptr) return shell.present();
  shell.build();
}

void GtkShell::build() {
  g_set_application_name(std::string(shell_config::kProductName).c_str());
  context_ = webkit_web_context_new();
  // The schemes go on the context before any view is made from it. They use `scope_`, which
  // allow_files_under fills later during setup.
  register_page_schemes(context_, scope_);
  view_ = create_view();
  // Needs both `context_` and `view_`, so it must follow create_view().
  if (options_.automation) enable_automation();
  channel_ = std::make_shared<PageChannel>(view_);
  bridge_ = std::make_unique<CommandBridge>(channel_);
  // The window exists before setup runs, so setup may set the title or present the window.
  window_ = create_main_window(app_, view_, geometry_file());

  // Setup runs before the page loads, so register_state and allow_files_under are in place before
  // the page's first call or file request.
  if (auto ready = setup_(*this); !ready) {
    setup_failure_ = ready.error();
    gtk_widget_destroy(GTK_WIDGET(window_));
    // Quitting ends g_application_run, and run() then returns `setup_failure_`.
    return g_application_quit(G_APPLICATION(app_));
  }
  // The page is loaded last, once every handler, the state and the file scope are ready.
  webkit_web_view_load_uri(view_, shell_config::kPageUrl);
}

WebKitWebView* GtkShell::create_view() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Handlers "with reply" let the page await an answer; the null world name means the page's
  // default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, shell_config::kCommandHandler, nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, shell_config::kFacilityHandler, nullptr);
  // The detail after "::" limits each connection to messages sent to that one handler name.
  g_signal_connect(
      content,
      (std::string("script-message-with-reply-received::") + shell_config::kCommandHandler).c_str(),
      G_CALLBACK(&on_page_message<&GtkShell::handle_command>), this);
  g_signal_connect(
      content,
      (std::string("script-message-with-reply-received::") + shell_config::kFacilityHandler)
          .c_str(),
      G_CALLBACK(&on_page_message<&GtkShell::handle_facility>), this);
  // Recordings start from timers and after other sounds end, not only from key presses.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // These are construct properties, so the automation flag and policies must be given when the
  // view is created.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
      "website-policies", policies, "is-controlled-by-automation", options_.automation, nullptr));
  // The view holds its own references to the policies and the content manager, so the local ones
  // are dropped.
  g_object_unref(policies);
  g_object_unref(content);
  // The policy callback uses nothing of the shell, so it gets no data.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  return view;
}

template <void (GtkShell::*Handle)(const Json&, PageReply)>
gboolean GtkShell::on_page_message(WebKitUserContentManager*, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  auto& shell = *static_cast<GtkShell*>(self);
  // The PageReply is built first so that both branches hand the one reply on or answer it.
  PageReply answer(reply, message);
  if (!shell.from_own_page()) {
    answer.reject(kRefusedSender);
  } else {
    (shell.*Handle)(message_json(message), std::move(answer));
  }
  // TRUE tells WebKit the reply has been taken over and will be answered now or later.
  return TRUE;
}

// The page's only shell facilities: show the window, pick an archive, choose where an export
// goes, open an address.
void GtkShell::handle_facility(const Json& message, PageReply reply) {
  // A non-object message or a missing "op" gives an empty op, which falls through to the final
  // rejection.
  const std::string op = message.is_object() ? message.value("op", "") : "";
  if (op == "showWindow") {
    present();
    return reply.resolve(nullptr);
  }
  if (op == "openUrl") {
    const auto url = message.find("url");
    if (url == message.end() || !url->is_string()) return reply.reject("주소가 없습니다.");
    auto opened = open_url(url->get<std::string>());
    return opened ? reply.resolve(nullptr) : reply.reject(opened.error());
  }
  if (op == "pickZip" || op == "chooseExportZip") {
    // The reply goes into a shared_ptr so that the copyable std::function shares one reply that
    // the dialog answers once.
    auto pending = std::make_shared<PageReply>(std::move(reply));
    auto answer = [pending](std::optional<std::filesystem::path> chosen) {
      // A cancelled dialog resolves with null rather than rejecting.
      pending->resolve(chosen ? Json(chosen->string()) : Json(nullptr));
    };
    if (op == "pickZip") return pick_zip(std::move(answer));
    const auto name = message.find("name");
    const bool named = name != message.end() && name->is_string();
    // Without a string "name", the suggested file name is units.zip.
    return choose_export_zip(named ? name->get<std::string>() : "units.zip", std::move(answer));
  }
  reply.reject("허용되지 않은 기능입니다: " + op);
}

std::expected<void, std::string> GtkShell::open_url(const std::string& url) {
  // Only addresses accepted by is_openable_url reach the desktop's default handler.
  if (!is_openable_url(url)) {
    return std::unexpected("http, https, mailto, tel 주소만 열 수 있습니다: " + url);
  }
  return launch_default_handler(window_, url);
}

// Shows a ZIP dialog and hands `done` the chosen path, or nothing when cancelled.
void run_zip_dialog(GtkFileChooserNative* dialog,
                    std::function<void(std::optional<std::filesystem::path>)> done) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, shell_config::kZipFilterName);
  gtk_file_filter_add_pattern(filter, shell_config::kZipFilterPattern);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);

  using Done = std::function<void(std::optional<std::filesystem::path>)>;
  // Unary + turns the captureless lambda into a plain function pointer that G_CALLBACK accepts.
  auto on_response = +[](GtkNativeDialog* native, int response, gpointer data) {
    // Takes ownership of the heap callback allocated when the signal was connected, so it is freed
    // after it runs.
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
        chosen = file;
        g_free(file);
      }
    }
    // Drops the reference from gtk_file_chooser_native_new, so each dialog is freed once, when it
    // answers.
    g_object_unref(native);
    (*done)(chosen);
  };
  // The callback goes on the heap because signal data is a raw pointer; on_response deletes it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkShell::pick_zip(std::function<void(std::optional<std::filesystem::path>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      shell_config::kZipDialogTitle, window_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
  run_zip_dialog(dialog, std::move(done));
}

void GtkShell::choose_export_zip(const std::string& suggested_name,
                                 std::function<void(std::optional<std::filesystem::path>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      shell_config::kExportDialogTitle, window_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  // With overwrite confirmation on, GTK asks before the dialog returns an existing file.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
  run_zip_dialog(dialog, std::move(done));
}

// Lets WebKitWebDriver start this program and drive its one view.
void GtkShell::enable_automation() {
  // Without this, WebKitWebDriver cannot start a session on this context.
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  // Ending the session closes the view, which must end the program.
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell_config::kAutomationName);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Each session is then given this program's one view, not a new one.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

WebKitWebView* GtkShell::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  // Every request gets the existing view; automation never creates a second one.
  return static_cast<GtkShell*>(self)->view_;
}

void GtkShell::on_view_close(WebKitWebView*, gpointer self) {
  // Destroying the last window of the application ends g_application_run.
  gtk_widget_destroy(GTK_WIDGET(static_cast<GtkShell*>(self)->window_));
}

}  // namespace

std::expected<int, std::string> run_shell(const ShellOptions& options, const SetupStep& setup) {
  // gtk_init_check returns false when no display can be opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(std::string("화면에 연결할 수 없습니다 (DISPLAY를 확인하세요)."));
  }
  // The shell lives on this stack frame for the whole run, so the `this` pointers passed to
  // signals stay valid.
  GtkShell shell(options, setup);
  return shell.run();
}

}  // namespace tovek
