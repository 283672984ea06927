// The updater end to end, on both builds: each case a store built by a few
// runs, then its index, its files and what the runs printed.
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "e2e/Harness.h"

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kJson = "dumps obj\n    Serialize obj.\n\nloads s\n    Parse s.\n";
// Against kJson this drops dumps and alters the text of loads, so importing it over kJson counts 1
// changed and 1 removed.
const std::string kJsonWithoutDumps = "loads s\n    Parse s, again.\n";
const std::string kMan = "ls [OPTION]\n    list directory contents\n";
// Twelve entries, n0 to n11: a module the guard keeps whole.
const std::string kBig = [] {
  std::string text;
  // Names run in numeric order, and the index is expected to keep that order: the merge case lists
  // n10 after n9, not after n1.
  for (int i = 0; i < 12; ++i)
    text.append("n").append(std::to_string(i)).append(" x\n    Entry.\n");
  return text;
}();

// One run of the updater and what it must give. The steps of a case share one store, so a step's
// counts depend on the steps before it.
struct Step {
  std::vector<std::string> args;  // host paths through hp()
  int status;
  // Compared whole and in order, so an empty list means that the run must print nothing.
  std::vector<std::string> out;  // lines of standard output
  // Only a prefix is compared when text is given, which lets a case stop before the tail of a long
  // message; "" demands an empty standard error.
  std::string err;               // the start of standard error, "" for none
};

// A store's starting files, the runs made on it, and its state after the last run. Index and files
// are not looked at between steps, so a case that cares about a middle state has to show it
// through the counts of a later step.
struct Case {
  const char* label;
  // Paths under db/ plant an earlier store, damaged or stale where the case needs it; the others
  // are input for the updater.
  std::vector<std::pair<std::string, std::string>> files;  // written first
  std::vector<Step> steps;
  std::string index;                 // comptable afterwards, LF for CR LF; "-" for none
  std::vector<std::string> present;  // files of the store afterwards
  std::vector<std::string> absent;
};

// Puts a CR before each LF without looking at what precedes it. The case of odd line ends relies
// on this: its expected "a,x\r\n" becomes "a,x\r\r\n", a name that itself ends in a CR.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Builds the start of a message as the updater prints it, without the closing line feed. A test
// that compares the whole of standard error has to add "\n" itself.
std::string err(const std::string& text) { return std::string(kUpdate) + ": " + text; }

