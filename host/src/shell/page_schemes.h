#pragma once

#include <webkit2/webkit2.h>

#include "shell/file_scope.h"

namespace tovek {

// Serves the page's own origin (app://main/, from the embedded resource bundle, under the
// content policy) and the local-file scheme (appfile://, only inside `scope`). `scope` must
// outlive the context.
void register_page_schemes(WebKitWebContext* context, const FileScope& scope);

// True when `uri` is a document of the page's own origin.
bool is_page_uri(const char* uri);

}  // namespace tovek
