#include "shell/page_schemes.h"

#include <gio/gunixinputstream.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell_config.h"

namespace tovek {
namespace {

template <typename T>
using GPtr = std::unique_ptr<T, decltype(&g_free)>;

// Text types are sent with their encoding, so Korean text never depends on a guess.
std::string content_type_for(const std::string& name) {
  GPtr<char> guessed(g_content_type_guess(name.c_str(), nullptr, 0, nullptr), g_free);
  GPtr<char> mime(g_content_type_get_mime_type(guessed.get()), g_free);
  std::string type = mime ? mime.get() : "application/octet-stream";
  const bool textual = type.starts_with("text/") || type.ends_with("javascript") ||
                       type == "application/json" || type == "image/svg+xml";
  return textual ? type + "; charset=utf-8" : type;
}

// Every response of the page's origin carries the content policy, missing files included.
SoupMessageHeaders* page_headers(const char* content_type) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", shell_config::kContentPolicy);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  return headers;
}

// The page may fetch() local files (the sound player turns them into blob: addresses). An
// import replaces pictures and recordings under the same names, so nothing is kept in a cache.
SoupMessageHeaders* file_headers(const char* content_type) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", shell_config::kPageOrigin);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  return headers;
}

// Headers set this way replace all others, so the content type lives inside them.
void finish(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, int status,
            SoupMessageHeaders* headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

// Out-of-scope and missing files look the same to the page: an empty "not found".
void finish_not_found(WebKitURISchemeRequest* request, SoupMessageHeaders* headers) {
  finish(request, g_memory_input_stream_new(), 0, 404, headers);
}

// The request's path, percent-decoded; nothing when it decodes to a NUL or is not absolute.
std::optional<std::string> decoded_path(WebKitURISchemeRequest* request) {
  GPtr<char> path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr),
                  g_free);
  if (!path || path.get()[0] != '/') return std::nullopt;
  return std::string(path.get());
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer /*user_data*/) {
  const auto path = decoded_path(request);
  const bool own_origin = is_page_uri(webkit_uri_scheme_request_get_uri(request));
  const std::string name = (!path || *path == "/") ? "/index.html" : *path;
  GBytes* bytes = own_origin ? g_resources_lookup_data(
                                   (std::string(shell_config::kResourcePrefix) + name).c_str(),
                                   G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
                             : nullptr;
  if (bytes == nullptr) return finish_not_found(request, page_headers("text/plain; charset=utf-8"));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* body = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  finish(request, body, length, 200, page_headers(content_type_for(name).c_str()));
}

void serve_local_file(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& scope = *static_cast<const FileScope*>(user_data);
  const auto path = decoded_path(request);
  auto file = path ? scope.open(*path) : std::nullopt;
  if (!file) return finish_not_found(request, file_headers("text/plain; charset=utf-8"));
  const auto type = content_type_for(file->real_path.filename().string());
  GInputStream* body = g_unix_input_stream_new(file->fd.release(), /*close_fd=*/TRUE);
  finish(request, body, static_cast<gint64>(file->size), 200, file_headers(type.c_str()));
}

}  // namespace

bool is_page_uri(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(shell_config::kPageUrlPrefix);
}

void register_page_schemes(WebKitWebContext* context, const FileScope& scope) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {shell_config::kPageScheme, shell_config::kFileScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context, shell_config::kPageScheme, serve_page_file,
                                         nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, shell_config::kFileScheme, serve_local_file,
                                         const_cast<FileScope*>(&scope), nullptr);
}

}  // namespace tovek
