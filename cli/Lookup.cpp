#include "cli/Lookup.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Latin1.h"
#include "base/Numbers.h"
#include "cli/Arguments.h"
#include "cli/Pager.h"
#include "cli/Printer.h"
#include "cli/finder/FinderRun.h"
#include "platform/Platform.h"
#include "pool/WorkPool.h"
#include "quibbet/Version.h"
#include "report/FailureReport.h"
#include "search/Apropos.h"
#include "search/IndexSearch.h"
#include "search/Pattern.h"
#include "search/Resolve.h"
#include "site/HtmlExport.h"
#include "store/Listing.h"
#include "store/Records.h"
#include "store/StoreCheck.h"
#include "store/StoreLocation.h"
#include "store/StoreLock.h"
#include "store/StoreView.h"
#include "store/Summary.h"
#include "support/PathUtils.h"

namespace quibbet::cli {

namespace {

using DisplayText::shortened;
using pool::workerThreads;
using search::aproposSearch;
using search::moduleAsShown;
using search::nameAsShown;
using search::Order;
using search::Pattern;
using search::resolveQualified;
using search::searchIndex;
using search::SearchResult;
using search::suggestions;
using search::summariesOf;
using site::exportHtml;
using site::ExportResult;
using store::StoreView;
using store::StoreReader::IndexDamage;

// An empty or blank name, which messages show quoted so that the reader
// sees there is nothing there.
bool isBlank(const std::string& name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return Latin1::isWhiteSpace(static_cast<unsigned char>(c)); });
}

std::string quoted(const std::string& name) {
  std::string text(1, '\'');
  text.append(shortened(name)).push_back('\'');
  return text;
}

// How a form ended: status 0, or 1 with a message for standard error (which
// may be empty: the form reported what it had to on its own).
struct Outcome {
  int status = 0;
  std::string message;
};

const Outcome kFound{};

Outcome notFound(std::string message) { return {1, std::move(message)}; }

// Nothing found: the message, and the entries the user may have meant.
Outcome notFound(StoreView& store, const std::string& message, const std::string& argument) {
  std::string text = message;
  std::vector<std::string> near = suggestions(store, argument);
  if (!near.empty()) {
    text.append("\ndid you mean: ");
    for (std::size_t i = 0; i < near.size(); ++i) {
      if (i > 0) text.append(", ");
      text.append(near[i]);
    }
    text.append("?");
  }
  return notFound(text);
}

// Whether the words found show in colour where lines show: --color=always,
// or under auto unless NO_COLOR is set and not empty or the terminal says
// it has no colour (TERM=dumb).
bool colourWanted(const Options& options) {
  platform::Process& process = platform::process();
  const std::optional<std::string> noColor = process.getEnv("NO_COLOR");
  const bool colourless = (noColor && !noColor->empty()) || process.getEnv("TERM") == "dumb";
  return options.color == Color::Always || (options.color == Color::Auto && !colourless);
}

// The style for these options: lists packed on a terminal unless -1, in a
// pipe only with -C, the width from -w, the terminal, COLUMNS, else 80;
// -k's matching lines on a terminal only, the word in colour as ls and
// grep do it (NO_COLOR set and not empty turns colour off under auto).
PrintStyle printStyle(const Options& options) {
  platform::Console& console = platform::console();
  platform::Process& process = platform::process();
  const std::optional<int> terminal = console.standardOutputWidth();
  // The width: the terminal's, else COLUMNS (in a pipe, or on a terminal
  // that tells none, as under script or in some editors), else 80.
  std::optional<std::int32_t> width;
  if (terminal && *terminal > 0) {
    width = *terminal;
  } else if (std::optional<std::string> columns = process.getEnv("COLUMNS")) {
    if (std::optional<std::int32_t> given = Numbers::parseWhole(*columns); given && *given > 0)
      width = *given;
  }
  PrintStyle style;
  if (options.layout == Layout::Packed) style.list.packed = true;
  if (options.layout == Layout::Automatic) style.list.packed = terminal.has_value();
  if (style.list.packed) {
    if (options.width) {
      style.list.width = *options.width;
    } else if (width) {
      style.list.width = *width;
    }
  }
  style.terminal = terminal.has_value();
  if (terminal && width) style.columns = static_cast<std::size_t>(*width);
  style.lines = options.format == "text" && style.terminal;
  style.highlight = style.lines && colourWanted(options);
  return style;
}

