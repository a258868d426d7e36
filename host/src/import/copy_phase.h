#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/json.h"
#include "common/listed_folder.h"
#include "common/staged_files.h"
#include "import/import_item.h"
#include "import/media_checksums.h"
#include "import/stage_media.h"
#include "import/zip_reader.h"

namespace tovek {

// Told of every `done` from 0 up to (not including) the number of items, for the steps an
// import reports (see ImportProgress); called on the thread that runs the copy phase.
using CopyProgress = std::function<void(std::size_t done)>;

// Counts of what the copy phase wrote.
struct CopyCounts {
  std::size_t images = 0;
  std::size_t audio = 0;
};

// The first phase of an import: every picture and recording of the archive staged beside its
// target, and the archive's toc.json and units.json read, as if entry after entry in archive
// order: a later entry for the same file wins, the first entry that fails gives the message.
// The entries are worked on by a small pool of threads, one reader of the archive each (opened
// when the thread first reads an entry: see ReaderOnDemand); the
// entries for one file always go to one worker in archive order, so what wins never depends
// on timing, and what each worker staged is gathered in archive order once all are done.
// Files are told unchanged through the data folder's record of checksums (MediaChecksums),
// which the commit brings up to date.
class CopyPhase {
 public:
  CopyPhase(const ZipReader& zip, const std::filesystem::path& data_dir,
            const std::vector<ImportItem>& items);
  CopyPhase(const CopyPhase&) = delete;
  CopyPhase& operator=(const CopyPhase&) = delete;

  // `reports_at(done)` says which steps `progress` is told of; they come in rising order, each
  // once all entries up to it could have been done in order (the count of finished ones).
  std::expected<CopyCounts, std::string> run(const std::function<bool(std::size_t)>& reports_at,
                                             const CopyProgress& progress);

  // Puts every file staged so far under its name, durable, and then records the checksums of
  // the files this import found unchanged or wrote (a record that cannot be saved only costs
  // the next import a reading of the files).
  std::expected<void, std::string> commit();

  // The archive's content files, the last of each name; the merge moves them out.
  std::optional<Json>& toc() { return toc_; }
  std::optional<Json>& units() { return units_; }
  StagedFiles& staged() { return staged_; }

  // Archives with fewer entries are copied on one worker: a second reader costs a reading of
  // the central directory, more than a few entries take.
  static constexpr std::size_t kItemsForSecondWorker = 64;

 private:
  struct Task;
  struct Tasks;
  struct Outcome;
  class Board;
  // What the import learned of a media file for the record, beyond what the record holds: its
  // stamp and CRC, or nothing when its stamp will not last (a file renamed over its target
  // changes its stamp).
  struct Learned {
    std::string key;
    std::optional<KnownFile> known;
    bool stamped_before_commit;  // written into a fresh folder: watched from the commit on
  };

  Tasks group_by_target() const;
  std::expected<void, std::string> copy(ReaderOnDemand& reader, const ImportItem& item,
                                        Outcome& outcome);
  std::expected<void, std::string> read_content(ReaderOnDemand& reader, const ImportItem& item,
                                                Outcome& outcome);
  // Where the entries of one media folder are staged.
  struct MediaFolder {
    ListedFolder listing;
    Staging staging;
    bool stamps_trusted;
  };
  std::expected<MediaFolder*, std::string> listed(const char* folder_name);
  std::expected<MediaFolder, std::string> list_or_stage(const char* folder_name);
  static MediaFolder media_folder(ListedFolder listing, Staging staging);
  unsigned extra_workers() const;
  void tell_progress(Board& board, const std::function<bool(std::size_t)>& reports_at,
                     const CopyProgress& progress) const;
  void gather_learned(const Task& task, Outcome& outcome);
  void update_record(timespec committing);

  const ZipReader& zip_;
  const std::filesystem::path& data_dir_;
  const std::vector<ImportItem>& items_;
  // Sentences with a plain recording in the archive, for which numbered copies are not written.
  std::unordered_set<std::string_view> regular_audio_;
  std::optional<Json> toc_;
  std::optional<Json> units_;
  MediaChecksums record_;
  timespec started_{};
  std::vector<Learned> learned_;
  std::size_t as_recorded_ = 0;  // media files found just as the record holds them
  // Declared before the staged files, whose temporary files are named relative to them.
  std::mutex folders_mutex_;
  std::map<std::string, MediaFolder> folders_;
  StagedFiles staged_;
};

}  // namespace tovek
