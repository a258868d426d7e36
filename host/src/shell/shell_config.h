#pragma once

#include <array>
#include <string_view>

// The static configuration of the program's one window, its page and what the page may do.
// Everything here is fixed at build time; only the local-file scope grows at run time.
namespace tovek::shell_config {

inline constexpr std::string_view kProductName = "TovekEnglish";
inline constexpr std::string_view kProductVersion = "2.0.2";
// Keys the single-instance guard and the per-user config folder.
inline constexpr const char* kApplicationId = "kr.tovek.English";
// The name a WebDriver client may send as browserName.
inline constexpr const char* kAutomationName = "tovek-english";

inline constexpr const char* kInitialTitle = "Tovek English";
// The window icon: the page's logo, from the embedded page files.
inline constexpr const char* kIconResource = "/app/assets/logo.png";
inline constexpr int kInitialWidth = 1280;
inline constexpr int kInitialHeight = 800;
inline constexpr int kMinimumWidth = 980;
inline constexpr int kMinimumHeight = 620;

// Colours of the page: its background before it paints, and the sidebar/text pair the title bar
// takes so the caption matches the page.
inline constexpr const char* kBackgroundColour = "#101318";
inline constexpr const char* kCaptionColour = "#0A0D11";
inline constexpr const char* kCaptionTextColour = "#E9EDF3";

// The page is served under its own origin; its files come from the embedded resource bundle.
inline constexpr const char* kPageScheme = "app";
inline constexpr const char* kPageOrigin = "app://main";
inline constexpr std::string_view kPageUrlPrefix = "app://main/";
inline constexpr const char* kPageUrl = "app://main/index.html";
inline constexpr std::string_view kResourcePrefix = "/app";
// Local files of the data folder, readable by the page only inside the widened scope.
inline constexpr const char* kFileScheme = "appfile";

// Sent as a real response header with every page file. `blob:` media and `appfile:` fetches are
// there for the sound player, which cannot hand a custom scheme to <audio> directly.
// 'wasm-unsafe-eval' lets the page's own scripts compile WebAssembly (the FSRS optimiser, an
// embedded page file); it allows no eval() of text, and script sources stay the page's origin.
inline constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' appfile: data:; media-src 'self' appfile: blob:; "
    "connect-src 'self' appfile:; base-uri 'none'; form-action 'none'";

// Script message handlers: the eight commands, and the few shell facilities the page may use.
inline constexpr const char* kCommandHandler = "tovek";
inline constexpr const char* kFacilityHandler = "tovekShell";

// The only address schemes the page may hand to the default browser.
inline constexpr std::array<std::string_view, 4> kOpenableSchemes = {"http", "https", "mailto",
                                                                     "tel"};

inline constexpr const char* kZipDialogTitle = "학습 데이터 ZIP 파일 선택";
inline constexpr const char* kExportDialogTitle = "유닛을 ZIP 파일로 내보내기";
inline constexpr const char* kZipFilterName = "학습 데이터 (ZIP)";
inline constexpr const char* kZipFilterPattern = "*.[Zz][Ii][Pp]";

inline constexpr std::string_view kGeometryFileName = "window.json";

inline constexpr std::string_view kFatalPrefix = "Tovek English 실행 중 오류가 발생했습니다: ";

}  // namespace tovek::shell_config
