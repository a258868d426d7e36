#pragma once

#include <filesystem>

namespace tovek {

// The one shared value of the host: set once at start-up, read-only afterwards, so commands on
// any thread read it without a lock.
struct HostState {
  std::filesystem::path data_dir;
};

}  // namespace tovek
