// The one place where text from the store becomes HTML: every name, module
// name and entry text is escaped here, and the pages are built from the
// small pieces below, each element written whole. Anchors and file names
// come from the site's format (SiteFormat.h), built from the encoded names
// alone, never from the text itself.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quibbet::site::Html {

// UTF-8 text with & < > " ' written as character references, fit for
// element content and quoted attribute values alike.
std::string escape(std::string_view utf8);

// Stored bytes as escaped HTML text: decoded as UTF-8 where valid, else as
// Latin-1 (a text of many lines line by line).
std::string text(std::string_view bytes);

// An attribute of an element; its value is text, escaped when written.
struct Attribute {
  std::string_view name;
  std::string_view value;
};

// "<tag a="v" ...>" and "</tag>", appended to `out`.
void appendStart(std::string& out, std::string_view tag,
                 std::initializer_list<Attribute> attributes = {});
void appendEnd(std::string& out, std::string_view tag);

// A whole element around `markup` (HTML already, not text).
void appendElement(std::string& out, std::string_view tag, std::string_view markup,
                   std::initializer_list<Attribute> attributes = {});

// <a href="href">markup</a>.
void appendLink(std::string& out, std::string_view href, std::string_view markup);

// <span class="note">markup</span>: what the page says of an entry.
void appendNote(std::string& out, std::string_view markup);

}  // namespace quibbet::site::Html
