#include "import/copy_phase.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "import/import_archive.h"

namespace tovek {

// The entries of the archive that end in one file (or in one content file), in archive order.
struct CopyPhase::Task {
  ItemKind kind;
  std::span<const std::size_t> items;  // positions in the item list
};

// Every task, in the order of its first entry; the tasks' positions are runs of `positions`.
struct CopyPhase::Tasks {
  std::vector<std::size_t> positions;
  std::vector<Task> list;
};

// What a task leaves for the gathering: the file staged for its target, or the content read.
// Kept small, one per file of a course: what only some tasks have is held apart.
struct CopyPhase::Outcome {
  std::unique_ptr<StagedMedia> media;
  // The folder's own file found to hold the last entry: by the record, or read (then its stamp).
  bool as_recorded = false;
  std::unique_ptr<KnownFile> unchanged;
  std::optional<Json> content;
  std::size_t written = 0;
};

// What the workers share: the next task to take, how many entries are done, and the earliest
// entry (in archive order) that failed. Entries after a failure are not begun: the import
// stops there, as it would entry by entry.
class CopyPhase::Board {
 public:
  Board(std::size_t workers, const std::function<bool(std::size_t)>& reports_at)
      : running_(workers), reports_at_(reports_at) {}

  // The next task to work on, none once all are taken or the failure comes before it.
  std::optional<std::size_t> take(const std::vector<Task>& tasks) {
    const std::size_t task = next_.fetch_add(1);
    if (task >= tasks.size() || failed_before(tasks[task].items.front())) return std::nullopt;
    return task;
  }

  bool failed_before(std::size_t position) const { return failed_at_.load() < position; }

  void done_one() {
    std::scoped_lock held(mutex_);
    ++done_;
    if (reports_at_(done_)) changed_.notify_one();
  }

  void fail(std::size_t position, std::string message, std::exception_ptr exception = nullptr) {
    std::scoped_lock held(mutex_);
    if (position >= failed_at_.load()) return;
    failed_at_.store(position);
    message_ = std::move(message);
    exception_ = std::move(exception);
  }

  void worker_ended() {
    std::scoped_lock held(mutex_);
    --running_;
    changed_.notify_one();
  }

  struct Look {
    std::size_t done;
    bool ended;  // every worker has stopped
  };
  // Waits until `step` entries (a reported step) are done, or every worker has stopped.
  Look wait(std::size_t step) {
    std::unique_lock held(mutex_);
    changed_.wait(held, [&] { return running_ == 0 || done_ >= step; });
    return {done_, running_ == 0};
  }

