#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "lib/commands.h"
#include "lib/host_state.h"

namespace tovek {

// The web-view shell as the rest of the host sees it. A backend (WebKitGTK here) implements it;
// nothing outside the backend and the entry point knows which web view runs underneath.
// Unless noted otherwise, call it on the window thread.
class Shell : public HostServices {
 public:
  // Replaces the window's title.
  virtual void set_title(const std::string& title) = 0;
  // Un-minimises, shows and focuses the window.
  virtual void present() = 0;
  // Hands an address to the default browser. Only http, https, mailto and tel are opened.
  virtual std::expected<void, std::string> open_url(const std::string& url) = 0;
  // Asks the user for one ZIP archive; `done` gets its path, or nothing when cancelled.
  virtual void pick_zip(std::function<void(std::optional<std::filesystem::path>)> done) = 0;
  // Lets the page load the files below `dir` through the local-file scheme.
  virtual std::expected<void, std::string> allow_files_under(const std::filesystem::path& dir) = 0;
  // Publishes the state every command reads. The first registration wins.
  virtual void register_state(HostState state) = 0;
};

// Runs once the hidden window exists and before the page can send anything; an error stops the
// program before the window is ever shown.
using SetupStep = std::function<std::expected<void, std::string>(Shell&)>;

struct ShellOptions {
  // Lets WebKitWebDriver drive the window, and runs without the single-instance guard so a test
  // launch is never handed over to a running instance.
  bool automation = false;
};

// Builds the shell from its static configuration and runs the event loop until the window
// closes. Returns the process exit status, or the reason the shell could not start or set up.
std::expected<int, std::string> run_shell(const ShellOptions& options, const SetupStep& setup);

}  // namespace tovek
