// The one place where text from the store becomes HTML: every name, module
// name and entry text is escaped here, and every anchor and file name is
// built from the encoded names alone, never from the text itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quibbet::Lookup::Html {

// UTF-8 text with & < > " ' written as character references, fit for
// element content and quoted attribute values alike.
std::string escape(std::string_view utf8);

// Stored bytes as escaped HTML text: decoded as UTF-8 where valid, else as
// Latin-1 (a text of many lines line by line).
std::string text(std::string_view bytes);

// The page of a module: its directory name in the store plus ".html", so
// device names and the index's name are as safe here as there; the Latin-1
// letters the store keeps are escaped too, so that the name is ASCII and a
// link names the same file on every system. A module named "index" in any
// letter case has its last character escaped (index.html is the module
// list), and a name over 200 bytes is cut and ends in a hash of the whole
// module, so that every module has a page of its own.
std::string pageName(std::string_view module);

// The same as a link: "%" written "%25", or the browser would decode the
// name's escapes and ask for another file.
std::string pageHref(std::string_view module);

// A module split into parts: part 0 is pageName, part k the page name with
// "-p<k+1>" before ".html" (a "-" followed by "p" is no encoding's and no
// hash's); and the same as a link.
std::string partName(std::string_view module, std::size_t part);
std::string partHref(std::string_view module, std::size_t part);

// The id of an entry's anchor, ASCII: its encoded name after "e_", "%"
// made "_" and a kept Latin-1 letter written "_" and its hexadecimal code
// (the encoding leaves no "_" of its own and never escapes a kept letter,
// so the ids stay distinct).
std::string anchorId(std::string_view name);

}  // namespace quibbet::Lookup::Html