  // After every worker stopped: the failure, if any.
  std::expected<void, std::string> outcome() const {
    if (exception_) std::rethrow_exception(exception_);
    if (failed_at_.load() == kNone) return {};
    return std::unexpected(message_);
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> failed_at_{kNone};
  std::size_t done_ = 0;
  std::size_t running_;
  std::string message_;
  std::exception_ptr exception_;
  const std::function<bool(std::size_t)>& reports_at_;
};

namespace {

// Two cores are what a desktop reliably has to spare; past four, the disk is the limit.
constexpr unsigned kMaxWorkers = 4;

timespec now() {
  timespec time{};
  ::clock_gettime(CLOCK_REALTIME, &time);
  return time;
}

}  // namespace

CopyPhase::CopyPhase(const ZipReader& zip, const std::filesystem::path& data_dir,
                     const std::vector<ImportItem>& items)
    : zip_(zip), data_dir_(data_dir), items_(items), record_(MediaChecksums::load(data_dir)) {
  for (const auto& item : items) {
    if (item.what.kind == ItemKind::Audio && !item.what.numbered_copy) {
      regular_audio_.insert(item.what.target);
    }
  }
}

// Targets are looked up by the items' own text, one table per kind: no key is built per entry.
CopyPhase::Tasks CopyPhase::group_by_target() const {
  Tasks tasks;
  std::vector<std::size_t> task_of(items_.size());
  std::vector<std::size_t> sizes;
  std::array<std::unordered_map<std::string_view, std::size_t>, kItemKinds> found_tasks;
  for (std::size_t position = 0; position < items_.size(); ++position) {
    const auto& what = items_[position].what;
    auto& table = found_tasks[static_cast<std::size_t>(what.kind)];
    if (table.empty()) table.reserve(items_.size());
    const auto [found, added] = table.try_emplace(what.target, tasks.list.size());
    if (added) {
      tasks.list.push_back(Task{what.kind, {}});
      sizes.push_back(0);
    }
    task_of[position] = found->second;
    ++sizes[found->second];
  }
  std::vector<std::size_t> next(sizes.size());
  for (std::size_t task = 1; task < sizes.size(); ++task) {
    next[task] = next[task - 1] + sizes[task - 1];
  }
  tasks.positions.resize(items_.size());
  for (std::size_t position = 0; position < items_.size(); ++position) {
    tasks.positions[next[task_of[position]]++] = position;
  }
  for (std::size_t task = 0; task < sizes.size(); ++task) {
    tasks.list[task].items = {tasks.positions.data() + next[task] - sizes[task], sizes[task]};
  }
  return tasks;
}

// The workers beside the one that reads with the phase's own reader: for a big archive, one per
// core up to four in all.
unsigned CopyPhase::extra_workers() const {
  if (items_.size() < kItemsForSecondWorker) return 0;
  return std::clamp(std::thread::hardware_concurrency(), 1U, kMaxWorkers) - 1;
}

// Progress is told on the calling thread, step after step, while the workers copy; a step
// after the entry that failed is not told.
void CopyPhase::tell_progress(Board& board, const std::function<bool(std::size_t)>& reports_at,
                              const CopyProgress& progress) const {
  const std::size_t total = items_.size();
  std::size_t step = 0;
  for (;;) {
    const auto look = board.wait(step);
    for (; step <= look.done && step < total; ++step) {
      if (reports_at(step) && !board.failed_before(step)) progress(step);
    }
    while (step < total && !reports_at(step)) ++step;
    if (look.ended) return;
  }
}

std::expected<CopyCounts, std::string> CopyPhase::run(
    const std::function<bool(std::size_t)>& reports_at, const CopyProgress& progress) {
  started_ = now();
  const auto grouped = group_by_target();
  const auto& tasks = grouped.list;
  std::vector<Outcome> outcomes(tasks.size());
  const unsigned extra = extra_workers();
  Board board(extra + 1, reports_at);

  auto work = [&](ReaderOnDemand reader) {
    while (const auto task = board.take(tasks)) {
      for (const std::size_t position : tasks[*task].items) {
        if (board.failed_before(position)) break;
        try {
          auto copied = copy(reader, items_[position], outcomes[*task]);
          if (!copied) {
            board.fail(position, copied.error());
            break;
          }
        } catch (...) {
          board.fail(position, {}, std::current_exception());
          break;
        }
        board.done_one();
      }
    }
    board.worker_ended();
  };
  {
    std::vector<std::jthread> workers;
    // A thread the system refuses only means fewer workers; with none, this one copies alone.
    auto start = [&](const std::function<void()>& job) {
      try {
        workers.emplace_back(job);
        return true;
      } catch (const std::system_error&) {
        return false;
      }
    };
    for (unsigned i = 0; i < extra; ++i) {
      if (!start([&] { work(ReaderOnDemand::another(zip_)); })) board.worker_ended();
    }
    if (!start([&] { work(ReaderOnDemand::of_owner(zip_)); })) {
      work(ReaderOnDemand::of_owner(zip_));
    }
    tell_progress(board, reports_at, progress);
  }
  if (auto failed = board.outcome(); !failed) return std::unexpected(failed.error());

  CopyCounts counts;
  for (std::size_t task = 0; task < tasks.size(); ++task) {
    auto& outcome = outcomes[task];
    const ItemKind kind = tasks[task].kind;
    if (outcome.content) (kind == ItemKind::Toc ? toc_ : units_) = std::move(*outcome.content);
    gather_learned(tasks[task], outcome);
    if (outcome.media && outcome.media->staging == Staging::InFreshFolder) {
      outcome.media->file.keep();  // goes into place with its folder
    } else if (outcome.media) {
      staged_.add(std::move(outcome.media->file), outcome.media->target,
                  outcome.media->target_checked);
    }
    (kind == ItemKind::Image ? counts.images : counts.audio) += outcome.written;
  }
  return counts;
}

void CopyPhase::gather_learned(const Task& task, Outcome& outcome) {
  if (task.kind != ItemKind::Image && task.kind != ItemKind::Audio) return;
  if (outcome.as_recorded) {
    ++as_recorded_;
    return;
  }
  auto key = media_path(items_[task.items.front()].what);
  if (outcome.media) {
    const bool fresh = outcome.media->staging == Staging::InFreshFolder;
    learned_.push_back({std::move(key), fresh ? outcome.media->written : std::nullopt, fresh});
  } else if (outcome.unchanged) {
    learned_.push_back({std::move(key), *outcome.unchanged, false});
  }
}

std::expected<void, std::string> CopyPhase::copy(ReaderOnDemand& reader, const ImportItem& item,
                                                 Outcome& outcome) {
  switch (item.what.kind) {
    case ItemKind::Toc:
    case ItemKind::Units:
      return read_content(reader, item, outcome);
    case ItemKind::Image:
      break;
    case ItemKind::Audio:
      // A numbered copy stands in only for a sentence that has no plain recording.
      if (item.what.numbered_copy && regular_audio_.contains(item.what.target)) return {};
      break;
  }
  auto folder = listed(media_folder_name(item.what.kind));
  if (!folder) return std::unexpected(item.what.target + " 저장 실패: " + folder.error());
  const auto key = media_path(item.what);
  const MediaTarget target{(*folder)->listing, (*folder)->staging, item.what.target,
                           (*folder)->stamps_trusted ? &record_ : nullptr, key};
  std::optional<KnownFile> unchanged;
  auto staged = stage_media(reader, item, target, outcome.media, unchanged);
  if (!staged) return std::unexpected(staged.error());
  outcome.as_recorded = unchanged && unchanged->as_recorded;
  outcome.unchanged.reset();
  if (unchanged && !unchanged->as_recorded) {
    outcome.unchanged = std::make_unique<KnownFile>(*unchanged);
  }
  if (*staged == WriteOutcome::Written) ++outcome.written;
  return {};
}

CopyPhase::MediaFolder CopyPhase::media_folder(ListedFolder listing, Staging staging) {
  const auto fd = listing.descriptor();
  const bool trusted = fd && MediaChecksums::stamps_trusted(*fd);
  return MediaFolder{std::move(listing), staging, trusted};
}

// A content file that holds the very bytes of the data folder's own is not read: merging a file
// into itself changes no unit (older spellings of unit names and repeated members, which a merge
// would rewrite, read the same to the library), so the folder's file stays as it is and no unit
// counts as added or updated.
std::expected<void, std::string> CopyPhase::read_content(ReaderOnDemand& reader,
                                                         const ImportItem& item, Outcome& outcome) {
  const auto file =
      data_dir_ / "data" / (item.what.kind == ItemKind::Toc ? "toc.json" : "units.json");
  if (file_holds_entry(AT_FDCWD, file.string(), item.size, item.crc)) {
    outcome.content.reset();
    return {};
  }
  const auto zip = reader.get();
  if (!zip) return std::unexpected(archive_open_failure(zip.error()));
  auto bytes = read_import_item(**zip, item);
  if (!bytes) return std::unexpected(bytes.error());
  auto object = parse_import_content(item, *bytes);
  if (!object) return std::unexpected(object.error());
  outcome.content = std::move(*object);
  return {};
}

// Each media folder is listed once, when its first entry comes.
std::expected<CopyPhase::MediaFolder*, std::string> CopyPhase::listed(const char* folder_name) {
  std::scoped_lock held(folders_mutex_);
  auto found = folders_.find(folder_name);
  if (found == folders_.end()) {
    auto folder = list_or_stage(folder_name);
    if (!folder) return std::unexpected(folder.error());
    found = folders_.emplace(folder_name, std::move(*folder)).first;
  }
  return &found->second;
}

// A folder the data folder does not have yet is made whole beside it and put in place by the
// commit.
std::expected<CopyPhase::MediaFolder, std::string> CopyPhase::list_or_stage(
    const char* folder_name) {
  const auto target = data_dir_ / folder_name;
  auto listing = ListedFolder::list(target);
  if (!listing) return std::unexpected(listing.error());
  if (!listing->absent()) return media_folder(std::move(*listing), Staging::BesideTarget);
  auto fresh = TempFolder::create_beside(target);
  if (!fresh) return std::unexpected(fresh.error());
  auto fresh_listing = ListedFolder::list(fresh->path());
  if (!fresh_listing) return std::unexpected(fresh_listing.error());
  staged_.add_folder(std::move(*fresh), target);
  return media_folder(std::move(*fresh_listing), Staging::InFreshFolder);
}

std::expected<void, std::string> CopyPhase::commit() {
  const auto committing = now();
  auto committed = staged_.commit();
  if (!committed) {
    const auto& error = committed.error();
    return std::unexpected(error.target.filename().string() + " 저장 실패: " + error.reason);
  }
  update_record(committing);
  (void)record_.save(data_dir_);
  return {};
}

// What this import learned replaces what was recorded, and files of the listed folders that are
// gone are forgotten (none can be when every recorded file was found as recorded). A
// file written into a fresh folder could not be changed by anyone before its folder was put in
// place, so its stamp is watched from the commit on.
void CopyPhase::update_record(timespec committing) {
  if (record_.size() > as_recorded_) {
    for (const auto& [name, folder] : folders_) {
      const auto prefix = name + '/';
      record_.forget_if([&](std::string_view key) {
        return key.starts_with(prefix) && !folder.listing.lists(key.substr(prefix.size()));
      });
    }
  }
  for (const auto& learned : learned_) {
    if (!learned.known) {
      record_.forget(learned.key);
    } else {
      record_.put(learned.key, *learned.known,
                  learned.stamped_before_commit ? committing : started_);
    }
  }
}

}  // namespace tovek
