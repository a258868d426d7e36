#include "import/prepare_data.h"

namespace tovek {

std::expected<Json, std::string> prepare_data(const std::filesystem::path&,
                                              const ImportProgress&) {
  return Json(nullptr);
}

}  // namespace tovek
