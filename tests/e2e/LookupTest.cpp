// quibbet-lookup end to end, on stores written by the importer.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "e2e/Harness.h"
#include "quibbet/Version.h"

namespace quibbet::e2e {
namespace {

std::string lookupMessage(const std::string& message) {
  return std::string(kLookup) + ": " + message + kNl;
}

// Success includes a silent standard error: a warning printed beside the right answer fails the
// check.
void expectFound(const RunResult& r, const std::string& out) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "");
}

// For runs that must print no result. The default status 1 stands for a lookup that failed; usage
// errors pass 2. The error text is compared whole, so an unexpected suggestion after the message
// fails too.
void expectNothing(const RunResult& r, const std::string& err, int status = 1) {
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, err);
}

// Packed, a name holding a blank is quoted, so that it reads as one.
TEST(Lookup, PackedNamesWithABlankAreQuoted) {
  Sandbox box;
  box.write("docs/Spaced Mod", "f x\n");
  box.write("docs/Plain", "g y\n");
  ASSERT_EQ(box.run({hp("docs/Spaced Mod"), hp("docs/Plain")}).status, 0);
  expectFound(box.lookup({"-C"}), lines({"Plain \"Spaced Mod\""}));
  expectFound(box.lookup({}), lines({"Plain", "Spaced Mod"}));
}

TEST(Lookup, ModulesNamesAndTexts) {
  Sandbox box;
  importExamples(box);
  // A pipe gets one name per line, sorted; -C packs them as a terminal gets them.
  expectFound(box.lookup({}), lines({"Geometry", "Lists", "Text.Util"}));
  expectFound(box.lookup({"-C"}), lines({"Geometry Lists Text.Util"}));
  expectFound(box.lookup({"Lists"}), lines({"!!", "++", "find", "nub", "sort"}));
  expectFound(box.lookup({"-C", "-w", "9", "-1", "Lists"}),
              lines({"!!", "++", "find", "nub", "sort"}));
  expectFound(box.lookup({"-1", "-C", "-w", "9", "Lists"}), lines({"!! ++", "find nub", "sort"}));

  const std::string sort = lines({"sort list",
                                  "    Returns the list in ascending order. Equal elements keep "
                                  "their order.",
                                  ""});
  expectFound(box.lookup({"Lists", "sort"}), sort);
  expectFound(box.lookup({"Lists.sort"}), sort);
  expectFound(box.lookup({"Text.Util.(<+>)"}),
              lines({"(<+>) a b", "    Joins two texts with one blank between them.", ""}));
}