TEST(Update, Table) {
  // The same strings serve as arguments and inside the expected messages, since the updater quotes
  // a path as it was given.
  const std::string json = hp("docs/json"), man = hp("docs/man1");
  // The counts follow from comparing the new entries with the module's stored ones. With n0 to n11
  // stored, one/Big holding n1 and n12 merges as 1 changed, 1 new and 11 unchanged; a dry run of
  // --replace then sees 13 entries, keeps 2 and would remove 11. In the index, an updated module's
  // lines move behind those left alone: a,1 b,1 a,2 b,2 with b updated to the single entry k gives
  // a,1 a,2 b,k.
  const Case cases[] = {
      {"update, then update of another module",
       {{"docs/json", kJson}, {"docs/man1", kMan}},
       {{{json}, 0, {"json: 0 changed, 2 new, 0 removed, 0 unchanged"}, ""},
        {{man}, 0, {"man1: 0 changed, 1 new, 0 removed, 0 unchanged"}, ""}},
       "json,dumps\njson,loads\nman1,ls\n",
       {"db/json/dumps", "db/json/loads", "db/man1/ls"},
       {}},
      {"re-import without an entry",
       {{"docs/json", kJson}, {"docs/man1", kMan}, {"new/json", kJsonWithoutDumps}},
       {{{json, man},
         0,
         {"json: 0 changed, 2 new, 0 removed, 0 unchanged",
          "man1: 0 changed, 1 new, 0 removed, 0 unchanged"},
         ""},
        {{hp("new/json")}, 0, {"json: 1 changed, 0 new, 1 removed, 0 unchanged"}, ""}},
       "man1,ls\njson,loads\n",
       {"db/json/loads", "db/man1/ls"},
       {"db/json/dumps"}},
      {"remove, refused and done",
       {{"docs/json", kJson}, {"docs/man1", kMan}},
       {{{json, man},
         0,
         {"json: 0 changed, 2 new, 0 removed, 0 unchanged",
          "man1: 0 changed, 1 new, 0 removed, 0 unchanged"},
         ""},
        {{"--remove", "man1", "nope"}, 1, {}, err("the store holds no module named nope")},
        {{"--remove", "man1"}, 0, {"man1: 0 changed, 0 new, 1 removed, 0 unchanged"}, ""}},
       "json,dumps\njson,loads\n",
       {"db/json/dumps"},
       {"db/man1/ls", "db/man1"}},
      {"prune deletes the unlisted files alone",
       {{"docs/json", kJson},
        {"db/json/old", "old\r\n"},
        {"db/gone/x", "x\r\n"},
        {"db/notes", "n"}},
       {{{json}, 0, {"json: 0 changed, 2 new, 1 removed, 0 unchanged"}, ""},
        {{"--prune"}, 0, {"gone: 0 changed, 0 new, 1 removed, 0 unchanged"}, ""}},
       "json,dumps\njson,loads\n",
       {"db/json/dumps", "db/notes"},
       {"db/json/old", "db/gone/x"}},
      {"a directory: its files in name order, hidden ones skipped",
       {{"py/os.path", "join a\n    Join.\n"},
        {"py/json", kJson},
        {"py/sub/collections", "OrderedDict.popitem (last=True)\n    Pop.\n"},
        {"py/.hidden", "secret\n    no\n"},
        {"py/.git/config", "x\n    y\n"}},
       {{{hp("py")},
         0,
         {"collections: 0 changed, 1 new, 0 removed, 0 unchanged",
          "json: 0 changed, 2 new, 0 removed, 0 unchanged",
          "os.path: 0 changed, 1 new, 0 removed, 0 unchanged"},
         ""}},
       "json,dumps\njson,loads\nos.path,join\ncollections,OrderedDict.popitem\n",
       {"db/collections/OrderedDict%2Epopitem"},
       {"db/%2Ehidden", "db/config"}},
      {"two files of one module are refused, nothing written",
       {{"docs/a/json", kJson}, {"docs/b/json", kJsonWithoutDumps}},
       {{{hp("docs")},
         1,
         {},
         err(hp("docs/a/json") + " and " + hp("docs/b/json") + " would both be the module json")}},
       "-",
       {},
       {"db"}},
      {"a dry run changes nothing",
       {{"docs/json", kJson}, {"new/json", kJsonWithoutDumps}},
       {{{json}, 0, {"json: 0 changed, 2 new, 0 removed, 0 unchanged"}, ""},
        {{"-n", hp("new/json")},
         0,
         {"would change json: 1 changed, 0 new, 1 removed, 0 unchanged"},
         ""},
        {{"--dry-run", "--remove", "json"},
         0,
         {"would change json: 0 changed, 0 new, 2 removed, 0 unchanged"},
         ""}},
       "json,dumps\njson,loads\n",
       {"db/json/dumps", "db/json/loads"},
       {}},
      {"a damaged earlier index: its lines dropped, with a warning each",
       {{"docs/json", kJson},
        {"db/comptable", "old,x\r\nno comma\r\n,empty\r\n"},
        {"db/old/x", "x\r\n"}},
       {{{"-q", json}, 0, {}, err("warning: dropped line 2 of the index (no comma)")}},
       "old,x\njson,dumps\njson,loads\n",
       {"db/old/x"},
       {}},
      {"the lines of the modules left alone keep their order, between those dropped",
       {{"docs/b", "k x\n    K.\n"},
        {"db/comptable", "a,1\r\nb,1\r\nno comma\r\na,2\r\nb,2"},
        {"db/a/1", "x\r\n"},
        {"db/a/2", "x\r\n"},
        {"db/b/1", "x\r\n"},
        {"db/b/2", "x\r\n"}},
       {{{"-q", hp("docs/b")}, 0, {}, err("warning: dropped line 3 of the index (no comma)")}},
       "a,1\na,2\nb,k\n",
       {"db/a/1", "db/a/2", "db/b/k"},
       {"db/b/1", "db/b/2"}},
      {"an earlier index without its last line feed",
       {{"docs/b", "k x\n    K.\n"}, {"db/comptable", "b,1\r\na,1"}, {"db/a/1", "x\r\n"}},
       {{{"-q", hp("docs/b")}, 0, {}, ""}},
       "a,1\nb,k\n",
       {"db/a/1", "db/b/k"},
       {}},
      {"an earlier index of odd line ends: a lone LF, a CR ending a name, a byte 26 ending it",
       {{"docs/b", "k x\n    K.\n"},
        {"db/comptable", std::string("a,1\nb,1\r\na,x\r\r\nc,1\r\n\x1A"
                                     "d,1\r\n")}},
       {{{"-q", hp("docs/b")}, 0, {}, ""}},
       "a,1\na,x\r\nc,1\nb,k\n",
       {"db/b/k"},
       {}},
      {"a name given twice: a warning, the later text kept, one index line",
       {{"docs/json", kJson + "\ndumps again\n    Later.\n"}},
       {{{json},
         0,
         {"json: 0 changed, 2 new, 0 removed, 0 unchanged"},
         err("warning: json: dumps is given twice, at lines 1 and 7 of " + json +
             "; the later text is kept")}},
       "json,dumps\njson,loads\n",
       {},
       {}},
      {"an entry given again with its text is unchanged; a dry run says so",
       {{"docs/json", kJson}},
       {{{json}, 0, {"json: 0 changed, 2 new, 0 removed, 0 unchanged"}, ""},
        {{json}, 0, {"json: 0 changed, 0 new, 0 removed, 2 unchanged"}, ""},
        {{"-n", json}, 0, {"json: unchanged"}, ""}},
       "json,dumps\njson,loads\n",
       {},
       {}},
      {"the guard stops an update that would remove most of a big module",
       {{"docs/Big", kBig}, {"one/Big", "n1 x\n    One.\n"}},
       {{{"-q", hp("docs/Big")}, 0, {}, ""},
        {{hp("one/Big")},
         1,
         {},
         err(hp("one/Big") + ": this update would remove 11 of the 12 entries of the module Big; "
                             "give --merge to add or replace only the entries given, or --replace "
                             "to replace the module anyway")},
        {{"-n", hp("one/Big")}, 1, {}, err(hp("one/Big") + ": this update would remove 11")},
        {{"--replace", hp("one/Big")}, 0, {"Big: 1 changed, 0 new, 11 removed, 0 unchanged"}, ""}},
       "Big,n1\n",
       {"db/Big/n1"},
       {"db/Big/n0"}},
      {"--merge replaces and adds the entries given, the others stay",
       {{"docs/json", kJson}, {"new/json", kJsonWithoutDumps + "\nparse t\n    New.\n"}},
       {{{"-q", json}, 0, {}, ""},
        {{"--merge", hp("new/json")}, 0, {"json: 1 changed, 1 new, 0 removed, 1 unchanged"}, ""}},
       "json,dumps\njson,loads\njson,parse\n",
       {"db/json/dumps", "db/json/loads", "db/json/parse"},
       {}},
      {"a file marked as part of its module is merged, unless --replace",
       {{"docs/Big", kBig},
        {"one/Big", "n1 x\n    One.\n\nn12 y\n    New.\n"},
        {"one/.Big.partial", ""}},
       {{{"-q", hp("docs/Big")}, 0, {}, ""},
        {{hp("one")}, 0, {"Big: 1 changed, 1 new, 0 removed, 11 unchanged"}, ""},
        {{"-n", "--replace", hp("one/Big")},
         0,
         {"would change Big: 0 changed, 0 new, 11 removed, 2 unchanged"},
         ""}},
       "Big,n0\nBig,n1\nBig,n2\nBig,n3\nBig,n4\nBig,n5\nBig,n6\nBig,n7\nBig,n8\nBig,n9\nBig,"
       "n10\nBig,n11\n"
       "Big,n12\n",
       {"db/Big/n0", "db/Big/n12"},
       {}},
      {"--reindex lists every entry file again, in listing order",
       {{"db/json/loads", "loads s\r\n"},
        {"db/json/dumps", "dumps obj\r\n"},
        {"db/man1/ls", "ls\r\n"},
        {"db/man1/notes.txt", "not an entry's name"},
        {"db/comptable", "json,loads\r\n"}},
       {{{"--reindex"},
         0,
         {"json: 0 changed, 1 new, 0 removed, 1 unchanged",
          "man1: 0 changed, 1 new, 0 removed, 0 unchanged"},
         ""}},
       "json,dumps\njson,loads\nman1,ls\n",
       {"db/man1/notes.txt"},
       {}},
  };
  for (const Case& c : cases) {
    // A fresh sandbox for each case, so no case sees files or an index left by another.
    Sandbox box;
    for (const auto& [path, text] : c.files) box.write(path, text);
    for (const Step& step : c.steps) {
      RunResult r = box.update(step.args);
      // EXPECT rather than ASSERT: after a mismatch the remaining steps and cases still run, and
      // the label tells which case failed.
      EXPECT_EQ(r.status, step.status) << c.label << ": " << r.err;
      EXPECT_EQ(r.out, lines(step.out)) << c.label;
      // The empty string needs its own branch, because a prefix test against "" succeeds for any
      // text and would let unexpected warnings through.
      if (step.err.empty()) {
        EXPECT_EQ(r.err, "") << c.label;
      } else {
        // rfind with position 0 can match only at the very start, so a result of 0 means that
        // standard error begins with the expected text.
        EXPECT_EQ(r.err.rfind(step.err, 0), 0u) << c.label << ": " << r.err;
      }
    }
    // The mark "-" asks that no index file exists at all; an empty string here would instead ask
    // for an index file that is empty.
    if (std::string(c.index) == "-") {
      EXPECT_FALSE(fs::exists(box.root() / "db" / "comptable")) << c.label;
    } else {
      // The whole file is compared, so the order of the lines and the line feed after the last one
      // count too.
      EXPECT_EQ(box.read("db/comptable"), crlf(c.index)) << c.label;
    }
    for (const std::string& f : c.present)
      EXPECT_TRUE(fs::exists(box.root() / f)) << c.label << " " << f;
    // These may be directories as well: "db/man1" must go with its last entry, and "db" must never
    // have been made when the update is refused.
    for (const std::string& f : c.absent)
      EXPECT_FALSE(fs::exists(box.root() / f)) << c.label << " " << f;
  }
}

