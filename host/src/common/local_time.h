#pragma once

#include <string>

namespace tovek {

// The current local time as "%Y-%m-%d %H:%M:%S", the form inside records.
std::string local_time_text();

// The current local time as "%Y%m%d-%H%M%S", the stamp in the names of backup and corrupt copies.
std::string file_stamp();

}  // namespace tovek
