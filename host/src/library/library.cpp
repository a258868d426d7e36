#include "library/library.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/file_bytes.h"
#include "common/path_text.h"
#include "library/accepted_answers.h"
#include "library/json_string.h"
#include "library/list_files.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"
#include "library/unit_sentences.h"
#include "library/value_text.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

std::uint64_t audio_slot(std::uint32_t unit, std::uint32_t sentence) {
  return (std::uint64_t{unit} << 32) | sentence;
}

// Entries hold the file name only; the folder's text is written once per path at output.
struct AudioEntry {
  std::uint64_t slot;
  std::string name;
  bool numbered_copy;
};

// The recordings in one flat array sorted by unit and sentence: no allocation per recording,
// and a lookup by halving stays within a few cache lines.
class AudioIndex {
 public:
  AudioIndex() = default;
  // `entries` in listing order, one slot possibly several times.
  explicit AudioIndex(std::vector<AudioEntry> entries) : entries_(std::move(entries)) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const AudioEntry& a, const AudioEntry& b) { return a.slot < b.slot; });
    keep_one_per_slot();
  }

  const std::string* find(std::uint32_t unit, std::uint32_t sentence) const {
    const auto slot = audio_slot(unit, sentence);
    const auto it = std::lower_bound(
        entries_.begin(), entries_.end(), slot,
        [](const AudioEntry& entry, std::uint64_t wanted) { return entry.slot < wanted; });
    return it != entries_.end() && it->slot == slot ? &it->name : nullptr;
  }

  std::size_t size() const { return entries_.size(); }

 private:
  // A plain file outranks numbered copies; among equals the last listed wins. The sort kept
  // the listing order within a slot.
  void keep_one_per_slot() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      AudioEntry& entry = entries_[i];
      if (kept > 0 && entries_[kept - 1].slot == entry.slot) {
        AudioEntry& held = entries_[kept - 1];
        if (!entry.numbered_copy || held.numbered_copy) held = std::move(entry);
      } else if (kept++ != i) {
        entries_[kept - 1] = std::move(entry);
      }
    }
    entries_.resize(kept);
  }

  std::vector<AudioEntry> entries_;
};

using ImageIndex = std::unordered_map<std::uint32_t, std::string>;

// One listing of mp3/.
AudioIndex index_audio(const fs::path& folder) {
  auto names = list_file_names(folder);
  std::vector<AudioEntry> entries;
  entries.reserve(names.size());
  for (auto& name : names) {
    const auto key = audio_key(name);
    if (key)
      entries.push_back(
          {audio_slot(key->unit, key->sentence), std::move(name), key->numbered_copy});
  }
  return AudioIndex(std::move(entries));
}

// One listing of images/: the first file listed for a unit wins.
ImageIndex index_images(const fs::path& folder) {
  ImageIndex index;
  for (auto& name : list_file_names(folder)) {
    if (const auto unit = image_unit(name)) index.try_emplace(*unit, std::move(name));
  }
  return index;
}

struct LibraryEntry {
  std::string key;
  const Json* properties;  // the unit's table-of-contents object, null when it has none
};

struct SentenceTable {
  std::string store;  // the sentence texts
  std::unordered_map<std::string, Sentences> by_key;
  std::vector<std::string> units_only;  // keys of units.json members the table of contents lacks
};

SentenceTable build_sentence_table(SentenceTexts texts,
                                   const std::unordered_set<std::string>& toc) {
  SentenceTable table{std::move(texts.store), {}, {}};
  for (auto& unit : texts.units) {
    auto key = unit_key(unit.name);
    if (!toc.contains(key)) table.units_only.push_back(key);
    table.by_key[std::move(key)] = std::move(unit.sentences);
  }
  return table;
}

std::string property_text(const Json* properties, const char* name) {
  if (properties == nullptr) return {};
  const auto it = properties->find(name);
  return it == properties->end() ? std::string() : value_text(*it);
}

// A file's path inside `folder_text` ("…/mp3/"), or null when there is no file.
void append_file_path(std::string& out, const std::string& folder_text, const std::string* name) {
  if (name == nullptr) {
    out += "null";
  } else {
    append_json_string(out, folder_text, *name);
  }
}

struct MediaIndex {
  AudioIndex audio;
  ImageIndex images;
  std::string audio_folder;  // the folders' texts, ending in "/"
  std::string image_folder;
};

MediaIndex index_media(const fs::path& data_dir) {
  return {index_audio(data_dir / "mp3"), index_images(data_dir / "images"),
          path_text(data_dir / "mp3") + '/', path_text(data_dir / "images") + '/'};
}

// Writes the library record as one line of JSON text, unit by unit, so the whole library never
// exists as a document tree besides its text.
class LibraryWriter {
 public:
  LibraryWriter(MediaIndex media, SentenceTable sentences, std::size_t expected_size)
      : media_(std::move(media)), sentences_(std::move(sentences)) {
    // Growing by doubling would hold two copies of the text at once.
    out_.reserve(expected_size);
    out_ = R"({"units":[)";
  }

  void unit(const LibraryEntry& entry) {
    const auto number = unit_number(entry.key);
    const std::string* image = lookup(media_.images, number);
    if (image == nullptr) ++missing_images_;
    if (units_written_++ > 0) out_ += ',';
    out_ += R"({"id":)";
    append_json_string(out_, entry.key);
    out_ += R"(,"title":)";
    append_json_string(out_, property_text(entry.properties, "제목"));
    out_ += R"(,"video":)";
    append_json_string(out_, property_text(entry.properties, "강의영상"));
    out_ += R"(,"image":)";
    append_file_path(out_, media_.image_folder, image);
    out_ += R"(,"sentences":[)";
    sentence_records(entry, number);
    out_ += "]}";
  }

