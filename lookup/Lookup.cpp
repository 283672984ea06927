/*
 * Runs one quibbet-lookup command from its arguments to the exit status. lookupMain parses, run
 * picks a single form by a fixed precedence, and a Session method gathers the result in out_,
 * which run delivers once the method has returned. Finding nothing travels as a thrown NotFound,
 * so a form that throws delivers no output. lookupMain turns that into status 1 and a UsageError
 * into 2, and leaves other failures to runReportingFailures.
 */
#include "lookup/Lookup.h"

#include <string_view>

#include "lookup/Apropos.h"
#include "quibbet/Version.h"
#include "lookup/Arguments.h"
#include "lookup/HtmlExport.h"
#include "lookup/Output.h"
#include "lookup/Pager.h"
#include "lookup/Ranking.h"
#include "lookup/Search.h"
#include "lookup/StoreCheck.h"
#include "lookup/StoreView.h"
#include "platform/Platform.h"
#include "store/QuibbetDatabase.h"
#include "support/Failure.h"
#include "support/FailureReport.h"
#include "support/Latin1.h"
#include "support/PathUtils.h"

namespace quibbet::Lookup {

namespace {

// An empty or blank name, which messages show quoted so that the reader
// sees there is nothing there.
bool isBlank(const std::string& name) {
  // An empty name passes too, as all_of is true on an empty range. The cast keeps bytes above 127
  // from turning negative where char is signed.
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return Latin1::isWhiteSpace(static_cast<unsigned char>(c)); });
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Nothing found: the message, and the entries the user may have meant.
NotFound notFound(StoreView& store, const std::string& message, const std::string& argument) {
  // With suggestions a and b the message gains a second line: did you mean: a, b?
  std::string text = message;
  std::vector<std::string> near = store.suggestions(argument);
  if (!near.empty()) {
    text.append("\ndid you mean: ");
    for (std::size_t i = 0; i < near.size(); ++i) {
      if (i > 0) text.append(", ");
      text.append(near[i]);
    }
    text.append("?");
  }
  return NotFound{text};
}

class Session {
 public:
  // What the form printed, for the pager or standard output at the end.
  const std::string& output() const { return out_; }

  Session(std::string program, const Options& options, std::string dir)
      : program_(std::move(program)),
        render_(options.format, listStyle(options)),
        store_(std::move(dir)) {}

  void listModules() {
    std::vector<std::string> modules = store_.modules();
    if (modules.empty()) {
      throw NotFound{"the store at " + platform::shownPath(store_.dir()) + " holds no modules"};
    }
    print(render_.names(modules));
  }

  // MODULE lists the module's names; otherwise the argument is an entry as
  // people type it.
  void moduleOrQualified(const std::string& argument) {
    if (isBlank(argument)) throw NotFound{"no module named " + quoted(argument)};
    // No value means there is no such module, and the argument is tried as an entry next. An empty
    // list means the module is there without entries, which ends the look-up. A module therefore
    // wins over an entry spelled the same.
    if (std::optional<std::vector<std::string>> names = store_.moduleNames(argument)) {
      if (names->empty()) throw NotFound{"no entry in module " + argument};
      print(render_.names(*names));
      return;
    }
    if (std::optional<EntrySpec> spec = store_.resolveQualified(argument)) {
      printEntry(*spec);
      return;
    }
    throw notFound(store_, "no module named " + argument, argument);
  }

  // The entry's file alone; the module is looked at only when it is missing.
  void entry(const std::string& module, const std::string& name) {
    if (isBlank(module)) throw NotFound{"no module named " + quoted(module)};
    const bool blankName = isBlank(name);
    // A blank name is never looked up, but the module is still checked before the name is blamed,
    // so an unknown module is what the message names when both are wrong.
    if (!blankName) {
      if (std::optional<std::string> text = store_.readEntry({module, name})) {
        print(render_.entry({module, name}, *text));
        return;
      }
    }
    if (!store_.moduleNames(module)) throw NotFound{"no module named " + module};
    const std::string message =
        "no entry named " + (blankName ? quoted(name) : name) + " in module " + module;
    if (blankName) throw NotFound{message};
    // Suggestions are sought for the dotted form: List and map are passed as List.map.
    throw notFound(store_, message, module + "." + name);
  }