class Session {
 public:
  // What the form printed, for the pager or standard output at the end.
  const std::string& output() const { return out_; }
  // The spans of output() to show highlighted.
  const DisplayText::Highlights& highlights() const { return highlights_; }

  Session(std::string program, const Printer& printer, std::string dir)
      : program_(std::move(program)), printer_(printer), store_(std::move(dir)) {}

  Outcome listModules() {
    std::optional<std::vector<std::string>> modules = store_.modules();
    if (!modules) return notFound(store_.noIndexMessage());
    if (modules->empty()) {
      return notFound("the store at " + platform::shownPath(store_.dir()) + " holds no modules");
    }
    print(printer_.names(*modules));
    return kFound;
  }

  // MODULE lists the module's names; otherwise the argument is an entry as
  // people type it.
  Outcome moduleOrQualified(const std::string& argument) {
    if (isBlank(argument)) return notFound("no module named " + quoted(argument));
    if (std::optional<std::vector<std::string>> names = store_.moduleNames(argument)) {
      if (names->empty()) return notFound("no entry in module " + shortened(argument));
      printModule(argument, *names);
      return kFound;
    }
    // A module typed as it was shown, in the other encoding.
    if (std::optional<std::string> module = moduleAsShown(store_, argument)) {
      std::optional<std::vector<std::string>> names = store_.moduleNames(*module);
      if (names && !names->empty()) {
        printModule(*module, *names);
        return kFound;
      }
    }
    if (!store_.hasIndex()) return notFound(store_.noIndexMessage());
    if (std::optional<EntrySpec> spec = resolveQualified(store_, argument))
      return printEntry(*spec);
    // A name alone, as a manual page is named: the one entry of that name,
    // or the entries of several modules that have it, best first.
    std::vector<EntrySpec> named = entriesNamed(argument);
    if (named.size() == 1) return printEntry(named.front());
    if (!named.empty()) {
      print(printer_.results(named, printer_.summaries()
                                        ? summariesOf(store_, named, workerThreads())
                                        : std::vector<std::string>{}));
      return kFound;
    }
    // A qualified name whose module is there: the entry is what is missing.
    const std::vector<std::string> modules = store_.modules().value_or(std::vector<std::string>{});
    for (std::size_t dot = argument.rfind('.'); dot != std::string::npos && dot > 0;
         dot = argument.rfind('.', dot - 1)) {
      const std::string module = argument.substr(0, dot);
      if (dot + 1 < argument.size() &&
          std::find(modules.begin(), modules.end(), module) != modules.end()) {
        return notFound(store_,
                        shortened(module) + " has no entry " + shortened(argument.substr(dot + 1)),
                        argument);
      }
    }
    return notFound(store_, "no module named " + shortened(argument), argument);
  }

  // A module's names, below the summary of its own documentation where
  // it has one (the entry a converter names __doc__).
  void printModule(const std::string& module, const std::vector<std::string>& names) {
    if (printer_.summaries() && std::find(names.begin(), names.end(), kModuleDoc) != names.end()) {
      store::StoreReader::EntryRead read = store_.readEntry({module, std::string(kModuleDoc)});
      if (read.state == store::StoreReader::EntryState::Present) {
        print(printer_.moduleHeading(store::summaryLine(read.text)));
      }
    }
    print(printer_.names(names));
  }

  static constexpr std::string_view kModuleDoc = "__doc__";

  // The entries named `name` exactly, else in any letter case, ranked as
  // -k ranks them for the name; those it cannot read come last.
  std::vector<EntrySpec> entriesNamed(const std::string& name) {
    std::vector<EntrySpec> named;
    for (const bool folded : {false, true}) {
      const std::string want = folded ? Latin1::folded(name) : name;
      for (const EntrySpec& spec : store_.specs()) {
        if ((folded ? Latin1::folded(spec.specFunction) : spec.specFunction) == want) {
          named.push_back(spec);
        }
      }
      if (!named.empty()) break;
    }
    if (named.size() < 2) return named;
    std::sort(named.begin(), named.end(),
              [](const EntrySpec& a, const EntrySpec& b) { return store::lessForListing(a, b); });
    std::vector<EntrySpec> ranked;
    for (AproposHit& hit : aproposSearch(store_, named, name, Order::Relevance, workerThreads(),
                                         [](const EntryProblem&) {})) {
      ranked.push_back(std::move(hit.spec));
    }
    for (const EntrySpec& spec : named) {
      if (std::find(ranked.begin(), ranked.end(), spec) == ranked.end()) ranked.push_back(spec);
    }
    return ranked;
  }

