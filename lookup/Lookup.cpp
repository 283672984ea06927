#include "lookup/Lookup.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

#include "import/FailureReport.h"
#include "platform/Platform.h"
#include "store/QuibbetDatabase.h"
#include "support/Failure.h"
#include "support/Utils.h"

namespace quibbet::Lookup {

namespace {

using QuibbetDatabase::EntrySpec;

constexpr std::string_view kVersion = "0.1.0";

constexpr std::string_view kUsage =
    "usage: quibbet-lookup [options] [MODULE [NAME] | QUALIFIED]\n"
    "\n"
    "  (no arguments)             the modules of the store\n"
    "  MODULE                     the names stored for MODULE\n"
    "  MODULE NAME                the text of that entry\n"
    "  QUALIFIED                  the text of the entry shown as QUALIFIED\n"
    "                             (Text.Util.splitOn, Text.Util.(<+>))\n"
    "  -s, --search PATTERN       entries whose name matches PATTERN, best first\n"
    "  -m, --module PATTERN       with --search: only modules containing PATTERN\n"
    "  -k, --apropos WORD         entries whose text contains WORD, any letter case\n"
    "  -w, --width N              the width of laid-out lists\n"
    "  -h, --help                 this text\n"
    "      --version              the version\n"
    "\n"
    "The store is QUIBBET_DATADIR, or db beside the executable.\n";

// Thrown for a usage error: the message, then status 2.
struct UsageError {
  std::string message;
};

// Thrown when the lookup found nothing: the message, then status 1.
struct NotFound {
  std::string message;
};

struct Options {
  std::optional<std::string> search;
  std::optional<std::string> modulePattern;
  std::optional<std::string> apropos;
  std::optional<std::int32_t> width;
  bool help = false;
  bool version = false;
  std::vector<std::string> positional;
};

std::optional<std::int32_t> parseWhole(std::string_view text) {
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  if (i == text.size() || text.size() - i > 10) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (text[0] == '-') value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  bool onlyPositional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (onlyPositional || arg.size() < 2 || arg[0] != '-') {
      options.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyPositional = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      if (std::size_t eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError{"option " + arg + " needs a value"};
      return args[++i];
    };
    if (arg == "-s" || arg == "--search") {
      options.search = value();
    } else if (arg == "-m" || arg == "--module") {
      options.modulePattern = value();
    } else if (arg == "-k" || arg == "--apropos") {
      options.apropos = value();
    } else if (arg == "-w" || arg == "--width") {
      std::string text = value();
      options.width = parseWhole(text);
      if (!options.width) throw UsageError{"the width must be a whole number: " + text};
    } else if ((arg == "-h" || arg == "--help") && !inlineValue) {
      options.help = true;
    } else if (arg == "--version" && !inlineValue) {
      options.version = true;
    } else {
      throw UsageError{"unknown option " + arg};
    }
  }
  if (options.search && options.apropos)
    throw UsageError{"--search and --apropos exclude each other"};
  if (options.modulePattern && !options.search) throw UsageError{"--module needs --search"};
  if ((options.search || options.apropos) && !options.positional.empty()) {
    throw UsageError{"unexpected argument " + options.positional.front()};
  }
  if (options.positional.size() > 2) {
    throw UsageError{"unexpected argument " + options.positional[2]};
  }
  return options;
}

unsigned char foldCase(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(foldCase(static_cast<unsigned char>(c)));
  return out;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void print(std::string_view text) {
  if (!platform::current().writeStandardOutput(text)) {
    throw IOError(IOErrorKind::ResourceVanished, "writeStandardOutput", "<stdout>", "");
  }
}

class Session {
 public:
  Session(std::string program, std::int32_t width)
      : program_(std::move(program)),
        dir_(QuibbetDatabase::quibbetDatabasePrefix()),
        width_(width) {}

  void listModules() {
    std::vector<std::string> modules =
        orMissingStore([&] { return QuibbetDatabase::readModules(dir_); });
    if (modules.empty()) throw NotFound{"the store at " + shown(dir_) + " holds no modules"};
    print(Utils::packList(width_, modules));
  }

  void moduleOrQualified(const std::string& name) {
    if (std::optional<std::vector<std::string>> names = moduleNames(name)) {
      if (names->empty()) throw NotFound{"no entry in module " + name};
      print(Utils::packList(width_, *names));
      return;
    }
    for (const EntrySpec& spec : uniqueSpecs()) {
      if (QuibbetDatabase::show(spec) == name) {
        printDocument(spec);
        return;
      }
    }
    throw NotFound{"no module named " + name};
  }

  void entry(const std::string& module, const std::string& name) {
    if (!moduleNames(module)) throw NotFound{"no module named " + module};
    try {
      print(QuibbetDatabase::readDocument(dir_, {module, name}));
    } catch (const IOError& e) {
      if (e.kind() != IOErrorKind::NoSuchThing) throw;
      throw NotFound{"no entry named " + name + " in module " + module};
    }
  }

  // Exact, prefix, substring, then the same three ignoring letter case.
  void search(const std::string& pattern, const std::string& modulePattern) {
    const std::string foldedPattern = folded(pattern);
    using Test = std::function<bool(std::string_view, std::string_view)>;
    const Test ranks[] = {
        [](std::string_view p, std::string_view v) { return v == p; },
        [](std::string_view p, std::string_view v) { return v.substr(0, p.size()) == p; },
        [](std::string_view p, std::string_view v) { return contains(v, p); },
        [](std::string_view p, std::string_view v) { return folded(v) == p; },
        [](std::string_view p, std::string_view v) { return folded(v).rfind(p, 0) == 0; },
        [](std::string_view p, std::string_view v) { return contains(folded(v), p); },
    };
    auto inModule = [](std::string_view p, std::string_view v) { return contains(v, p); };
    const std::vector<EntrySpec> specs = uniqueSpecs();
    std::vector<bool> taken(specs.size(), false);
    std::string out;
    for (std::size_t rank = 0; rank < std::size(ranks); ++rank) {
      const std::string& p = rank < 3 ? pattern : foldedPattern;
      for (std::size_t i = 0; i < specs.size(); ++i) {
        if (taken[i]) continue;
        if (QuibbetDatabase::specMatchBy(modulePattern, "", inModule, specs[i]) &&
            QuibbetDatabase::specMatchBy("", p, ranks[rank], specs[i])) {
          taken[i] = true;
          out.append(QuibbetDatabase::show(specs[i])).push_back('\n');
        }
      }
    }
    if (out.empty()) throw NotFound{"nothing matches " + pattern};
    print(out);
  }

  void apropos(const std::string& word) {
    const std::string foldedWord = folded(word);
    std::string out;
    bool missing = false;
    for (const EntrySpec& spec : uniqueSpecs()) {
      std::string text;
      try {
        text = QuibbetDatabase::readDocument(dir_, spec);
      } catch (const IOError& e) {
        if (e.kind() != IOErrorKind::NoSuchThing) throw;
        reportMissing(spec);
        missing = true;
        continue;
      }
      if (contains(folded(text), foldedWord))
        out.append(QuibbetDatabase::show(spec)).push_back('\n');
    }
    if (out.empty()) throw NotFound{missing ? "" : "nothing matches " + word};
    print(out);
  }

 private:
  template <typename F>
  auto orMissingStore(F f) -> decltype(f()) {
    try {
      return f();
    } catch (const IOError& e) {
      if (e.kind() != IOErrorKind::NoSuchThing) throw;
      throw NotFound{"the store at " + shown(dir_) + " has no index; run quibbet first"};
    }
  }

  // The module's names, or nullopt when the store has no such module.
  std::optional<std::vector<std::string>> moduleNames(const std::string& module) {
    try {
      return QuibbetDatabase::readModuleFunctions(dir_, module);
    } catch (const IOError& e) {
      if (e.kind() != IOErrorKind::NoSuchThing && e.kind() != IOErrorKind::InappropriateType) throw;
      return std::nullopt;
    }
  }

  // The index's entries in index order, each once.
  std::vector<EntrySpec> uniqueSpecs() {
    std::vector<EntrySpec> specs = orMissingStore([&] { return QuibbetDatabase::readSpecs(dir_); });
    std::set<std::pair<std::string, std::string>> seen;
    std::erase_if(specs, [&](const EntrySpec& s) {
      return !seen.insert({s.specModule, s.specFunction}).second;
    });
    return specs;
  }

  void printDocument(const EntrySpec& spec) {
    try {
      print(QuibbetDatabase::readDocument(dir_, spec));
    } catch (const IOError& e) {
      if (e.kind() != IOErrorKind::NoSuchThing) throw;
      reportMissing(spec);
      throw NotFound{""};
    }
  }

  void reportMissing(const EntrySpec& spec) {
    platform::current().writeStandardError(program_ + ": the index lists " +
                                           QuibbetDatabase::show(spec) +
                                           " but its file is missing\n");
  }

  static std::string shown(const std::string& dir) { return platform::shownPath(dir); }

  std::string program_;
  std::string dir_;
  std::int32_t width_;
};

std::int32_t defaultWidth() {
  platform::Platform& host = platform::current();
  if (std::optional<int> width = host.standardOutputWidth()) return *width;
  if (std::optional<std::string> columns = host.getEnv("COLUMNS")) {
    if (std::optional<std::int32_t> width = parseWhole(*columns); width && *width > 0)
      return *width;
  }
  return 80;
}

}  // namespace

int lookupMain(const std::string& program, const std::vector<std::string>& args) {
  platform::Platform& host = platform::current();
  auto message = [&](const std::string& text) {
    if (!text.empty()) host.writeStandardError(program + ": " + text + "\n");
  };
  Options options;
  try {
    options = parseOptions(args);
  } catch (const UsageError& e) {
    message(e.message);
    host.writeStandardError("Try '" + program + " --help'.\n");
    return 2;
  }
  if (options.help) {
    print(kUsage);
    return 0;
  }
  if (options.version) {
    print("quibbet-lookup " + std::string(kVersion) + "\n");
    return 0;
  }
  int status = 0;
  int reported = Main::runReportingFailures(program, [&] {
    try {
      Session session(program, options.width ? *options.width : defaultWidth());
      if (options.search) {
        session.search(*options.search, options.modulePattern.value_or(""));
      } else if (options.apropos) {
        session.apropos(*options.apropos);
      } else if (options.positional.empty()) {
        session.listModules();
      } else if (options.positional.size() == 1) {
        session.moduleOrQualified(options.positional[0]);
      } else {
        session.entry(options.positional[0], options.positional[1]);
      }
    } catch (const NotFound& e) {
      message(e.message);
      status = 1;
    }
  });
  return reported != 0 ? reported : status;
}

}  // namespace quibbet::Lookup