  void search(const std::string& pattern, const std::string& modulePattern) {
    std::vector<EntrySpec> found = searchIndex(store_, pattern, modulePattern, workerThreads());
    if (found.empty()) throw NotFound{"nothing matches " + pattern};
    print(render_.results(found));
  }

  void apropos(const std::string& word) {
    bool missing = false;
    std::vector<EntrySpec> found =
        aproposSearch(store_, store_.specs(), word, workerThreads(), [&](const EntrySpec& spec) {
          reportMissing(spec);
          missing = true;
        });
    // The callback has already reported the missing files, so the message is then empty: no
    // further line is printed, yet the status is still 1.
    if (found.empty()) throw NotFound{missing ? "" : "nothing matches " + word};
    print(render_.results(found));
  }

  // The site, then the path of its first page.
  void html(const std::string& dir) {
    std::string core = platform::coreFormOfPath(dir);
    exportHtml(store_, core, workerThreads());
    print(platform::shownPath(PathUtils::joinPath(core, "index.html")) + "\n");
  }

  // Exit status 1 when anything is found.
  int check() {
    std::vector<Finding> findings = checkStore(store_);
    // An empty list is printed just when the renderer asks for it through listsEmpty; the status
    // depends on the findings alone.
    if (!findings.empty() || render_.listsEmpty()) print(render_.findings(findings));
    return findings.empty() ? 0 : 1;
  }

 private:
  void printEntry(const EntrySpec& spec) {
    if (std::optional<std::string> text = store_.readEntry(spec)) {
      print(render_.entry(spec, *text));
      return;
    }
    reportMissing(spec);
    // reportMissing has told the user already; the empty message keeps lookupMain from adding a
    // second line.
    throw NotFound{""};
  }

  void reportMissing(const EntrySpec& spec) {
    platform::current().writeStandardError(program_ + ": the index lists " +
                                           QuibbetDatabase::show(spec) +
                                           " but its file is missing\n");
  }

  void print(std::string_view text) { out_.append(text); }

  std::string program_;
  Renderer render_;
  StoreView store_;
  std::string out_;
};

int run(const std::string& program, const Options& options) {
  platform::Platform& host = platform::current();
  // Help and version return before the store's place is asked for, so they work without a usable
  // store.
  if (options.help) {
    host.writeStandardOutput(kUsage);
    return 0;
  }
  if (options.version) {
    host.writeStandardOutput("quibbet-lookup " QUIBBET_VERSION "\n");
    return 0;
  }
  Session session(program, options, QuibbetDatabase::usableDatabasePrefix());
  int status = 0;
  // The order decides: html, check, search, apropos. Positional arguments choose the form just
  // when none of these is set.
  if (options.html) {
    session.html(*options.html);
  } else if (options.check) {
    status = session.check();
  } else if (options.search) {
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
  // Reached when the form did not throw. An empty result, as from a check that prints nothing, is
  // not delivered at all.
  if (!session.output().empty()) deliver(options, session.output());
  return status;
}

}  // namespace

int lookupMain(const std::string& program, const std::vector<std::string>& args) {
  platform::Platform& host = platform::current();
  auto message = [&](const std::string& text) {
    // An empty text means the matter was reported before, so not even the program's prefix is
    // written.
    if (!text.empty()) host.writeStandardError(program + ": " + text + "\n");
  };
  int status = 0;
  int reported = Report::runReportingFailures(program, [&] {
    try {
      status = run(program, parseArguments(args));
    } catch (const UsageError& e) {
      message(e.message);
      host.writeStandardError("Try '" + program + " --help'.\n");
      status = 2;
    } catch (const NotFound& e) {
      message(e.message);
      status = 1;
    }
    // Output that the disk refuses shows at the latest here.
    host.finishStandardOutput();
  });
  // A reported failure outranks the form's own status: when an entry was found but finishing the
  // output failed, 0 must not be returned.
  return reported != 0 ? reported : status;
}

}  // namespace quibbet::Lookup