  // The entry's file alone; the module is looked at only when it is missing.
  Outcome entry(const std::string& module, const std::string& name) {
    if (isBlank(module)) return notFound("no module named " + quoted(module));
    const bool blankName = isBlank(name);
    if (!blankName) {
      store::StoreReader::EntryRead read = store_.readEntry({module, name});
      if (read.state == store::StoreReader::EntryState::Present) {
        print(printer_.entry({module, name}, read.text));
        return kFound;
      }
      if (read.state == store::StoreReader::EntryState::Empty) {
        return notFound(store_.emptyMessage({module, name}));
      }
    }
    // The module as typed, else the one shown alike (in the other encoding).
    std::string shownModule = module;
    std::optional<std::vector<std::string>> names = store_.moduleNames(module);
    if (!names) {
      if (std::optional<std::string> shown = moduleAsShown(store_, module)) {
        shownModule = *shown;
        names = store_.moduleNames(shownModule);
      }
    }
    if (!names) return notFound("no module named " + shortened(module));
    if (!blankName) {
      // The module found by its characters may hold the name as typed.
      if (shownModule != module && std::find(names->begin(), names->end(), name) != names->end()) {
        Outcome outcome = printEntry({shownModule, name}, false);
        if (outcome.status == 0 || !outcome.message.empty()) return outcome;
      }
      // Failing the bytes, the characters: the name typed as shown.
      if (std::optional<std::string> shownName = nameAsShown(*names, name)) {
        Outcome outcome = printEntry({shownModule, *shownName}, false);
        if (outcome.status == 0 || !outcome.message.empty()) return outcome;
      }
    }
    const std::string message =
        shortened(module) + " has no entry " + (blankName ? quoted(name) : shortened(name));
    if (blankName) return notFound(message);
    return notFound(store_, message, module + "." + name);
  }

  Outcome search(const std::string& pattern, const std::string& modulePattern,
                 std::optional<std::int32_t> maxCount) {
    platform::Console& console = platform::console();
    std::optional<SearchResult> result =
        searchIndex(store_.dir(), console.charactersOfWord(pattern),
                    console.charactersOfWord(modulePattern), workerThreads());
    if (!result) return notFound(store_.noIndexMessage());
    damage_ = result->damage;
    if (result->found.empty()) return notFound("nothing matches " + shortened(pattern));
    if (maxCount && result->found.size() > static_cast<std::size_t>(*maxCount)) {
      result->found.resize(static_cast<std::size_t>(*maxCount));
    }
    print(printer_.results(result->found, printer_.summaries()
                                              ? summariesOf(store_, result->found, workerThreads())
                                              : std::vector<std::string>{}));
    return kFound;
  }

  // Entries that cannot be read are reported and passed over; an empty one
  // (an import is writing it) or one that is not a file makes the status 1.
  Outcome apropos(const std::string& word, const std::string& modulePattern,
                  std::optional<std::int32_t> maxCount, Order order) {
    if (!store_.hasIndex()) return notFound(store_.noIndexMessage());
    bool missing = false, unreadable = false;
    platform::Console& console = platform::console();
    // -m: the entries of the modules it keeps, and only they are read.
    std::vector<EntrySpec> narrowed;
    if (!modulePattern.empty()) {
      const Pattern modules(console.charactersOfWord(modulePattern));
      for (const EntrySpec& spec : store_.specs()) {
        if (modules.contains(spec.specModule)) narrowed.push_back(spec);
      }
    }
    std::vector<AproposHit> found = aproposSearch(
        store_, modulePattern.empty() ? store_.specs() : narrowed, console.charactersOfWord(word),
        order, workerThreads(), [&](const EntryProblem& problem) {
          report(problem.message);
          (problem.kind == EntryProblem::Missing ? missing : unreadable) = true;
        });
    if (maxCount && found.size() > static_cast<std::size_t>(*maxCount)) {
      found.resize(static_cast<std::size_t>(*maxCount));
    }
    if (!found.empty()) {
      DisplayText::Highlights spans;
      const std::string text = printer_.matches(found, spans);
      for (DisplayText::Span& span : spans) {
        highlights_.push_back({out_.size() + span.begin, out_.size() + span.end});
      }
      print(text);
    }
    if (unreadable) return notFound("");
    if (found.empty()) return notFound(missing ? "" : "nothing matches " + shortened(word));
    return kFound;
  }

