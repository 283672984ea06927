// Module and entry names as single file-name components of the store.
// Every character outside the alphanumeric class (Latin-1 letters, marks and
// numbers) is written as "%" and two upper-case hexadecimal digits. A name
// that would otherwise be a Windows device name (CON, NUL, COM1, ...) has its
// last character escaped too, so that no store file is ever a device.
// Both operations accept every input and never fail.
#pragma once

#include <string>
#include <string_view>

namespace quibbet::URLEncoding {

std::string urlencode(std::string_view name);

// A module name as the name of its directory in the store: urlencode, and a
// name equal to the index's ("comptable", in any letter case) has its last
// character escaped as well, so that no module directory takes the index's
// place. urldecode gives the name back.
std::string urlencodeModule(std::string_view module);

// True for "comptable" in any letter case.
bool isIndexName(std::string_view name);

// "%" and two hexadecimal digits of either case give one character; any
// other "%" is kept as it stands.
std::string urldecode(std::string_view text);

// The characters urlencode keeps unchanged.
bool isAlphaNum(unsigned char c);

// True for the Windows device names, in any letter case: CON, PRN, AUX, NUL,
// and COM or LPT followed by a digit 0-9 or a superscript one, two or three.
bool isDeviceName(std::string_view name);

}  // namespace quibbet::URLEncoding
