#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "common/json.h"
#include "lib/host_state.h"

namespace tovek {

// Where the shell runs a command. Synchronous ones answer on the window thread inside the
// handler; the others run on the worker pool; `Blocking` ones (imports) get a thread of their own
// so long archive work never starves the pool.
enum class CommandThread { Window, Worker, Blocking };

struct CommandSpec {
  std::string_view name;
  std::string_view arg_key;  // the argument keys, empty when the command takes none
  CommandThread thread;
};

// What commands need from the running shell. The CLI and the tests supply their own.
class HostServices {
 public:
  virtual ~HostServices() = default;
  // Opens a path with the desktop's default handler; the error text on failure.
  virtual std::expected<void, std::string> open_path(const std::string& path) = 0;
  // Sends an event to the page. May be called from any thread.
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

using CommandResult = std::expected<Json, std::string>;

std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

// Decodes the arguments and runs the named command on the calling thread. Never throws; an
// unknown name, bad arguments and every failure come back as the message text.
CommandResult run_command(const HostState& state, HostServices& services, std::string_view name,
                          const Json& args);

// The same, with the result as one line of JSON text: the form the page and the terminal get.
// Large results (the library) are written as text directly, never built as a document first.
using CommandText = std::expected<std::string, std::string>;
CommandText run_command_text(const HostState& state, HostServices& services, std::string_view name,
                             const Json& args);

}  // namespace tovek