// An import of one module narrows the index to it; --reindex brings the
// rest back from the files still there, and the store checks clean.
TEST(Update, ReindexAfterAnImportOfOneModule) {
  Sandbox box;
  box.write("docs/json", kJson);
  box.write("docs/man1", kMan);
  ASSERT_EQ(box.update({"-q", hp("docs/json"), hp("docs/man1")}).status, 0);
  // box.run is the import, not the updater: it leaves an index of man1 alone while the files of
  // json stay in db, the state --reindex has to repair.
  ASSERT_EQ(box.run({hp("docs/man1")}).status, 0);
  EXPECT_EQ(box.read("db/comptable"), "man1,ls\r\n");
  RunResult r = box.update({"--reindex"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Here "new" means a file the index did not list: the two of json are new although they were on
  // disk already, and the one of man1 is unchanged.
  EXPECT_EQ(r.out, lines({"json: 0 changed, 2 new, 0 removed, 0 unchanged",
                          "man1: 0 changed, 0 new, 0 removed, 1 unchanged"}));
  EXPECT_EQ(box.read("db/comptable"), "json,dumps\r\njson,loads\r\nman1,ls\r\n");
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  // Usage errors, told from a refused update by status 2 instead of 1: --reindex takes no input
  // files, and --merge and --replace exclude each other.
  EXPECT_EQ(box.update({"--reindex", hp("docs/json")}).status, 2);
  EXPECT_EQ(box.update({"--merge", "--replace", hp("docs/json")}).status, 2);
}

// The text of an updated entry, the later of a name given twice, as the
// reader prints it; and the reader finds every module after two updates.
TEST(Update, TheReaderSeesBothUpdates) {
  Sandbox box;
  box.write("docs/json", kJson + "\ndumps again\n    Later.\n");
  box.write("docs/man1", kMan);
  ASSERT_EQ(box.update({"-q", hp("docs/json")}).status, 0);
  // A separate run, not a second argument, so that the index lines written for json have to
  // survive the update of man1.
  ASSERT_EQ(box.update({"-q", hp("docs/man1")}).status, 0);
  EXPECT_EQ(box.lookup({"json", "dumps"}).out, lines({"dumps again", "    Later."}));
  // The words are looked for in the entries' texts, and without regard to case: "parse" finds the
  // "Parse s." of loads.
  EXPECT_EQ(box.lookup({"-k", "directory"}).out, lines({"man1.ls"}));
  EXPECT_EQ(box.lookup({"-k", "parse"}).out, lines({"json.loads"}));
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST(Update, UsageAndHelp) {
  Sandbox box;
  RunResult none = box.update({});
  EXPECT_EQ(none.status, 2);
  // Only the start is fixed, so the usage text that may follow can change without breaking the
  // test.
  EXPECT_EQ(none.err.rfind(err("nothing to do"), 0), 0u) << none.err;
  RunResult unknown = box.update({"--frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  RunResult help = box.update({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--prune"), std::string::npos);
  EXPECT_NE(help.out.find("db beside the executable"), std::string::npos);
  EXPECT_EQ(box.update({"--version"}).out.rfind("quibbet-update ", 0), 0u);
}

#ifndef _WIN32

// The store a kill may leave: the index the earlier one or the new one,
// whole; every line of it with its file; every entry file its earlier text
// or its new one.
void expectBeforeOrAfter(const Sandbox& box, const std::string& label,
                         const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after) {
  const std::string index = box.read("db/comptable");
  // Both maps must hold "db/comptable", since at() throws without it. Passing the same map twice
  // makes the check strict: the index must then be exactly that one.
  const bool old = index == before.at("db/comptable"), fresh = index == after.at("db/comptable");
  EXPECT_TRUE(old || fresh) << label << ": " << index;
  // This local name hides the harness's lines() for the rest of the function.
  std::istringstream lines(index);
  for (std::string line; std::getline(lines, line);) {
    // getline splits at the LF and leaves the CR of the stored CR LF, which would otherwise become
    // part of the file name looked up below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string module = line.substr(0, line.find(','));
    // The name is used as the file name unchanged. That holds for the plain names of these stores,
    // but not for one with a dot, which is stored as in OrderedDict%2Epopitem.
    const std::string name = line.substr(line.find(',') + 1);
    EXPECT_TRUE(fs::exists(box.root() / "db" / module / name)) << label << ": " << line;
  }
  for (const auto& [path, text] : after) {
    // A file of the new store may not have been written yet when the kill came, so absence is no
    // failure here; the loop above has already demanded the files that the index lists.
    if (path == "db/comptable" || !fs::exists(box.root() / path)) continue;
    const std::string now = box.read(path);
    const auto earlier = before.find(path);
    // A half-written file equals neither text and fails. An entry that is new, such as
    // db/json/dump, has no earlier text and may hold only its new one. Files found only in the
    // earlier store are not compared.
    EXPECT_TRUE(now == text || (earlier != before.end() && now == earlier->second))
        << label << ": " << path << " holds " << now;
  }
}

// The environment of the killed runs, which points the updater at db, the directory that
// expectBeforeOrAfter reads.
const std::map<std::string, std::optional<std::string>> kInDb = {{"QUIBBET_DATADIR", "db"}};

// Kills an update at each of its system calls in turn: the store reads as
// before or as after, and the next update finishes the work.
TEST(UpdateLinux, KilledAtAnySystemCallLeavesTheStoreBeforeOrAfter) {
  const std::map<std::string, std::string> before = {
      {"db/comptable", "json,dumps\r\njson,loads\r\nman1,ls\r\n"},
      {"db/json/dumps", "dumps obj\r\n    Serialize obj.\r\n\r\n"},
      {"db/json/loads", "loads s\r\n    Parse s.\r\n"},
      {"db/man1/ls", "ls\r\n    list\r\n"},
  };
  // The store once docs/json is in: man1 comes first because json's lines were rewritten behind
  // it, loads has its new text, dump is added and dumps is absent. man1/ls is the same in both
  // maps, so a kill must not alter it.
  const std::map<std::string, std::string> after = {
      {"db/comptable", "man1,ls\r\njson,loads\r\njson,dump\r\n"},
      {"db/json/loads", "loads s\r\n    Parse s, again.\r\n\r\n"},
      {"db/json/dump", "dump obj fp\r\n    Write obj.\r\n"},
      {"db/man1/ls", "ls\r\n    list\r\n"},
  };
  // Lays down the earlier store and the new input. Each killed run has to start from exactly this
  // state, or the comparison with before means nothing.
  auto seed = [&](const Sandbox& box) {
    for (const auto& [path, text] : before) box.write(path, text);
    box.write("docs/json", "loads s\n    Parse s, again.\n\ndump obj fp\n    Write obj.\n");
  };
  // The whole run gives the store after.
  {
    Sandbox box;
    seed(box);
    ASSERT_EQ(box.update({"-q", "docs/json"}).status, 0);
    // Given as both states, after is the only one accepted. This shows that the expected map is
    // right before the killed runs are judged by it.
    expectBeforeOrAfter(box, "whole run", after, after);
    // dumps is not in after, so the helper does not look for its file; its deletion has to be
    // checked directly.
    EXPECT_FALSE(fs::exists(box.root() / "db/json/dumps"));
  }
  RunOptions options;
  options.env = kInDb;
  const int killed = forEachKill(seed, updatePath(), {"-q", "docs/json"}, options,
                                 [&](const Sandbox& box, const std::string& label) {
                                   // Must come before the update below, which finishes the
                                   // interrupted work and would hide what the kill left behind.
                                   expectBeforeOrAfter(box, label, before, after);
                                   // Inside the lambda a failed ASSERT leaves only the lambda, not
                                   // the whole test.
                                   ASSERT_EQ(box.update({"-q", "docs/json"}).status, 0) << label;
                                   EXPECT_EQ(box.read("db/comptable"), after.at("db/comptable"))
                                       << label;
                                   // A kill may fall after the new index is in place but before
                                   // the old file is deleted, so the second run has to remove a
                                   // file that its index no longer lists.
                                   EXPECT_FALSE(fs::exists(box.root() / "db/json/dumps")) << label;
                                 });
  // A negative result means that strace could not be used. Setting QUIBBET_REQUIRE_CHECKS turns
  // the skip into a failure; either way the test ends here, and the removals below are not run.
  if (killed < 0) {
    if (std::getenv("QUIBBET_REQUIRE_CHECKS")) FAIL() << "strace is needed";
    GTEST_SKIP() << "no strace";
  }
  // A floor on the number of kills: with none, the callback would never run and the test would
  // pass without having checked anything.
  EXPECT_GT(killed, 30);

  // A removal and a prune, killed the same way: the index lists no entry
  // whose file is gone, and the next run finishes the work.
  struct Removal {
    std::vector<std::string> args;
    // The store after a complete run, in the form expectBeforeOrAfter takes.
    std::map<std::string, std::string> after;
    // A file that must no longer exist once the second run is done.
    std::string gone;
  };
  // Pruning expects before as its result too, since it deletes the unlisted db/json/old and leaves
  // the index and the listed entries as they were.
  const Removal removals[] = {
      {{"-q", "--remove", "json"},
       {{"db/comptable", "man1,ls\r\n"}, {"db/man1/ls", "ls\r\n    list\r\n"}},
       "db/json/loads"},
      {{"-q", "--prune"}, before, "db/json/old"},
  };
  for (const Removal& removal : removals) {
    // Adds a file the index does not list. It is in neither map, so the helper ignores it, and its
    // fate is checked through gone or through the directory db/json.
    auto seedStale = [&](const Sandbox& box) {
      seed(box);
      box.write("db/json/old", "old\r\n");
    };
    const int runs = forEachKill(
        seedStale, updatePath(), removal.args, options,
        [&](const Sandbox& box, const std::string& label) {
          expectBeforeOrAfter(box, label, before, removal.after);
          const RunResult again = box.update(removal.args);
          // If the kill came once the index had lost json, a second --remove may find no such
          // module and fail. That is accepted only with exactly this message and with db/json
          // gone; a prune could not meet both conditions, as its json module stays.
          if (again.status != 0) {
            EXPECT_EQ(again.err, std::string(kUpdate) + ": the store holds no module named json\n")
                << label;
            EXPECT_FALSE(fs::exists(box.root() / "db/json")) << label;
          }
          EXPECT_EQ(box.read("db/comptable"), removal.after.at("db/comptable")) << label;
          EXPECT_FALSE(fs::exists(box.root() / removal.gone)) << label;
        });
    EXPECT_GT(runs, 10) << removal.args[1];
  }
}

// Two updates of different modules at once, again and again: the lock
// puts one after the other, and no line is lost.
TEST(UpdateLinux, ConcurrentUpdatesLoseNoLine) {
  Sandbox box;
  for (int round = 0; round < 25; ++round) {
    const std::string n = std::to_string(round);
    // The round number changes the texts of first and third each time, so from the second round on
    // both updates still have something to write to the same store.
    box.write("a/alpha", "first\n    round " + n + "\n\nsecond\n    x\n");
    box.write("b/beta", "third\n    round " + n + "\n");
    RunResult one, two;
    std::thread other([&] { two = box.update({"-q", "b/beta"}); });
    one = box.update({"-q", "a/alpha"});
    // Joined before any ASSERT: two is written by the other thread, and leaving the test with a
    // joinable thread would end the whole program.
    other.join();
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    const std::string index = box.read("db/comptable");
    // Each line is searched for on its own because either update may come last, and that decides
    // which module stands at the end.
    for (const char* line : {"alpha,first\r\n", "alpha,second\r\n", "beta,third\r\n"}) {
      EXPECT_NE(index.find(line), std::string::npos) << "round " << n << ": " << index;
    }
    // With the three lines found, 13 + 14 + 12 = 39 bytes leave no room for a repeated or stray
    // line.
    EXPECT_EQ(index.size(), std::string("alpha,first\r\nalpha,second\r\nbeta,third\r\n").size());
  }
}

// An update waits for the lock another holds, up to its bound, then says
// why it stopped; one that waits long enough goes on.
TEST(UpdateLinux, WaitsForTheLockThenGivesUp) {
  Sandbox box;
  box.write("docs/json", kJson);
  // The shell's redirection below creates the lock file but not its directory.
  box.mkdir("db");
  RunResult holder;
  std::thread hold([&] {
    // The shell opens the lock file as descriptor 9, locks it, and only then creates held, so that
    // file proves the lock is taken. The lock goes when the shell ends after its two seconds and
    // the descriptor is closed.
    holder = box.runProgram(
        "/bin/sh", {"-c", "exec 9>db/.quibbet-update.lock && flock 9 && touch held && sleep 2"},
        std::map<std::string, std::optional<std::string>>{});
  });
  // Waits up to 500 times 10 ms, about five seconds, for that sign; without it the first update
  // could get the lock before the shell and succeed.
  for (int i = 0; i < 500 && !fs::exists(box.root() / "held"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // 0.2 s is well below the two seconds of the hold, so this run has to give up while the lock is
  // still taken.
  RunResult refused = box.update({"--wait", "0.2", hp("docs/json")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, err("another update holds the store's lock (db/.quibbet-update.lock); "
                             "gave up after 0.2 s\n"));
  EXPECT_FALSE(fs::exists(box.root() / "db/comptable"));
  // The bound of 30 s outlasts the holder, so this run gets the lock when the shell ends, and
  // imports what the refused one did not.
  RunResult waited = box.update({"-q", "--wait", "30", hp("docs/json")});
  // holder is filled by the thread and may be read only after the join.
  hold.join();
  EXPECT_EQ(holder.status, 0) << holder.err;
  EXPECT_EQ(waited.status, 0) << waited.err;
  EXPECT_EQ(box.read("db/comptable"), "json,dumps\r\njson,loads\r\n");
}

#endif

}  // namespace
}  // namespace quibbet::e2e
