#include "shell/page_reply.h"

#include <glib.h>

#include <memory>
#include <utility>

#include "common/json_read.h"
#include "common/json_style.h"

namespace tovek {
namespace {

constexpr const char* kUnanswered = "명령이 응답 없이 끝났습니다.";

}  // namespace

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCValue* message)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))) {}

PageReply::PageReply(PageReply&& other) noexcept
    : reply_(std::exchange(other.reply_, nullptr)),
      context_(std::exchange(other.context_, nullptr)) {}

PageReply::~PageReply() {
  if (reply_ != nullptr) reject(kUnanswered);
}

void PageReply::resolve(const Json& value) {
  resolve_text(to_json_line(value));
}

// A string crosses to the page as it is; the page parses it, which keeps the members in the
// order written here and leaves the window thread a copy instead of building a value tree.
void PageReply::resolve_text(const std::string& json_text) {
  if (reply_ == nullptr) return;
  // JSON text holds no NUL byte (the writer escapes it), so the C string is the whole text.
  JSCValue* result = jsc_value_new_string(context_, json_text.c_str());
  webkit_script_message_reply_return_value(reply_, result);
  g_object_unref(result);
  release();
}

void PageReply::reject(const std::string& message) {
  if (reply_ == nullptr) return;
  webkit_script_message_reply_return_error_message(reply_, message.c_str());
  release();
}

void PageReply::release() {
  webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
  g_object_unref(std::exchange(context_, nullptr));
}

Json message_json(JSCValue* message) {
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_json(message, 0), g_free);
  if (!text) return nullptr;
  // Refused (null) past the host's nesting bound, like any other call that is not an object.
  return parse_json(text.get()).value_or(nullptr);
}

}  // namespace tovek
