// The console as the programs use it: the standard streams, the terminal
// they may be, its pager, and the words typed on it. The real one per
// platform; tests swap in a double with setConsole().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/DisplayText.h"
#include "platform/Terminal.h"

namespace quibbet::platform {

class Console {
 public:
  virtual ~Console() = default;

  // Writes to standard output in text mode (only the lookup program does).
  // When standard output is a Windows console the text goes there as
  // characters instead (each line UTF-8 where it is valid UTF-8, else
  // Latin-1); redirected output stays the bytes. A failed or short write
  // fails ("writeStandardOutput", file name "<stdout>"). The spans of
  // `highlights` show in colour where the output is a terminal or a
  // console (bold red on Linux, a bright red text attribute on a Windows
  // console); redirected output never gets colour.
  virtual void writeStandardOutput(std::string_view text,
                                   const DisplayText::Highlights& highlights) = 0;

  // Flushes standard output; fails as writeStandardOutput does, so that a
  // full disk that shows only at the flush is still reported.
  virtual void finishStandardOutput() = 0;

  // The width of the terminal that standard output is, 0 when it tells
  // none, or nullopt when it is not a terminal.
  virtual std::optional<int> standardOutputWidth() = 0;

  // The height of the terminal that standard output is, 0 when it tells
  // none, or nullopt when it is not a terminal.
  virtual std::optional<int> standardOutputHeight() = 0;

  // The pager to use when the user named none: "less -FRX" where less is on
  // the PATH (Linux); none on Windows.
  virtual std::optional<std::string> defaultPager() = 0;

  // Runs the command (through the shell: the user's own setting) with the
  // text on its standard input and waits for it. Nullopt when it ended
  // well (quitting early is ending well); otherwise why it did not ("exit
  // status 1", "killed by signal 9", "cannot be started: ..."), so that the
  // caller writes the text itself and nothing is lost. The pager shows on
  // the terminal: it gets the text as the terminal would, the spans of
  // `highlights` in colour.
  virtual std::optional<std::string> runPager(const std::string& command, std::string_view text,
                                              const DisplayText::Highlights& highlights) = 0;

  // Writes to standard error in text mode; failures are ignored, there is
  // nowhere left to report them.
  virtual void writeStandardError(std::string_view text) = 0;

  // Flushes standard output and standard error, ignoring failures.
  virtual void flushStandardStreams() = 0;

  // From now on, text for standard output or standard error that is a
  // terminal or a console (and for a pager) is shown as characters: each
  // line decoded (UTF-8 where valid, else Latin-1), control characters
  // made visible, encoded for the terminal's locale (Linux) or written as
  // characters (Windows console). Redirected output stays the stored bytes.
  // Only the lookup asks for it; the importer's reports stay as they are.
  virtual void showTextOnTerminals() = 0;

  // A word from the command line (a name or a pattern, as typed) as UTF-8
  // characters: decoded from the locale's charset on Linux (UTF-8 where it
  // is valid, else Latin-1), from the ANSI code page on Windows.
  virtual std::string charactersOfWord(std::string_view word) = 0;

  // The terminal for a full-screen program (Terminal.h), or null with the
  // reason in `refusal`.
  virtual std::unique_ptr<RawTerminal> openTerminal(std::string& refusal) = 0;
};

Console& console();

// Installs `c` as the current one; nullptr restores the real one.
void setConsole(Console* c);

}  // namespace quibbet::platform