  const std::vector<std::string>& units_only() const { return sentences_.units_only; }

  std::string finish(const fs::path& data_dir) {
    out_ += R"(],"dataDir":)";
    append_json_string(out_, path_text(data_dir));
    out_ += R"(,"sentenceCount":)" + std::to_string(sentence_count_);
    out_ += R"(,"missingAudio":)" + std::to_string(missing_audio_);
    out_ += R"(,"missingImages":)" + std::to_string(missing_images_) + "}";
    return std::move(out_);
  }

 private:
  static const std::string* lookup(const ImageIndex& index, std::optional<std::uint32_t> unit) {
    if (!unit) return nullptr;
    const auto it = index.find(*unit);
    return it == index.end() ? nullptr : &it->second;
  }

  void sentence_records(const LibraryEntry& entry, std::optional<std::uint32_t> number) {
    const Sentences pairs = take_sentences(entry.key);
    const AcceptedAnswers accepted = accepted_answers(entry.properties);
    const AcceptedAnswers patterns = answer_patterns(entry.properties);
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto sentence = static_cast<std::uint32_t>(i + 1);
      const std::string* audio = number ? media_.audio.find(*number, sentence) : nullptr;
      if (audio == nullptr) ++missing_audio_;
      if (i > 0) out_ += ',';
      sentence_record(text(pairs[i].ko_at, pairs[i].ko_size),
                      text(pairs[i].en_at, pairs[i].en_size), audio, texts_of(accepted, sentence),
                      texts_of(patterns, sentence));
    }
    sentence_count_ += pairs.size();
  }

  static const Json* texts_of(const AcceptedAnswers& table, std::uint32_t sentence) {
    const auto it = table.find(sentence);
    return it == table.end() ? nullptr : &it->second;
  }

  // The one place a sentence record is written: ko, en and audio come first, in that order.
  // `accepted`, the further right answers, and `patterns`, the answer patterns, come last and
  // only when the sentence has some.
  void sentence_record(std::string_view ko, std::string_view en, const std::string* audio,
                       const Json* accepted, const Json* patterns) {
    out_ += R"({"ko":)";
    append_json_string(out_, ko);
    out_ += R"(,"en":)";
    append_json_string(out_, en);
    out_ += R"(,"audio":)";
    append_file_path(out_, media_.audio_folder, audio);
    if (accepted != nullptr) append_texts(R"(,"accepted":[)", *accepted);
    if (patterns != nullptr) append_texts(R"(,"patterns":[)", *patterns);
    out_ += '}';
  }

  void append_texts(const char* opening, const Json& texts) {
    out_ += opening;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) out_ += ',';
      append_json_string(out_, texts[i].get_ref<const std::string&>());
    }
    out_ += ']';
  }

  std::string_view text(std::size_t at, std::size_t size) const {
    return std::string_view(sentences_.store).substr(at, size);
  }

  // All sentences of a key go to the first unit with that key; a later one finds none.
  Sentences take_sentences(const std::string& key) {
    const auto it = sentences_.by_key.find(key);
    if (it == sentences_.by_key.end()) return {};
    Sentences pairs = std::move(it->second);
    sentences_.by_key.erase(it);
    return pairs;
  }

  MediaIndex media_;
  SentenceTable sentences_;
  std::string out_;
  std::uint64_t units_written_ = 0;
  std::uint64_t sentence_count_ = 0;
  std::uint64_t missing_audio_ = 0;
  std::uint64_t missing_images_ = 0;
};

std::vector<LibraryEntry> toc_entries(const Json& toc) {
  std::vector<LibraryEntry> entries;
  for (const auto& [name, value] : toc.items()) {
    entries.push_back({unit_key(name), value.is_object() ? &value : nullptr});
  }
  return entries;
}

// About the size of the library text: the sentence texts, a path per recording, and room for
// each unit's and sentence's member names.
std::size_t library_size(const SentenceTexts& texts, const MediaIndex& media, std::size_t units) {
  constexpr std::size_t kPerSentence = 40;
  constexpr std::size_t kPerUnit = 256;
  std::size_t sentences = 0;
  for (const auto& unit : texts.units) sentences += unit.sentences.size();
  return texts.store.size() + sentences * kPerSentence +
         media.audio.size() * (media.audio_folder.size() + 24) +
         (units + texts.units.size()) * (kPerUnit + media.image_folder.size());
}

}  // namespace

std::expected<std::string, std::string> get_library_text(const fs::path& data_dir) {
  const auto toc_path = data_dir / "data" / "toc.json";
  if (!metadata_readable(toc_path)) {
    return LibraryWriter({}, {}, 0).finish(data_dir);
  }
  auto toc = read_json_object(toc_path);
  if (!toc) return std::unexpected(toc.error());

  const auto units_path = data_dir / "data" / "units.json";
  auto units = metadata_readable(units_path) ? read_unit_sentences(units_path) : SentenceTexts();
  if (!units) return std::unexpected(units.error());

  const auto entries = toc_entries(*toc);
  std::unordered_set<std::string> toc_keys;
  for (const auto& entry : entries) toc_keys.insert(entry.key);

  auto media = index_media(data_dir);
  const auto expected_size = library_size(*units, media, entries.size());
  LibraryWriter writer(std::move(media), build_sentence_table(std::move(*units), toc_keys),
                       expected_size);
  for (const auto& entry : entries) writer.unit(entry);
  for (const auto& key : writer.units_only()) writer.unit({key, nullptr});
  return writer.finish(data_dir);
}

std::expected<Json, std::string> get_library(const fs::path& data_dir) {
  auto text = get_library_text(data_dir);
  if (!text) return std::unexpected(text.error());
  return Json::parse(*text);
}

}  // namespace tovek
