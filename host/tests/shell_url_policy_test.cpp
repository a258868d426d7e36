/*
 * Tests is_openable_url, which accepts web, mail and phone addresses with any letter case and
 * refuses other schemes. It also tests url_scheme, which reads a lowercased scheme only when the
 * text starts with a letter followed by letters, digits, "+", "-" or ".", up to a colon.
 */
#include <gtest/gtest.h>

#include "shell/url_policy.h"

namespace {

TEST(UrlPolicy, OpensOnlyWebMailAndPhoneAddresses) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=abc", true},
      {"http://example.com/", true},
      {"HTTPS://EXAMPLE.COM/", true},  // schemes are case-insensitive
      {"mailto:teacher@example.com", true},
      {"tel:+82-2-123-4567", true},
      {"file:///etc/passwd", false},
      {"FILE:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"appfile:///tmp/x.png", false},
      {"app://main/index.html", false},
      {"data:text/html,hi", false},
      {"ftp://example.com/", false},
      {"httpx://example.com/", false},
      {" https://example.com/", false},  // not a scheme: a blank comes first
      {"example.com", false},
      {"/etc/passwd", false},
      {"", false},
      {":", false},
  };
  // A leading blank, text with no colon, and an empty scheme before the colon all yield no scheme,
  // so they are refused.
  for (const auto& c : cases) {
    EXPECT_EQ(tovek::is_openable_url(c.url), c.openable) << c.url;
  }
}

TEST(UrlPolicy, SchemeFollowsTheUriGrammar) {
  // Case is folded and "+", "." and "-" are kept, but a leading digit, an inner blank or no colon
  // give no scheme.
  EXPECT_EQ(tovek::url_scheme("Web+Cal.x-1:foo"), "web+cal.x-1");
  EXPECT_EQ(tovek::url_scheme("1http://x"), std::nullopt);
  EXPECT_EQ(tovek::url_scheme("ht tp://x"), std::nullopt);
  EXPECT_EQ(tovek::url_scheme("no-colon"), std::nullopt);
}

}  // namespace
