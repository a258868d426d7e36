#include "library/library.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/file_bytes.h"
#include "common/path_text.h"
#include "library/accepted_answers.h"
#include "library/list_files.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"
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
using Sentences = std::vector<std::pair<std::string, std::string>>;

std::uint64_t audio_slot(std::uint32_t unit, std::uint32_t sentence) {
  return (std::uint64_t{unit} << 32) | sentence;
}

// One listing of mp3/: a plain file outranks numbered copies; among equals the last listed wins.
AudioIndex index_audio(const fs::path& folder) {
  AudioIndex index;
  for (auto& file : list_files(folder)) {
    const auto key = audio_key(file.name);
    if (!key) continue;
    const auto slot = audio_slot(key->unit, key->sentence);
    const auto held = index.find(slot);
    if (held != index.end() && key->numbered_copy && !held->second.numbered_copy) continue;
    index[slot] = AudioEntry{path_text(file.path), key->numbered_copy};
  }
  return index;
}

// One listing of images/: the first file listed for a unit wins.
ImageIndex index_images(const fs::path& folder) {
  ImageIndex index;
  for (auto& file : list_files(folder)) {
    if (const auto unit = image_unit(file.name)) index.try_emplace(*unit, path_text(file.path));
  }
  return index;
}

Sentences sentence_pairs(const Json& groups) {
  Sentences pairs;
  if (!groups.is_array()) return pairs;
  for (const auto& group : groups) {
    if (!group.is_object()) continue;
    for (const auto& [ko, en] : group.items()) {
      pairs.emplace_back(std::string(trim_white_space(ko)),
                         std::string(trim_white_space(value_text(en))));
    }
  }
  return pairs;
}

struct LibraryEntry {
  std::string key;
  const Json* properties;  // the unit's table-of-contents object, null when it has none
};

struct SentenceTable {
  std::unordered_map<std::string, Sentences> by_key;
  std::vector<std::string> units_only;  // keys of units.json members the table of contents lacks
};

SentenceTable build_sentence_table(const Json& units, const std::unordered_set<std::string>& toc) {
  SentenceTable table;
  for (const auto& [name, groups] : units.items()) {
    auto key = unit_key(name);
    if (!toc.contains(key)) table.units_only.push_back(key);
    table.by_key[std::move(key)] = sentence_pairs(groups);
  }
  return table;
}

std::string property_text(const Json* properties, const char* name) {
  if (properties == nullptr) return {};
  const auto it = properties->find(name);
  return it == properties->end() ? std::string() : value_text(*it);
}

Json nullable(const std::string* path) {
  return path ? Json(*path) : Json(nullptr);
}

class RecordBuilder {
 public:
  RecordBuilder(AudioIndex audio, ImageIndex images, SentenceTable sentences)
      : audio_(std::move(audio)), images_(std::move(images)), sentences_(std::move(sentences)) {}

  Json unit(const LibraryEntry& entry) {
    const auto number = unit_number(entry.key);
    const std::string* image = lookup(images_, number);
    if (image == nullptr) ++missing_images_;
    return {{"id", entry.key},
            {"title", property_text(entry.properties, "제목")},
            {"video", property_text(entry.properties, "강의영상")},
            {"image", nullable(image)},
            {"sentences", sentence_records(entry, number)}};
  }

  const std::vector<std::string>& units_only() const { return sentences_.units_only; }

  Json finish(Json units, const fs::path& data_dir) const {
    return {{"units", std::move(units)},
            {"dataDir", path_text(data_dir)},
            {"sentenceCount", sentence_count_},
            {"missingAudio", missing_audio_},
            {"missingImages", missing_images_}};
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

  Json sentence_records(const LibraryEntry& entry, std::optional<std::uint32_t> number) {
    Json records = Json::array();
    Sentences pairs = take_sentences(entry.key);
    const AcceptedAnswers accepted = accepted_answers(entry.properties);
    for (size_t i = 0; i < pairs.size(); ++i) {
      const auto sentence = static_cast<std::uint32_t>(i + 1);
      const std::string* audio = number ? lookup_audio(*number, sentence) : nullptr;
      if (audio == nullptr) ++missing_audio_;
      records.push_back({{"ko", std::move(pairs[i].first)},
                         {"en", std::move(pairs[i].second)},
                         {"audio", nullable(audio)}});
      if (const auto it = accepted.find(sentence); it != accepted.end()) {
        records.back()["accepted"] = it->second;
      }
    }
    sentence_count_ += pairs.size();
    return records;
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

Json empty_library(const fs::path& data_dir) {
  return {{"units", Json::array()},
          {"dataDir", path_text(data_dir)},
          {"sentenceCount", 0},
          {"missingAudio", 0},
          {"missingImages", 0}};
}

}  // namespace

std::expected<Json, std::string> get_library(const fs::path& data_dir) {
  const auto toc_path = data_dir / "data" / "toc.json";
  if (!metadata_readable(toc_path)) return empty_library(data_dir);
  auto toc = read_json_object(toc_path);
  if (!toc) return std::unexpected(toc.error());

  const auto units_path = data_dir / "data" / "units.json";
  auto units = metadata_readable(units_path) ? read_json_object(units_path) : Json::object();
  if (!units) return std::unexpected(units.error());

  const auto entries = toc_entries(*toc);
  std::unordered_set<std::string> toc_keys;
  for (const auto& entry : entries) toc_keys.insert(entry.key);

  RecordBuilder builder(index_audio(data_dir / "mp3"), index_images(data_dir / "images"),
                        build_sentence_table(*units, toc_keys));
  Json records = Json::array();
  for (const auto& entry : entries) records.push_back(builder.unit(entry));
  for (const auto& key : builder.units_only()) records.push_back(builder.unit({key, nullptr}));
  return builder.finish(std::move(records), data_dir);
}

}  // namespace tovek
