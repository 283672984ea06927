// Everything Quibbet asks of the operating system, in three narrow
// interfaces, each with a real implementation per platform (posix,
// windows) and an in-memory double for tests:
//   FileSystem.h  files and directories
//   Console.h     the standard streams, the terminal, the pager
//   Process.h     the environment, the executable, the process id
// Here: paths and arguments as the host gives them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

namespace quibbet::platform {

// Whether the host's file names compare ignoring letter case (Windows):
// two names that differ only in case are one file there.
#ifdef _WIN32
inline constexpr bool kFileNamesFoldCase = true;
#else
inline constexpr bool kFileNamesFoldCase = false;
#endif

// Whether the host takes "/" for a separator as well as "\\" (Windows),
// so that a file named "docs/Mod1" is the module Mod1 there.
#ifdef _WIN32
inline constexpr bool kSlashIsSeparator = true;
#else
inline constexpr bool kSlashIsSeparator = false;
#endif

// Whether file names reach the core in the ANSI code page (Windows): a
// listed name holding a character the code page cannot spell (in a run
// that does not take UTF-8 names) comes with a "?" in its place, which no
// Windows file name holds.
#ifdef _WIN32
inline constexpr bool kFileNamesInCodePage = true;
#else
inline constexpr bool kFileNamesInCodePage = false;
#endif

// A core path as the host shows paths, the form reports use.
std::string shownPath(std::string_view path);

// A path the user gave in the host's form (an option's value), in the
// core's form: on Linux "/" becomes "\\"; on Windows it stays as it is.
std::string coreFormOfPath(std::string_view path);

// A path of the reader's options (--html DIR) in the core's form, every
// separator the host takes made the core's: on Windows "/" is one too, so
// that "a/b/c" names three levels, made one by one, and is shown with "\".
std::string coreFormOfOptionPath(std::string_view path);

// From here on, on Windows, names the ANSI code page cannot spell (日本,
// emoji) reach the core in UTF-8 and go back to the system as they came:
// in arguments, listings, the environment and paths, name by name. Names
// the code page spells stay in it, as stores already hold them. The
// updater and the reader take them; the importer keeps the code page.
void takeUnicodeNames();

// The command-line arguments after argv[0] that name paths, in the core's
// form. On Windows they are taken in their wide form, wildcards expanded as
// the C runtime's start-up does, and converted to the ANSI code page without
// best-fit mapping (or to UTF-8, after takeUnicodeNames): an argument with a
// character neither holds is refused with kind "invalid argument", so it can
// never name another file.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The same arguments as typed, not taken as paths (names and patterns).
std::vector<std::string> commandLineWords(int argc, char** argv);

// From here on, big blocks of memory come from the system and go back to
// it once freed, rather than staying held in the allocator's heaps: for
// work that makes and drops many on many threads (the export). The C
// runtime's allocator otherwise learns to keep ever bigger blocks, and the
// process keeps its highest mark. Nothing where it has no such rule.
void returnBigBlocks();

// Gives the system back the pages of memory freed since, where the C
// runtime's allocator holds them: after a phase that freed much in small
// blocks, before one that needs big blocks, which cannot reuse those.
void returnFreedMemory();

}  // namespace quibbet::platform
