// The updater end to end, on both builds: each case a store built by a few
// runs, then its index, its files and what the runs printed.
#include <filesystem>

#include "e2e/Harness.h"

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kJson = "dumps obj\n    Serialize obj.\n\nloads s\n    Parse s.\n";
const std::string kJsonWithoutDumps = "loads s\n    Parse s, again.\n";
const std::string kMan = "ls [OPTION]\n    list directory contents\n";

struct Step {
  std::vector<std::string> args;  // host paths through hp()
  int status;
  std::vector<std::string> out;   // lines of standard output
  std::string err;                // the start of standard error, "" for none
};

struct Case {
  const char* label;
  std::vector<std::pair<std::string, std::string>> files;  // written first
  std::vector<Step> steps;
  std::string index;                 // comptable afterwards, LF for CR LF; "-" for none
  std::vector<std::string> present;  // files of the store afterwards
  std::vector<std::string> absent;
};

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

std::string err(const std::string& text) { return std::string(kUpdate) + ": " + text; }

TEST(Update, Table) {
  const std::string json = hp("docs/json"), man = hp("docs/man1");
  const Case cases[] = {
      {"update, then update of another module",
       {{"docs/json", kJson}, {"docs/man1", kMan}},
       {{{json}, 0, {"json: 2 written, 2 new, 0 removed"}, ""},
        {{man}, 0, {"man1: 1 written, 1 new, 0 removed"}, ""}},
       "json,dumps\njson,loads\nman1,ls\n",
       {"db/json/dumps", "db/json/loads", "db/man1/ls"},
       {}},
      {"re-import without an entry",
       {{"docs/json", kJson}, {"docs/man1", kMan}, {"new/json", kJsonWithoutDumps}},
       {{{json, man}, 0, {"json: 2 written, 2 new, 0 removed", "man1: 1 written, 1 new, 0 removed"}, ""},
        {{hp("new/json")}, 0, {"json: 1 written, 0 new, 1 removed"}, ""}},
       "man1,ls\njson,loads\n",
       {"db/json/loads", "db/man1/ls"},
       {"db/json/dumps"}},
      {"remove, refused and done",
       {{"docs/json", kJson}, {"docs/man1", kMan}},
       {{{json, man}, 0, {"json: 2 written, 2 new, 0 removed", "man1: 1 written, 1 new, 0 removed"}, ""},
        {{"--remove", "man1", "nope"}, 1, {}, err("the store holds no module named nope")},
        {{"--remove", "man1"}, 0, {"man1: 0 written, 0 new, 1 removed"}, ""}},
       "json,dumps\njson,loads\n",
       {"db/json/dumps"},
       {"db/man1/ls", "db/man1"}},
      {"prune deletes the unlisted files alone",
       {{"docs/json", kJson}, {"db/json/old", "old\r\n"}, {"db/gone/x", "x\r\n"}, {"db/notes", "n"}},
       {{{json}, 0, {"json: 2 written, 2 new, 1 removed"}, ""},
        {{"--prune"}, 0, {"gone: 0 written, 0 new, 1 removed"}, ""}},
       "json,dumps\njson,loads\n",
       {"db/json/dumps", "db/notes"},
       {"db/json/old", "db/gone/x"}},
      {"a directory: its files in name order, hidden ones skipped",
       {{"py/os.path", "join a\n    Join.\n"},
        {"py/json", kJson},
        {"py/sub/collections", "OrderedDict.popitem (last=True)\n    Pop.\n"},
        {"py/.hidden", "secret\n    no\n"},
        {"py/.git/config", "x\n    y\n"}},
       {{{hp("py")}, 0,
         {"json: 2 written, 2 new, 0 removed", "os.path: 1 written, 1 new, 0 removed",
          "collections: 1 written, 1 new, 0 removed"}, ""}},
       "json,dumps\njson,loads\nos.path,join\ncollections,OrderedDict.popitem\n",
       {"db/collections/OrderedDict%2Epopitem"},
       {"db/%2Ehidden", "db/config"}},
      {"two files of one module are refused, nothing written",
       {{"docs/a/json", kJson}, {"docs/b/json", kJsonWithoutDumps}},
       {{{hp("docs")}, 1, {},
         err(hp("docs/a/json") + " and " + hp("docs/b/json") + " would both be the module json")}},
       "-",
       {},
       {"db"}},
      {"a dry run changes nothing",
       {{"docs/json", kJson}, {"new/json", kJsonWithoutDumps}},
       {{{json}, 0, {"json: 2 written, 2 new, 0 removed"}, ""},
        {{"-n", hp("new/json")}, 0, {"would change json: 1 written, 0 new, 1 removed"}, ""},
        {{"--dry-run", "--remove", "json"}, 0, {"would change json: 0 written, 0 new, 2 removed"}, ""}},
       "json,dumps\njson,loads\n",
       {"db/json/dumps", "db/json/loads"},
       {}},
      {"a damaged earlier index: its lines dropped, with a warning each",
       {{"docs/json", kJson}, {"db/comptable", "old,x\r\nno comma\r\n,empty\r\n"}, {"db/old/x", "x\r\n"}},
       {{{"-q", json}, 0, {}, err("warning: dropped line 2 of the index (no comma)")}},
       "old,x\njson,dumps\njson,loads\n",
       {"db/old/x"},
       {}},
      {"a name given twice: a warning, the later text kept, one index line",
       {{"docs/json", kJson + "\ndumps again\n    Later.\n"}},
       {{{json}, 0, {"json: 2 written, 2 new, 0 removed"},
         err("warning: json: dumps is given twice, at lines 1 and 7 of " + json +
             "; the later text is kept")}},
       "json,dumps\njson,loads\n",
       {},
       {}},
  };
  for (const Case& c : cases) {
    Sandbox box;
    for (const auto& [path, text] : c.files) box.write(path, text);
    for (const Step& step : c.steps) {
      RunResult r = box.update(step.args);
      EXPECT_EQ(r.status, step.status) << c.label << ": " << r.err;
      EXPECT_EQ(r.out, lines(step.out)) << c.label;
      if (step.err.empty()) {
        EXPECT_EQ(r.err, "") << c.label;
      } else {
        EXPECT_EQ(r.err.rfind(step.err, 0), 0u) << c.label << ": " << r.err;
      }
    }
    if (std::string(c.index) == "-") {
      EXPECT_FALSE(fs::exists(box.root() / "db" / "comptable")) << c.label;
    } else {
      EXPECT_EQ(box.read("db/comptable"), crlf(c.index)) << c.label;
    }
    for (const std::string& f : c.present) EXPECT_TRUE(fs::exists(box.root() / f)) << c.label << " " << f;
    for (const std::string& f : c.absent) EXPECT_FALSE(fs::exists(box.root() / f)) << c.label << " " << f;
  }
}

