#include "import/import_archive.h"

namespace tovek {

Json to_json(const ImportSummary& s) {
  return Json{{"unitsAdded", s.units_added},
              {"unitsUpdated", s.units_updated},
              {"images", s.images},
              {"audio", s.audio},
              {"skipped", s.skipped}};
}

std::expected<ImportSummary, std::string> import_archive(const std::filesystem::path&,
                                                         const std::filesystem::path&,
                                                         const ImportProgress&) {
  return std::unexpected("이 버전에서는 데이터 가져오기를 사용할 수 없습니다.");
}

}  // namespace tovek
