#pragma once

#include <glib.h>

#include <memory>
#include <optional>

#include "common/json.h"
#include "lib/host_state.h"
#include "shell/page_channel.h"
#include "shell/page_reply.h"

namespace tovek {

// Carries the page's command calls to the command table and their answers back. Window-thread
// commands run inside the call; the others run on a worker pool, imports on a thread of their
// own, and every answer comes back to the window thread. Calls are not serialised here.
class CommandBridge {
 public:
  explicit CommandBridge(std::shared_ptr<PageChannel> channel);
  ~CommandBridge();
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // The first registration wins; later ones are discarded.
  void register_state(HostState state);

  // `message` is the page's {cmd, args}. Answers `reply` exactly once, now or later.
  void handle(const Json& message, PageReply reply);

 private:
  std::optional<HostState> state_;
  std::shared_ptr<PageChannel> channel_;
  GThreadPool* pool_;
};

}  // namespace tovek
