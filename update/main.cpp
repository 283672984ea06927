// quibbet-update: imports documentation into the store beside what it
// holds, and removes and prunes.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Version.h"
#include "base/DisplayText.h"
#include "base/Failure.h"
#include "platform/Platform.h"
#include "report/FailureReport.h"
#include "store/StoreLocation.h"
#include "update/Update.h"

namespace {

// Turns the command line into an Options and hands it to updateRun, the one call here that works
// on the store. Arguments are fetched in the platform's form, parsed by CLI11 into fields bound by
// reference, then checked for combinations that make no sense, so a usage error returns 2 before
// updateRun is reached. Fetching the arguments, printing help and the update each run inside
// runReportingFailures, whose result becomes the exit status.
const char* const kUsage =
    "usage: quibbet-update [options] FILE|DIR...\n"
    "       quibbet-update --remove MODULE... | --prune | --reindex\n"
    "\n"
    "Imports documentation files into the store beside the modules it holds:\n"
    "each file is a module, named by the file, and replaces that module whole.\n"
    "A directory stands for its files, recursively, hidden ones skipped.\n"
    "An update that would remove more than half of a module's entries (of 10\n"
    "or more) stops before it writes anything: give --merge or --replace.\n"
    "\n"
    "      --merge             the entries given replace their namesakes and are\n"
    "                          added; the module's other entries stay (a file with\n"
    "                          .FILE.partial beside it is merged so unasked)\n"
    "      --replace           replace each module whole, whatever it loses\n"
    "  -r, --remove MODULE...  take the modules out of the index, delete their files\n"
    "      --prune             delete the entry files the index does not list\n"
    "      --reindex           make the index again from the store's entry files\n"
    "  -n, --dry-run           say what would change, change nothing\n"
    "  -q, --quiet             print no line per module changed\n"
    "      --wait SECONDS      how long to wait for another update (default 60)\n"
    "  -h, --help              this text\n"
    "      --version           the version\n"
    "\n"
    "One line per module, in listing order: entries changed, new, removed and\n"
    "unchanged (an entry whose text is the same is not written again).\n"
    "One update at a time: a lock in the store; quibbet itself takes none.\n"
    "The store is QUIBBET_DATADIR, else STORE_RULE.\n"
    "Exit status: 0 done, 1 a failure (nothing changed, or the store as it was\n"
    "or as it would be; or a file of a directory that was passed over, the rest\n"
    "imported), 2 a usage error.\n";

// Help and version sit beside the Options, not in them, because main answers both itself and
// updateRun never needs them.
struct Parsed {
  quibbet::update::Options options;
  bool help = false, version = false;
};

}  // namespace

int main(int argc, char** argv) {
  // argc may be 0, and argv[0] is then no usable name, so a fixed one stands in for the messages.
  const std::string program = quibbet::report::programName(argc > 0 ? argv[0] : "quibbet-update");
  std::vector<std::string> words, paths;
  int status = quibbet::report::runReportingFailures(program, [&] {
    // Paths and module names alike, as the importer takes its arguments:
    // a module is named by its file.
    quibbet::platform::takeUnicodeNames();
    words = quibbet::platform::commandLineArguments(argc, argv);
  });
  if (status != 0) return status;
  Parsed parsed;
  // CLI11 writes through references to these fields, so parsed must outlive app, and the values
  // count only once parse has returned.
  quibbet::update::Options& options = parsed.options;
  CLI::App app;
  // Called without a name, this takes away CLI11's built-in help flag, which would end the parse
  // by an exception and come out below as a usage error; -h is bound as a plain flag instead.
  app.set_help_flag();
  app.allow_extras(true);
  app.add_option("-r,--remove", options.remove)->allow_extra_args();
  app.add_flag("--prune", options.prune);
  app.add_flag("--merge", options.merge);
  app.add_flag("--replace", options.replace);
  app.add_flag("--reindex", options.reindex);
  app.add_flag("-n,--dry-run", options.dryRun);
  app.add_flag("-q,--quiet", options.quiet);
  // A negative or non-numeric value fails inside parse, so --wait -1 ends with status 2; 0 is
  // accepted.
  app.add_option("--wait", options.waitSeconds)->check(CLI::NonNegativeNumber);
  app.add_flag("-h,--help", parsed.help);
  app.add_flag("--version", parsed.version);
  app.add_option("sources", paths);
  // CLI11's parse of a vector takes words from its back, so they are handed over last first:
  // "--merge a.json" goes in as "a.json", "--merge".
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  auto usage = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\nusage: quibbet-update [options] FILE|DIR...\n", program.c_str(),
                 message.c_str());
    return 2;
  };
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return usage(e.what());
  }
  // With extras allowed, words CLI11 could not place end up here instead of failing the parse. One
  // that starts with a dash and has more to it is refused as an option; a lone "-" or a plain word
  // joins the paths.
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue;
    if (extra.size() > 1 && extra[0] == '-') return usage("unknown option " + extra);
    paths.push_back(extra);
  }
  // Comes before the checks on combinations, so --help together with --merge --replace still
  // prints the help. If both flags are given, help wins.
  if (parsed.help || parsed.version) {
    return quibbet::report::runReportingFailures(program, [&] {
      std::string text = parsed.help ? kUsage : "quibbet-update " QUIBBET_VERSION "\n";
      // 10 is the length of the placeholder STORE_RULE in kUsage; change both together. The
      // version text does not hold it and passes through as it is.
      if (const std::size_t at = text.find("STORE_RULE"); at != std::string::npos) {
        namespace db = quibbet::store::StoreLocation;
        text.replace(at, 10, db::storeRuleText(db::storeRule()));
      }
      quibbet::platform::console().writeStandardOutput(text, {});
    });
  }
  // One bad name refuses the whole run, even when the other names are good: "--remove json a,b"
  // stops at the comma with nothing removed.
  for (const std::string& module : options.remove) {
    if (std::optional<std::string> fault = quibbet::update::moduleNameFault(module)) {
      return usage("--remove: \"" +
                   quibbet::DisplayText::shortened(quibbet::platform::shownPath(module)) +
                   "\" cannot be a module's name: " + *fault);
    }
  }
  if (options.merge && options.replace) return usage("--merge and --replace exclude each other");
  // Both flags speak only of how given entries meet those already stored, so "--merge --remove
  // json" is refused too.
  if ((options.merge || options.replace) && paths.empty()) {
    return usage(std::string(options.merge ? "--merge" : "--replace") +
                 " needs files or directories");
  }
  // --dry-run, --quiet and --wait may still accompany --reindex.
  if (options.reindex && (!paths.empty() || !options.remove.empty() || options.prune)) {
    return usage("--reindex takes no files, --remove or --prune");
  }
  // Flags that only modify a run do not count as work: --dry-run alone ends here.
  if (paths.empty() && options.remove.empty() && !options.prune && !options.reindex) {
    return usage("nothing to do: name files or directories, --remove, --prune or --reindex");
  }
  return quibbet::report::runReportingFailures(program, [&] {
    options.sources = paths;
    quibbet::update::updateRun(program, options);
  });
}