  // The site, then the path of its first page; entries that cannot be read
  // are reported, and make the status 1.
  Outcome html(const std::string& dir) {
    if (!store_.hasIndex()) return notFound(store_.noIndexMessage());
    std::string core = platform::coreFormOfOptionPath(dir);
    ExportResult result = exportHtml(store_, core, workerThreads());
    for (const std::string& problem : result.problems) report(problem);
    print(printer_.site(platform::shownPath(PathUtils::joinPath(core, "index.html")),
                        result.modules));
    return result.problems.empty() ? kFound : notFound("");
  }

  // A shared hold of the updater's lock, so that a check never sees an
  // update's work half done: it waits for a running update (up to a
  // minute, as a second update does). A store that cannot hold the lock
  // file (read-only, or none yet) has no update running.
  std::unique_ptr<platform::FileLock> waitForUpdates() {
    std::unique_ptr<platform::FileLock> lock;
    try {
      if (platform::fileSystem().fileStatus(store_.dir()).kind != platform::FileKind::Directory) {
        return nullptr;
      }
      lock = store::StoreLock::waitForLock(store_.dir(), platform::LockMode::Shared, 60);
    } catch (const IOError&) {
      return nullptr;
    }
    if (!lock) {
      throw ProgramError("an update holds the store's lock (" +
                         platform::shownPath(store::StoreLock::lockPath(store_.dir())) +
                         "); gave up after 60 s");
    }
    return lock;
  }

  // Status 1, with no message, when anything but notes is found.
  Outcome check() {
    const std::unique_ptr<platform::FileLock> shared = waitForUpdates();
    std::optional<std::vector<Finding>> findings = checkStore(store_);
    if (!findings) return notFound(store_.noIndexMessage());
    if (!findings->empty() || printer_.listsEmpty()) print(printer_.findings(*findings));
    const bool faults =
        std::any_of(findings->begin(), findings->end(), [](const Finding& f) { return !f.note; });
    return {faults ? 1 : 0, ""};
  }

  // The first damaged index line any form read past, once a run (--check
  // lists every one of them itself).
  std::optional<std::string> damageWarning(bool checking) const {
    std::optional<IndexDamage> damage = damage_;
    if (!damage) damage = store_.damage();
    if (!damage || checking) return std::nullopt;
    return store_.damageWarning(*damage, program_);
  }

 private:
  // The entry's text; a missing file is reported unless `missingSaid` is
  // false (the caller goes on looking).
  Outcome printEntry(const EntrySpec& spec, bool missingSaid = true) {
    store::StoreReader::EntryRead read = store_.readEntry(spec);
    if (read.state == store::StoreReader::EntryState::Present) {
      print(printer_.entry(spec, read.text));
      return kFound;
    }
    if (read.state == store::StoreReader::EntryState::Empty)
      return notFound(store_.emptyMessage(spec));
    return notFound(missingSaid ? store_.missingMessage(spec) : "");
  }

  void report(const std::string& message) {
    platform::console().writeStandardError(program_ + ": " + message + "\n");
  }

  void print(std::string_view text) { out_.append(text); }

  std::string program_;
  const Printer& printer_;
  StoreView store_;
  std::optional<IndexDamage> damage_;
  std::string out_;
  DisplayText::Highlights highlights_;
};

// A usage error found once the options are read: --format names a
// printer that does not print --help or --version, or -i finds no
// terminal.
struct UsageRefused {
  std::string message;
};

