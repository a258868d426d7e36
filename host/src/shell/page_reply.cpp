#include "shell/page_reply.h"

#include <glib.h>

#include <memory>
#include <utility>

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
  if (reply_ == nullptr) return;
  const auto text = to_json_line(value);
  JSCValue* result = jsc_value_new_from_json(context_, text.c_str());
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
  return Json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace tovek
