// Recording and drawing for the command-line program, through the media module loaded on first
// use from the program's own folder; a module that cannot be loaded fails each call with a
// Korean message, which making a unit reports as for any recording it could not make.

#include <dlfcn.h>

#include <filesystem>

#include "authoring/media_module.h"
#include "authoring/sheet_picture.h"

namespace tovek {
namespace {

std::expected<const MediaFunctions*, std::string> load_media_module() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  const auto module = program.parent_path() / kMediaModuleFile;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::unexpected(std::string(::dlerror()));
  using Entry = const MediaFunctions* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kMediaFunctionsSymbol));
  if (entry == nullptr) return std::unexpected(std::string(::dlerror()));
  return entry();
}

// Loaded once for the whole process, whichever thread asks first.
const std::expected<const MediaFunctions*, std::string>& media_module() {
  static const auto loaded = load_media_module();
  return loaded;
}

}  // namespace

std::expected<std::string, std::string> record_sentence(std::string_view english,
                                                        std::stop_token stop,
                                                        const SpeechProgress& progress) {
  const auto& module = media_module();
  if (!module) return std::unexpected("녹음 기능을 불러오지 못했습니다: " + module.error());
  return (*module)->record_sentence(english, std::move(stop), progress);
}

std::expected<std::string, std::string> render_png(std::string_view svg) {
  const auto& module = media_module();
  if (!module) return std::unexpected("그림 기능을 불러오지 못했습니다: " + module.error());
  return (*module)->render_png(svg);
}

}  // namespace tovek
