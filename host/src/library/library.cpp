#include "library/library.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/file_bytes.h"
#include "common/path_text.h"
#include "library/json_string.h"
#include "library/list_files.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"
#include "library/unit_sentences.h"
#include "library/value_text.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

struct AudioEntry {
  std::string path;
  bool numbered_copy;
};

using AudioIndex = std::unordered_map<std::uint64_t, AudioEntry>;
using ImageIndex = std::unordered_map<std::uint32_t, std::string>;

std::uint64_t audio_slot(std::uint32_t unit, std::uint32_t sentence) {
  return (std::uint64_t{unit} << 32) | sentence;
}

// The text of a listed file's path, built from the folder's text once rather than per file.
class FolderText {
 public:
  explicit FolderText(const fs::path& folder) : prefix_(path_text(folder) + '/') {}
  std::string path(const std::string& name) const { return prefix_ + name; }

 private:
  std::string prefix_;
};

// One listing of mp3/: a plain file outranks numbered copies; among equals the last listed wins.
AudioIndex index_audio(const fs::path& folder) {
  AudioIndex index;
  const FolderText text(folder);
  for (auto& file : list_files(folder)) {
    const auto key = audio_key(file.name);
    if (!key) continue;
    const auto slot = audio_slot(key->unit, key->sentence);
    const auto held = index.find(slot);
    if (held != index.end() && key->numbered_copy && !held->second.numbered_copy) continue;
    index[slot] = AudioEntry{text.path(file.name), key->numbered_copy};
  }
  return index;
}

// One listing of images/: the first file listed for a unit wins.
ImageIndex index_images(const fs::path& folder) {
  ImageIndex index;
  const FolderText text(folder);
  for (auto& file : list_files(folder)) {
    if (const auto unit = image_unit(file.name)) index.try_emplace(*unit, text.path(file.name));
  }
  return index;
}

struct LibraryEntry {
  std::string key;
  const Json* properties;  // the unit's table-of-contents object, null when it has none
};

struct SentenceTable {
  std::unordered_map<std::string, Sentences> by_key;
  std::vector<std::string> units_only;  // keys of units.json members the table of contents lacks
};

SentenceTable build_sentence_table(std::vector<UnitSentences> units,
                                   const std::unordered_set<std::string>& toc) {
  SentenceTable table;
  for (auto& unit : units) {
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

void append_nullable(std::string& out, const std::string* text) {
  if (text == nullptr) {
    out += "null";
  } else {
    append_json_string(out, *text);
  }
}

// Writes the library record as one line of JSON text, unit by unit, so the whole library never
// exists as a document tree besides its text.
class LibraryWriter {
 public:
  LibraryWriter(AudioIndex audio, ImageIndex images, SentenceTable sentences)
      : audio_(std::move(audio)), images_(std::move(images)), sentences_(std::move(sentences)) {
    out_ = R"({"units":[)";
  }

  void unit(const LibraryEntry& entry) {
    const auto number = unit_number(entry.key);
    const std::string* image = lookup(images_, number);
    if (image == nullptr) ++missing_images_;
    if (units_written_++ > 0) out_ += ',';
    out_ += R"({"id":)";
    append_json_string(out_, entry.key);
    out_ += R"(,"title":)";
    append_json_string(out_, property_text(entry.properties, "제목"));
    out_ += R"(,"video":)";
    append_json_string(out_, property_text(entry.properties, "강의영상"));
    out_ += R"(,"image":)";
    append_nullable(out_, image);
    out_ += R"(,"sentences":[)";
    sentence_records(entry.key, number);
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

  const std::string* lookup_audio(std::uint32_t unit, std::uint32_t sentence) const {
    const auto it = audio_.find(audio_slot(unit, sentence));
    return it == audio_.end() ? nullptr : &it->second.path;
  }

  void sentence_records(const std::string& key, std::optional<std::uint32_t> number) {
    const Sentences pairs = take_sentences(key);
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto sentence = static_cast<std::uint32_t>(i + 1);
      const std::string* audio = number ? lookup_audio(*number, sentence) : nullptr;
      if (audio == nullptr) ++missing_audio_;
      if (i > 0) out_ += ',';
      sentence_record(pairs[i].first, pairs[i].second, audio);
    }
    sentence_count_ += pairs.size();
  }

  // The one place a sentence record is written: ko, en and audio come first, in that order.
  void sentence_record(const std::string& ko, const std::string& en, const std::string* audio) {
    out_ += R"({"ko":)";
    append_json_string(out_, ko);
    out_ += R"(,"en":)";
    append_json_string(out_, en);
    out_ += R"(,"audio":)";
    append_nullable(out_, audio);
    out_ += '}';
  }

  // All sentences of a key go to the first unit with that key; a later one finds none.
  Sentences take_sentences(const std::string& key) {
    const auto it = sentences_.by_key.find(key);
    if (it == sentences_.by_key.end()) return {};
    Sentences pairs = std::move(it->second);
    sentences_.by_key.erase(it);
    return pairs;
  }

  AudioIndex audio_;
  ImageIndex images_;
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

}  // namespace

std::expected<std::string, std::string> get_library_text(const fs::path& data_dir) {
  const auto toc_path = data_dir / "data" / "toc.json";
  if (!metadata_readable(toc_path)) {
    return LibraryWriter({}, {}, {}).finish(data_dir);
  }
  auto toc = read_json_object(toc_path);
  if (!toc) return std::unexpected(toc.error());

  const auto units_path = data_dir / "data" / "units.json";
  auto units = metadata_readable(units_path) ? read_unit_sentences(units_path)
                                             : std::vector<UnitSentences>();
  if (!units) return std::unexpected(units.error());

  const auto entries = toc_entries(*toc);
  std::unordered_set<std::string> toc_keys;
  for (const auto& entry : entries) toc_keys.insert(entry.key);

  LibraryWriter writer(index_audio(data_dir / "mp3"), index_images(data_dir / "images"),
                       build_sentence_table(std::move(*units), toc_keys));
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