TEST(Lookup, NotFoundAndUsageErrors) {
  Sandbox box;
  importExamples(box);
  const std::string tryHelp = std::string("Try '") + kLookup + " --help'." + kNl;
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {{"Nope"}, lookupMessage("no module named Nope"), 1},
      {{"Lists.nope"}, lookupMessage("Lists has no entry nope"), 1},
      {{"Lists", "nope"}, lookupMessage("Lists has no entry nope"), 1},
      {{"Nope", "f"}, lookupMessage("no module named Nope"), 1},
      {{"-s", "zzz"}, lookupMessage("nothing matches zzz"), 1},
      {{"-k", "zzz"}, lookupMessage("nothing matches zzz"), 1},
      {{"-x"}, lookupMessage("unknown option -x") + tryHelp, 2},
      {{"--search"}, lookupMessage("option --search needs a value") + tryHelp, 2},
      {{"-w", "12a"}, lookupMessage("the width must be a whole number: 12a") + tryHelp, 2},
      {{"--width=1.5"}, lookupMessage("the width must be a whole number: 1.5") + tryHelp, 2},
      {{"-m", "L"}, lookupMessage("--module needs --search or --apropos") + tryHelp, 2},
      {{"a", "b", "c"}, lookupMessage("unexpected argument c") + tryHelp, 2},
  };
  for (const Case& c : cases) expectNothing(box.lookup(c.args), c.err, c.status);
  RunResult help = box.lookup({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--search PATTERN"), std::string::npos);
  expectFound(box.lookup({"--version"}), lines({"quibbet-lookup " QUIBBET_VERSION}));
}

TEST(Lookup, SearchRanksExactPrefixSubstringThenIgnoringCase) {
  Sandbox box;
  // One name for each rank of the pattern "map": map is exact, mapM a prefix, unmap a substring,
  // and Map, MAPS and xMAPx are the same three with case ignored. The file lists them out of rank,
  // so the order of the results cannot come from the index.
  box.write("M", "xMAPx\n\nmapM\n\nMAPS\n\nunmap\n\nMap\n\nmap\n\nother\n");
  box.write("N", "map\n\nmapper\n");
  // M twice: the index holds every entry of M twice, the search shows each once.
  ASSERT_EQ(box.run({"M", "N", "M"}).status, 0);
  expectFound(box.lookup({"--search", "map"}), lines({"M.map", "N.map", "M.mapM", "N.mapper",
                                                      "M.unmap", "M.Map", "M.MAPS", "M.xMAPx"}));
  expectFound(box.lookup({"-s", "map", "-m", "N"}), lines({"N.map", "N.mapper"}));
  // No name is exactly MAP, so the case-sensitive prefix MAPS leads and xMAPx follows. Only then
  // come the matches that ignore case, and there the exact Map and map precede mapM and unmap.
  expectFound(box.lookup({"-s", "MAP", "--module=M"}),
              lines({"M.MAPS", "M.xMAPx", "M.Map", "M.map", "M.mapM", "M.unmap"}));
}

TEST(Lookup, AproposIgnoresLetterCase) {
  Sandbox box;
  importExamples(box);
  expectFound(box.lookup({"-k", "ASCENDING"}), lines({"Lists.sort"}));
  expectFound(box.lookup({"--apropos", "texts"}), lines({"Text.Util.(<+>)"}));
  // In listing order: by module, then name, whatever the index order.
  expectFound(box.lookup({"-k", "two", "--order=listing"}),
              lines({"Geometry.distance", "Lists.(++)", "Text.Util.(<+>)"}));
}

// -k's results best first, in every form: the entry named by the word,
// then the one whose summary holds it, then the one whose text does;
// --order=listing gives the listing's order. Further arguments are more
// words, a word may stand in the name, and a quoted phrase stands side
// by side.
TEST(Lookup, AproposRanksBestFirstInEveryForm) {
  Sandbox box;
  box.write("docs/A", "other x\n    Long text.\n    It mentions sleep once, in passing.\n");
  box.write("docs/B", "sleep s\n    Waits.\n");
  box.write("docs/C", "nap s\n    Sleep a while.\n");
  ASSERT_EQ(box.run({hp("docs/A"), hp("docs/B"), hp("docs/C")}).status, 0);
  const std::vector<std::string> best{"B.sleep", "C.nap", "A.other"};
  expectFound(box.lookup({"-k", "sleep"}), lines(best));
  expectFound(box.lookup({"-k", "sleep", "--order=listing"}),
              lines({"A.other", "B.sleep", "C.nap"}));
  // TSV's third field and JSON's "shown", in the order they come.
  auto fields = [](const std::string& out, const std::string& before, const std::string& after) {
    std::vector<std::string> shown;
    for (std::size_t at = 0; (at = out.find(before, at)) != std::string::npos;) {
      at += before.size();
      shown.push_back(out.substr(at, out.find(after, at) - at));
    }
    return shown;
  };
  const std::string tsv = box.lookup({"-k", "sleep", "--format=tsv"}).out;
  std::vector<std::string> tsvOrder;
  for (std::size_t at = 0; at < tsv.size(); at = tsv.find('\n', at) + 1) {
    const std::size_t third = tsv.find('\t', tsv.find('\t', at) + 1) + 1;
    tsvOrder.push_back(tsv.substr(third, tsv.find('\t', third) - third));
  }
  EXPECT_EQ(tsvOrder, best);
  EXPECT_EQ(fields(box.lookup({"-k", "sleep", "--format=json"}).out, "\"shown\":\"", "\""), best);
#ifndef _WIN32
  const std::string shown =
      inTerminal(box, {"-k", "sleep"}, {{"LC_ALL", "C.UTF-8"}, {"NO_COLOR", "1"}}, 40);
  EXPECT_LT(shown.find("B.sleep"), shown.find("C.nap")) << shown;
  EXPECT_LT(shown.find("C.nap"), shown.find("A.other")) << shown;
#endif
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> out;
  } forms[] = {
      {{"-k", "sleep", "while"}, {"C.nap"}},   {{"-k", "sleep while"}, {"C.nap"}},
      {{"-k", "sleep", "waits"}, {"B.sleep"}},  // "sleep" in the name alone
      {{"-k", "\"sleep a\""}, {"C.nap"}},      {{"-k", "\"mentions", "sleep\""}, {"A.other"}},
  };
  for (const auto& f : forms) expectFound(box.lookup(f.args), lines(f.out));
  expectNothing(box.lookup({"-k", "\"a sleep\""}), lookupMessage("nothing matches \"a sleep\""));
}

