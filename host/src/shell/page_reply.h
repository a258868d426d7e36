#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "common/json.h"

namespace tovek {

// The one answer owed to a page call. Answers exactly once: a reply dropped unanswered (a task
// that never reported back) still rejects the page's promise instead of leaving it pending.
// Create, answer and destroy it on the window thread only.
class PageReply {
 public:
  PageReply(WebKitScriptMessageReply* reply, JSCValue* message);
  PageReply(PageReply&& other) noexcept;
  PageReply& operator=(PageReply&&) = delete;
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  ~PageReply();

  // The page receives every result as JSON text and parses it itself.
  void resolve(const Json& value);
  void resolve_text(const std::string& json_text);
  void reject(const std::string& message);

 private:
  void release();

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// The JSON value of a script message, or nothing when it cannot be represented as JSON.
Json message_json(JSCValue* message);

}  // namespace tovek
