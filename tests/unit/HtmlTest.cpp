// The exported site's one place of escaping, and the names it builds.
#include <gtest/gtest.h>

#include "lookup/Html.h"

namespace quibbet::Lookup::Html {
namespace {

TEST(Html, EscapingAndDecoding) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"a & \"b\" 'c'", "a &amp; &quot;b&quot; &#39;c&#39;"},
      {"&amp;", "&amp;amp;"},
      {"caf\xE9", "caf\xC3\xA9"},                  // Latin-1, decoded
      {"na\xC3\xAFve", "na\xC3\xAFve"},            // UTF-8, kept
      {"\xC3\xA9\n\xE9\n", "\xC3\xA9\n\xC3\xA9\n"},  // line by line
  };
  for (const auto& [bytes, html] : cases) EXPECT_EQ(text(bytes), html) << bytes;
}

TEST(Html, PageNamesLinksAndAnchorsComeFromEncodedNames) {
  struct Case {
    std::string module, page, href;
  };
  const Case pages[] = {
      {"Lists", "Lists.html", "Lists.html"},
      {"Text.Util", "Text%2EUtil.html", "Text%252EUtil.html"},
      {"nul", "nu%6C.html", "nu%256C.html"},
      {"comptable", "comptabl%65.html", "comptabl%2565.html"},
      {"Caf\xE9", "Caf%E9.html", "Caf%25E9.html"},
      {"<script>", "%3Cscript%3E.html", "%253Cscript%253E.html"},
  };
  for (const Case& c : pages) {
    EXPECT_EQ(pageName(c.module), c.page) << c.module;
    EXPECT_EQ(pageHref(c.module), c.href) << c.module;
  }
  const std::pair<std::string, std::string> anchors[] = {
      {"sort", "e_sort"},           {"<+>", "e__3C_2B_3E"},     {"caf\xE9", "e_caf_E9"},
      {"a_b", "e_a_5Fb"},           {"a%5Fb", "e_a_255Fb"},     {"\"><x", "e__22_3E_3Cx"},
  };
  for (const auto& [name, id] : anchors) EXPECT_EQ(anchorId(name), id) << name;
}

}  // namespace
}  // namespace quibbet::Lookup::Html
