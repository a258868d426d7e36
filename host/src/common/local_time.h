#pragma once

#include <cstdint>
#include <string>

namespace tovek {

// The current local time as "%Y-%m-%d %H:%M:%S", the form inside records.
std::string local_time_text();

// The current local time as "%Y%m%d-%H%M%S", the stamp in the names of backup and corrupt copies.
std::string file_stamp();

// Now, in milliseconds since the Unix epoch: the time form the page and the review log use.
std::int64_t now_ms();

// The last millisecond of the local calendar day that holds `time_ms`: the start of the next
// local day minus one, so a day that skips or repeats an hour still ends where it really ends.
std::int64_t end_of_local_day_ms(std::int64_t time_ms);

}  // namespace tovek
