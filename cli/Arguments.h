// The command line of quibbet-lookup: options and positional arguments
// turned into one record, or a usage error with its message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibbet::cli {

// How lists of names are laid out: packed into lines when standard output
// is a terminal and one name per line otherwise, unless forced.
enum class Layout { Automatic, OnePerLine, Packed };

// Whether -k marks the word in colour on a terminal: on a terminal unless
// NO_COLOR is set (auto), whenever it shows lines (always), or never.
enum class Color { Auto, Always, Never };

struct Options {
  std::optional<std::string> search;
  std::optional<std::string> modulePattern;
  std::optional<std::string> apropos;  // with every further argument, a blank apart
  bool listingOrder = false;           // --order=listing: -k's results as listed
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> maxCount;  // -n: the results -s and -k keep
  Layout layout = Layout::Automatic;
  std::string format = "text";  // a name of formatNames() (Printer.h)
  Color color = Color::Auto;
  bool pager = true;
  bool check = false;
  std::optional<std::string> html;  // the directory to export the site to
  std::optional<std::string>
      interactive;  // -i: the first query, every further argument a blank apart
  bool help = false;
  bool version = false;
  std::vector<std::string> positional;
};

// The options, or why the command line cannot be run: the message, to
// which the program adds the hint to --help, and exits with status 2.
struct ParsedArguments {
  Options options;
  std::optional<std::string> usageError;
};

ParsedArguments parseArguments(const std::vector<std::string>& args);

// The text of --help.
extern const std::string_view kUsage;

}  // namespace quibbet::cli