// A name alone, as a manual page is named: the one entry of that name,
// or the entries that have it, best first; a module keeps its listing. A
// slip in the module part of a qualified name is suggested.
TEST(Lookup, ANameAloneFindsItsEntries) {
  Sandbox box;
  box.write("docs/time", "sleep s\n    Sleep: waits; sleep again.\n");
  box.write("docs/man3", "sleep s\n    Waits.\n");
  box.write("docs/copy", "deepcopy x\n    Deep copy.\n");
  box.write("docs/sort", "by f\n    Sorts by f.\n");
  box.write("docs/Lists", "sort xs\n    Sorts.\n");
  ASSERT_EQ(box.run({hp("docs/time"), hp("docs/man3"), hp("docs/copy"), hp("docs/sort"),
                     hp("docs/Lists")})
                .status,
            0);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"deepcopy"}, 0, lines({"deepcopy x", "    Deep copy."}), ""},
      {{"DEEPCOPY"}, 0, lines({"deepcopy x", "    Deep copy."}), ""},
      {{"sleep"}, 0, lines({"time.sleep", "man3.sleep"}), ""},
      {{"sleep", "--format=tsv"},
       0,
       lines({"time\tsleep\ttime.sleep\tSleep: waits; sleep again.",
              "man3\tsleep\tman3.sleep\tWaits."}),
       ""},
      {{"sort"}, 0, lines({"by"}), ""},
      {{"tiem.sleep"},
       1,
       "",
       lookupMessage("no module named tiem.sleep" + std::string(kNl) +
                     "did you mean: time.sleep?")},
  };
  for (const auto& c : cases) {
    RunResult r = box.lookup(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

#ifndef _WIN32
// On a terminal a module's names come below the summary of its own
// documentation, the entry __doc__ a converter writes; a pipe gets the
// names alone.
TEST(Lookup, AModulesOwnSummaryStandsAboveItsNames) {
  Sandbox box;
  box.write("docs/re", "__doc__\n    Support for regular expressions.\n\nsearch p\n    Scans.\n");
  ASSERT_EQ(box.run({hp("docs/re")}).status, 0);
  EXPECT_EQ(inTerminal(box, {"re"}, {{"LC_ALL", "C.UTF-8"}}, 40),
            "Support for regular expressions.\n\n__doc__ search\n");
  EXPECT_EQ(box.lookup({"re"}).out, lines({"__doc__", "search"}));
}

// A terminal that tells no size (script, some editors) is a terminal all
// the same: summaries, cut to COLUMNS, else to 80, and no pager.
TEST(Lookup, ATerminalOfNoSizeTakesColumns) {
  Sandbox box;
  box.write("docs/json",
            "dumps obj\n    Serialize obj to a JSON formatted str, as the module's dump does.\n");
  ASSERT_EQ(box.run({hp("docs/json")}).status, 0);
  const std::map<std::string, std::string> utf8{{"LC_ALL", "C.UTF-8"}, {"PAGER", "false"}};
  std::map<std::string, std::string> narrow = utf8;
  narrow["COLUMNS"] = "30";
  EXPECT_EQ(inTerminal(box, {"-s", "dumps"}, narrow, 0), "json.dumps  Serialize obj to a\n");
  EXPECT_EQ(inTerminal(box, {"-s", "dumps"}, utf8, 0),
            "json.dumps  Serialize obj to a JSON formatted str, as the module's dump does.\n");
}
#endif

TEST(Lookup, WidthRules) {
  Sandbox box;
  // Four names of four letters, one blank between: 19 columns hold all of them, 14 hold three, 9
  // hold two and 4 hold one. The line counts below follow from that.
  box.write("M", "aaaa\n\nbbbb\n\ncccc\n\ndddd\n");
  ASSERT_EQ(box.run({"M"}).status, 0);
  auto lineCount = [](const std::string& out) { return std::count(out.begin(), out.end(), '\n'); };
  // Standard output is a pipe here: one per line unless -C; then -w,
  // COLUMNS, else 80.
  EXPECT_EQ(lineCount(box.lookup({"M"}, {{"COLUMNS", "80"}}).out), 4);
  EXPECT_EQ(lineCount(box.lookup({"-C", "M"}, {{"COLUMNS", std::nullopt}}).out), 1);
  EXPECT_EQ(lineCount(box.lookup({"-C", "M"}, {{"COLUMNS", "9"}}).out), 2);
  // A value that is not a number is passed over and the default of 80 applies, whereas a bad -w is
  // an error. A negative -w is accepted and gives one name per line.
  EXPECT_EQ(lineCount(box.lookup({"-C", "M"}, {{"COLUMNS", "wide"}}).out), 1);
  EXPECT_EQ(lineCount(box.lookup({"-C", "-w", "4", "M"}, {{"COLUMNS", "80"}}).out), 4);
  EXPECT_EQ(lineCount(box.lookup({"-C", "M", "--width", "14"}).out), 2);
  EXPECT_EQ(lineCount(box.lookup({"-C", "M", "-w", "-3"}).out), 4);
}

TEST(Lookup, DamagedStores) {
  {
    Sandbox box;
    const std::string noIndex = lookupMessage("the store at db has no index; run quibbet first");
    expectNothing(box.lookup({}), noIndex);
    expectNothing(box.lookup({"-s", "x"}), noIndex);
    expectNothing(box.lookup({"M.f"}), noIndex);
  }
  {
    Sandbox box;
    importExamples(box);
    std::filesystem::remove(box.root() / "db" / "Lists" / "sort");
    expectNothing(box.lookup({"Lists.sort"}),
                  lookupMessage("the index lists Lists.sort but its file is missing"));
    RunResult r = box.lookup({"-k", "list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, lookupMessage("the index lists Lists.sort but its file is missing"));
    EXPECT_EQ(r.out.find("Lists.sort"), std::string::npos);
  }
  {
    Sandbox box;
    importExamples(box);
    box.write("db/comptable", "Lists,sort\r\nno comma here\r\n");
    // The damaged line is named and passed over.
    RunResult r = box.lookup({"-s", "sort"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, lines({"Lists.sort"}));
    EXPECT_EQ(r.err, lookupMessage(hp("db/comptable") + ": line 2: no comma (" + kLookup +
                                   " --check lists them all)"));
    std::filesystem::remove_all(box.root() / "db" / "Geometry");
    box.write("db/Geometry", "a file");  // a module directory that is a file
    expectNothing(box.lookup({"Geometry", "area"}), lookupMessage("no module named Geometry"));
  }
}

}  // namespace
}  // namespace quibbet::e2e

namespace quibbet::e2e {
namespace {

// The examples and one more module, docs/<module>, in one run.
void importExamplesWith(const Sandbox& box, const std::string& module, const std::string& text) {
  importExamples(box);
  box.write("docs/" + module, text);
  box.run({hp("examples/Geometry"), hp("examples/Lists"), hp("examples/Text.Util"),
           hp("docs/" + module)});
}

// Search aimed as people aim it: a pattern with a dot split into a module
// part and a name part (and still a name of its own), -m narrowing -k as
// it narrows -s, and -n keeping the first results.
TEST(Lookup, QualifiedPatternsModulesAndCounts) {
  Sandbox box;
  importExamplesWith(box, "dotted",
                     "Path.glob p\n    A name with a dot.\n\nglob p\n    Another.\n");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> out;
  } cases[] = {
      {{"-s", "Text.Util.words"}, {"Text.Util.words", "Text.Util.unwords"}},
      {{"-s", "util.w"}, {"Text.Util.words", "Text.Util.unwords"}},
      {{"-s", "text.wrds"}, {"Text.Util.unwords", "Text.Util.words"}},
      {{"-s", "Lists.s"}, {"Lists.sort"}},
      {{"-s", "Path.glob"}, {"dotted.Path.glob"}},
      {{"-s", "dotted.glob"}, {"dotted.glob", "dotted.Path.glob"}},
      {{"-s", "words", "-m", "TEXT"}, {"Text.Util.words", "Text.Util.unwords"}},
      {{"-k", "blank", "-m", "text", "--order=listing"},
       {"Text.Util.(<+>)", "Text.Util.unwords", "Text.Util.words"}},
      {{"-k", "the", "-n", "2", "--order=listing"}, {"dotted.glob", "Geometry.(<->)"}},
      // Every word, "the" also inside "them".
      {{"-k", "blank THE", "-m", "text", "--order=listing"},
       {"Text.Util.(<+>)", "Text.Util.words"}},
      {{"-s", "s", "-n", "1"}, {"Lists.sort"}},
  };
  for (const auto& c : cases) {
    RunResult r = box.lookup(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
    EXPECT_EQ(r.out, lines(c.out)) << c.args[1];
  }
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"-k", "blank", "-m", "lists"}, "nothing matches blank"},
      {{"-k", "blank zzz"}, "nothing matches blank zzz"},
      {{"-s", "x", "-n", "0"}, "the count must be a positive whole number: 0"},
      {{"-n", "2", "Lists"}, "--max-count needs --search or --apropos"},
  };
  for (const auto& c : refused) {
    RunResult r = box.lookup(c.args);
    EXPECT_NE(r.status, 0) << c.args[1];
    EXPECT_EQ(r.err.rfind(std::string(kLookup) + ": " + c.err + kNl, 0), 0u) << r.err;
  }
}

// Suggestions: modules as well as entries, a module first at equal rank,
// and a slip of one edit (two letters swapped counting as one) for a
// short name, two for a longer one.
TEST(Lookup, SuggestionsTakeModulesAndSlips) {
  Sandbox box;
  importExamplesWith(
      box, "json",
      "dumps obj\n    Serializes.\n\nloads s\n    Parses.\n\nJSONDecodeError e\n    Why.\n");
  // A qualified name of a module the store holds misses an entry of it.
  const struct {
    std::string typed, missing, meant;
  } cases[] = {
      {"json.dumsp", "json has no entry dumsp", "json.dumps"},
      {"jsn", "no module named jsn", "json, json.JSONDecodeError"},
      {"Geomtery", "no module named Geomtery", "Geometry"},
      {"Lists.sotr", "Lists has no entry sotr", "Lists.sort"},
      {"Lists.srt", "Lists has no entry srt", "Lists.sort"},
  };
  for (const auto& c : cases) {
    RunResult r = box.lookup({c.typed});
    EXPECT_EQ(r.status, 1) << c.typed;
    EXPECT_EQ(r.err, std::string(kLookup) + ": " + c.missing + kNl + "did you mean: " + c.meant +
                         "?" + kNl)
        << c.typed;
  }
}

}  // namespace
}  // namespace quibbet::e2e
