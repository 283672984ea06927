// Module and entry names as single file-name components of the store.
// Every character outside the alphanumeric class (Latin-1 letters, marks and
// numbers) is written as "%" and two upper-case hexadecimal digits. A name
// that would otherwise be a Windows device name (CON, NUL, COM1, ...) has its
// last character escaped too, so that no store file is ever a device.
// Both operations accept every input and never fail.
#pragma once

#include <string>
#include <string_view>

// URLEncoding, not this folder's namespace: the name is part of the library's
// published interface, which programs built on the installed package use.
namespace quibbet::URLEncoding {

std::string urlencode(std::string_view name);

// "%" and two hexadecimal digits of either case give one character; any
// other "%" is kept as it stands.
std::string urldecode(std::string_view text);

// The characters urlencode keeps unchanged.
bool isAlphaNum(unsigned char c);

// True for the Windows device names, in any letter case: CON, PRN, AUX, NUL,
// and COM or LPT followed by a digit 0-9 or a superscript one, two or three.
bool isDeviceName(std::string_view name);

}  // namespace quibbet::URLEncoding