// The text of an updated entry, the later of a name given twice, as the
// reader prints it; and the reader finds every module after two updates.
TEST(Update, TheReaderSeesBothUpdates) {
  Sandbox box;
  box.write("docs/json", kJson + "\ndumps again\n    Later.\n");
  box.write("docs/man1", kMan);
  ASSERT_EQ(box.update({"-q", hp("docs/json")}).status, 0);
  ASSERT_EQ(box.update({"-q", hp("docs/man1")}).status, 0);
  EXPECT_EQ(box.lookup({"json", "dumps"}).out, lines({"dumps again", "    Later."}));
  EXPECT_EQ(box.lookup({"-k", "directory"}).out, lines({"man1.ls"}));
  EXPECT_EQ(box.lookup({"-k", "parse"}).out, lines({"json.loads"}));
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST(Update, UsageAndHelp) {
  Sandbox box;
  RunResult none = box.update({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.rfind(err("nothing to do"), 0), 0u) << none.err;
  RunResult unknown = box.update({"--frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  RunResult help = box.update({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--prune"), std::string::npos);
  EXPECT_NE(help.out.find("db beside the executable"), std::string::npos);
  EXPECT_EQ(box.update({"--version"}).out.rfind("quibbet-update ", 0), 0u);
}

}  // namespace
}  // namespace quibbet::e2e