// -i: the finder, on a terminal that can draw it.
Outcome interactive(const Options& options) {
  platform::Process& process = platform::process();
  if (process.getEnv("TERM") == "dumb") {
    throw UsageRefused{"--interactive needs a terminal that can move its cursor, not TERM=dumb"};
  }
  std::string refusal;
  std::unique_ptr<platform::RawTerminal> raw = platform::console().openTerminal(refusal);
  if (!raw) throw UsageRefused{"--interactive needs a terminal: " + refusal};
  StoreView store(store::StoreLocation::usableDatabasePrefix());
  if (!store.hasIndex()) return notFound(store.noIndexMessage());
  return {finder::runFinder(store, std::move(raw), options, colourWanted(options)), ""};
}

Outcome run(const std::string& program, const Options& options) {
  platform::Console& console = platform::console();
  if (options.help || options.version) {
    std::string usage(kUsage);
    // The store's rule as this build follows it: beside the executable, or
    // for the installed package the user's own store.
    const std::string_view beside =
        store::StoreLocation::storeRuleText(store::StoreLocation::StoreRule::BesideExecutable);
    if (const std::size_t at = usage.find(beside); at != std::string::npos) {
      usage.replace(at, beside.size(),
                    store::StoreLocation::storeRuleText(store::StoreLocation::storeRule()));
    }
    const std::optional<std::string> text =
        makePrinter(options.format, {})
            ->help(options.help ? std::string_view(usage)
                                : std::string_view("quibbet-lookup " QUIBBET_VERSION "\n"));
    if (!text) {
      throw UsageRefused{"--format=" + options.format + " does not apply to " +
                         (options.help ? "--help" : "--version")};
    }
    console.writeStandardOutput(*text, {});
    return kFound;
  }
  if (options.interactive) return interactive(options);
  std::string dir = store::StoreLocation::usableDatabasePrefix();
  const PrintStyle style = printStyle(options);
  const std::unique_ptr<Printer> printer = makePrinter(options.format, style);
  Session session(program, *printer, std::move(dir));
  const Outcome outcome = [&] {
    if (options.html) return session.html(*options.html);
    if (options.check) return session.check();
    const std::string modules = options.modulePattern.value_or("");
    if (options.search) return session.search(*options.search, modules, options.maxCount);
    if (options.apropos)
      return session.apropos(*options.apropos, modules, options.maxCount,
                             options.listingOrder ? Order::Listing : Order::Relevance);
    if (options.positional.empty()) return session.listModules();
    if (options.positional.size() == 1) return session.moduleOrQualified(options.positional[0]);
    return session.entry(options.positional[0], options.positional[1]);
  }();
  if (std::optional<std::string> warning = session.damageWarning(options.check)) {
    console.writeStandardError(program + ": " + *warning + "\n");
  }
  if (!session.output().empty()) {
    if (std::optional<std::string> pagerFailure =
            deliver(options, session.output(), session.highlights())) {
      console.writeStandardError(program + ": " + *pagerFailure + "\n");
    }
  }
  return outcome;
}

// A file name in a failure is cut as names in messages are: a path made of
// a 20 MB name gives a short report.
template <typename F>
Outcome withShortNames(F f) {
  try {
    return f();
  } catch (const IOError& e) {
    if (!e.fileName() || shortened(*e.fileName()) == *e.fileName()) throw;
    throw IOError(e.kind(), e.operation(), shortened(*e.fileName()), e.detail());
  }
}

}  // namespace

int lookupMain(const std::string& program, const std::vector<std::string>& args) {
  platform::Console& host = platform::console();
  host.showTextOnTerminals();
  auto message = [&](const std::string& text) {
    if (!text.empty()) host.writeStandardError(program + ": " + text + "\n");
  };
  int status = 0;
  int reported = report::runReportingFailures(program, [&] {
    auto usageError = [&](const std::string& text) {
      message(text);
      host.writeStandardError("Try '" + program + " --help'.\n");
      status = 2;
    };
    ParsedArguments parsed = parseArguments(args);
    if (parsed.usageError) {
      usageError(*parsed.usageError);
    } else {
      try {
        const Outcome outcome = withShortNames([&] { return run(program, parsed.options); });
        message(outcome.message);
        status = outcome.status;
      } catch (const UsageRefused& refused) {
        usageError(refused.message);
      }
    }
    // Output that the disk refuses shows at the latest here.
    host.finishStandardOutput();
  });
  return reported != 0 ? reported : status;
}

}  // namespace quibbet::cli
