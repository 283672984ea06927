/*
 * Turns text into escaped HTML and builds elements by appending to the caller's string. Escaping
 * is one table look-up a byte; links and notes go through appendElement, whose start tag escapes
 * attribute values, while tags, attribute names and markup go out as given.
 */
#include "site/Html.h"

#include "base/DisplayText.h"

namespace quibbet::site::Html {

namespace {

// The character references of the characters that markup reserves, by
// byte; empty for every other byte.
struct References {
  std::string_view of[256];
};

constexpr References makeReferences() {
  References r{};
  r.of[static_cast<unsigned char>('&')] = "&amp;";
  r.of[static_cast<unsigned char>('<')] = "&lt;";
  r.of[static_cast<unsigned char>('>')] = "&gt;";
  r.of[static_cast<unsigned char>('"')] = "&quot;";
  r.of[static_cast<unsigned char>('\'')] = "&#39;";
  return r;
}

constexpr References kReferences = makeReferences();

}  // namespace

std::string escape(std::string_view utf8) {
  std::string out;
  // The extra eighth is room for some references; text with more of them only makes the string
  // grow.
  out.reserve(utf8.size() + utf8.size() / 8);
  for (char c : utf8) {
    // Where char is signed, the byte 0xC3 would index at -61 without the cast. Bytes of multi-byte
    // characters find empty entries and are copied unchanged.
    const std::string_view reference = kReferences.of[static_cast<unsigned char>(c)];
    if (reference.empty()) {
      out.push_back(c);
    } else {
      out.append(reference);
    }
  }
  return out;
}

std::string text(std::string_view bytes) { return escape(DisplayText::linesToUtf8(bytes)); }

void appendStart(std::string& out, std::string_view tag,
                 std::initializer_list<Attribute> attributes) {
  out.append("<").append(tag);
  for (const Attribute& a : attributes) {
    out.append(" ").append(a.name).append("=\"").append(escape(a.value)).append("\"");
  }
  out.append(">");
}

void appendEnd(std::string& out, std::string_view tag) { out.append("</").append(tag).append(">"); }

void appendElement(std::string& out, std::string_view tag, std::string_view markup,
                   std::initializer_list<Attribute> attributes) {
  appendStart(out, tag, attributes);
  out.append(markup);
  appendEnd(out, tag);
}

// Pass href unescaped: appendStart escapes it, and would turn a ready-made &amp; into &amp;amp;.
void appendLink(std::string& out, std::string_view href, std::string_view markup) {
  appendElement(out, "a", markup, {{"href", href}});
}

void appendNote(std::string& out, std::string_view markup) {
  appendElement(out, "span", markup, {{"class", "note"}});
}

}  // namespace quibbet::site::Html
