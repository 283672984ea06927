/*
 * Turns the argument words into an Options record with CLI11 and then checks by hand what the
 * library does not. Values with a restricted form are first read as raw strings, so that the code
 * can tell a given option from a default and word its own message. The checks run in a fixed order
 * and the first failure is returned, so one error is reported per run. Positional words are
 * gathered into one list and only afterwards counted, or joined to the words of -k or -i.
 */
#include "cli/Arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "base/Numbers.h"
#include "cli/Printer.h"

namespace quibbet::cli {

// The run function in Lookup.cpp searches this text for the store rule of BesideExecutable and
// swaps in the rule in force. If a rewording here no longer contains that rule, the swap is
// skipped and this text is shown as it stands.
const std::string_view kUsage =
    "usage: quibbet-lookup [options] [MODULE [NAME] | QUALIFIED | NAME]\n"
    "\n"
    "  (no arguments)             the modules of the store\n"
    "  MODULE                     the names stored for MODULE\n"
    "  MODULE NAME                the text of that entry\n"
    "  QUALIFIED                  the text of the entry shown as QUALIFIED\n"
    "                             (Lists.sort, Text.Util.<+>, Text.Util.(<+>))\n"
    "  NAME                       where no module is NAME: the entry of that name,\n"
    "                             or those of every module that has it, best first\n"
    "  -s, --search PATTERN       entries whose name matches PATTERN, best first\n"
    "                             (on a terminal each with its summary line)\n"
    "                             (MODULE.NAME also splits at a dot: json.dumps)\n"
    "  -m, --module PATTERN       with -s, -k or -i: only modules containing PATTERN\n"
    "  -k, --apropos WORDS...     entries whose text or name holds every word,\n"
    "                             any letter case, also inside a longer word, best\n"
    "                             first (on a terminal each with the line where\n"
    "                             they stand); \"two words\" quoted stand side by side\n"
    "      --order=ORDER          -k's order: relevance (the default) or listing\n"
    "  -i, --interactive [WORDS]  a finder on the terminal: names and texts found\n"
    "                             as you type, the entry beside them; Enter pages\n"
    "                             it, Ctrl-Y prints its name, Esc ends\n"
    "  -n, --max-count N          with -s or -k: the first N results only\n"
    "      --check                the store's faults: missing, stale, twice, case, index\n"
    "      --html DIR             the whole store as a web site in DIR, with search\n"
    "  -1                         lists one name per line\n"
    "  -C                         lists packed into lines, also in a pipe\n"
    "  -w, --width N              the width of packed lists\n"
    "      --format=FORMAT        text (the default), tsv or json, for every result\n"
    "      --color=WHEN           -k marks the words: auto (on a terminal, unless\n"
    "                             NO_COLOR is set), always or never\n"
    "      --no-pager             never page, also on a terminal\n"
    "  -h, --help                 this text\n"
    "      --version              the version\n"
    "\n"
    "An option given twice takes its last value.\n"
    "The store is QUIBBET_DATADIR, or db beside the executable.\n"
    "Exit status: 0 found, 1 nothing found or the store unreadable, 2 a usage error.\n";

namespace {

// Sets `out` to the value named by `word`; false when no name is the word.
template <typename Value>
bool chooseValue(const std::string& word,
                 std::initializer_list<std::pair<std::string_view, Value>> names, Value& out) {
  // The comparison is exact, letter case included: "Always" does not match "always".
  for (const auto& [name, value] : names) {
    if (word == name) {
      out = value;
      return true;
    }
  }
  // Here `out` is untouched, so the caller's default stays in place.
  return false;
}

// The options as given, or the first usage error found.
std::optional<std::string> parseInto(const std::vector<std::string>& args, Options& options) {
  // Kept as text until parsing is over, because an empty optional means the option was not given,
  // which --order needs to know further down.
  std::optional<std::string> width, format, color, maxCount, order;
  bool noPager = false;
  CLI::App app;
  // The built-in help flag would also claim -h and --help, which are added below as plain flags.
  app.set_help_flag();  // our own --help, with our own text
  // Unknown words land in remaining() instead of throwing, so the loop after the parse can word
  // the error.
  app.allow_extras(true);
  // An option given twice takes its last value, as in ls and grep.
  auto last = [](CLI::Option* option) {
    // Without this policy a repeated option throws ArgumentMismatch, which the handler below would
    // report as a missing value.
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  };
  last(app.add_option("-s,--search", options.search));
  last(app.add_option("-m,--module", options.modulePattern));
  last(app.add_option("-k,--apropos", options.apropos));
  last(app.add_option("-w,--width", width));
  last(app.add_option("-n,--max-count", maxCount));
  app.add_flag("--check", options.check);
  bool interactive = false;
  // A flag, so the words after -i are not its value but arrive as positional arguments.
  app.add_flag("-i,--interactive", interactive);
  last(app.add_option("--html", options.html));
  last(app.add_option("--format", format));
  last(app.add_option("--color", color));
  last(app.add_option("--order", order));
  app.add_flag("--no-pager", noPager);
  app.add_flag("-h,--help", options.help);
  app.add_flag("--version", options.version);
  // The last of -1 and -C wins, as in ls.
  app.add_flag_callback("-1", [&] { options.layout = Layout::OnePerLine; })->trigger_on_parse();
  // Triggering during the parse keeps the command line's order. Callbacks left to the end would
  // run in the order of definition, and -C would win even in "-C -1".
  app.add_flag_callback("-C", [&] { options.layout = Layout::Packed; })->trigger_on_parse();
  app.add_option("arguments", options.positional);

  // CLI11's vector overload takes the words last first and consumes them, hence a reversed copy of
  // the const input.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch&) {
    // The one option left without its value is the last argument.
    std::string option = args.empty() ? "" : args.back();
    // The message uses the option's main name: a trailing "-w" gives "option --width needs a
    // value".
    if (CLI::Option* o = app.get_option_no_throw(option)) option = o->get_name();
    return "option " + option + " needs a value";
  } catch (const CLI::ParseError& e) {
    return e.what();
  }
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue;  // the end of the options, already applied
    if (extra.size() > 1 && extra[0] == '-') return "unknown option " + extra;
    return "unexpected argument " + extra;
  }
  if (width) {
    options.width = Numbers::parseWhole(*width);
    if (!options.width) return "the width must be a whole number: " + *width;
  }
  if (format) {
    const std::vector<std::string_view> known = formatNames();
    if (std::find(known.begin(), known.end(), *format) == known.end()) {
      std::string names;
      for (std::size_t i = 0; i < known.size(); ++i) {
        // Commas between the names and "or" before the last: three names a, b, c become "a, b or
        // c".
        names.append(i == 0 ? "" : i + 1 == known.size() ? " or " : ", ").append(known[i]);
      }
      return "the format must be " + names + ": " + *format;
    }
    options.format = *format;
  }
  if (color &&
      !chooseValue(*color,
                   {{"auto", Color::Auto}, {"always", Color::Always}, {"never", Color::Never}},
                   options.color)) {
    return "the colour must be auto, always or never: " + *color;
  }
  if (order) {
    if (*order != "relevance" && *order != "listing") {
      return "the order must be relevance or listing: " + *order;
    }
    options.listingOrder = *order == "listing";
  }
  options.pager = !noPager;
  if (options.search && options.apropos) return "--search and --apropos exclude each other";
  if (maxCount) {
    options.maxCount = Numbers::parseWhole(*maxCount);
    // Lookup.cpp casts the count to std::size_t, where a negative number would turn huge and limit
    // nothing.
    if (!options.maxCount || *options.maxCount <= 0) {
      return "the count must be a positive whole number: " + *maxCount;
    }
  }
  // The finder may take --module too, so -i counts as a reason for it here although the message
  // names only the searches.
  if (options.modulePattern && !options.search && !options.apropos && !interactive) {
    return "--module needs --search or --apropos";
  }
  if (options.maxCount && !options.search && !options.apropos) {
    return "--max-count needs --search or --apropos";
  }
  if (interactive) {
    if (options.search || options.apropos || options.check || options.html)
      return "--interactive takes no other form";
    if (format && *format != "text") return "--interactive shows text only: --format=" + *format;
    if (options.maxCount) return "--max-count needs --search or --apropos";
    std::string words;
    for (const std::string& word : options.positional)
      words.append(words.empty() ? "" : " ").append(word);
    // Set even when no words were given: "-i" alone stores an empty string, and the caller starts
    // the finder because the optional holds a value.
    options.interactive = words;
    // The words now belong to the query; left here, three of them would fail the limit of two
    // below.
    options.positional.clear();
  }
  if (options.check && (options.search || options.apropos)) return "--check takes no search";
  if (options.html && (options.search || options.apropos || options.check))
    return "--html takes no other form";
  // Tests the raw string, since "--order=relevance" leaves listingOrder false, just as giving no
  // order does.
  if (order && !options.apropos) return "--order needs --apropos";
  // -k takes every further argument as another word, as apropos does.
  if (options.apropos) {
    // "-k foo bar baz" parses as the value foo with two positionals and ends as "foo bar baz".
    // This must come before the next check, which would refuse the leftover words.
    for (const std::string& word : options.positional) options.apropos->append(" ").append(word);
    options.positional.clear();
  }
  if ((options.search || options.apropos || options.check || options.html) &&
      !options.positional.empty()) {
    return "unexpected argument " + options.positional.front();
  }
  // At most MODULE and NAME remain, so "a b c" is refused with c as the unexpected argument.
  if (options.positional.size() > 2) {
    return "unexpected argument " + options.positional[2];
  }
  return std::nullopt;
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  // On an error the options may be only partly filled, so read them only when usageError is empty.
  parsed.usageError = parseInto(args, parsed.options);
  return parsed;
}

}  // namespace quibbet::cli
