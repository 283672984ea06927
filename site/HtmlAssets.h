// The style and the script of the exported site, made at build time from
// lookup/html/quibbet.css and lookup/html/quibbet.js.
#pragma once

#include <string_view>

namespace quibbet::site::HtmlAssets {

extern const std::string_view kStyle;
extern const std::string_view kScript;

}  // namespace quibbet::site::HtmlAssets
