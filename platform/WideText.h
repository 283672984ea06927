// Windows only: text as the system's UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quibbet::platform {

// The text as UTF-16; empty where the code page refuses it (invalid UTF-8
// with MB_ERR_INVALID_CHARS), which callers take as no name.
std::wstring wideFrom(UINT codePage, std::string_view text, DWORD flags = 0);

}  // namespace quibbet::platform
