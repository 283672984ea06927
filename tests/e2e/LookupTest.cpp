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

void expectFound(const RunResult& r, const std::string& out) {
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "");
}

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
  expectFound(box.lookup({"-C", "-w", "9", "-1", "Lists"}), lines({"!!", "++", "find", "nub", "sort"}));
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
      {{"Lists.nope"}, lookupMessage("no module named Lists.nope"), 1},
      {{"Lists", "nope"}, lookupMessage("no entry named nope in module Lists"), 1},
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
  box.write("M", "xMAPx\n\nmapM\n\nMAPS\n\nunmap\n\nMap\n\nmap\n\nother\n");
  box.write("N", "map\n\nmapper\n");
  // M twice: the index holds every entry of M twice, the search shows each once.
  ASSERT_EQ(box.run({"M", "N", "M"}).status, 0);
  expectFound(box.lookup({"--search", "map"}), lines({"M.map", "N.map", "M.mapM", "N.mapper",
                                                      "M.unmap", "M.Map", "M.MAPS", "M.xMAPx"}));
  expectFound(box.lookup({"-s", "map", "-m", "N"}), lines({"N.map", "N.mapper"}));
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

TEST(Lookup, WidthRules) {
  Sandbox box;
  box.write("M", "aaaa\n\nbbbb\n\ncccc\n\ndddd\n");
  ASSERT_EQ(box.run({"M"}).status, 0);
  auto lineCount = [](const std::string& out) { return std::count(out.begin(), out.end(), '\n'); };
  // Standard output is a pipe here: one per line unless -C; then -w,
  // COLUMNS, else 80.
  EXPECT_EQ(lineCount(box.lookup({"M"}, {{"COLUMNS", "80"}}).out), 4);
  EXPECT_EQ(lineCount(box.lookup({"-C", "M"}, {{"COLUMNS", std::nullopt}}).out), 1);
  EXPECT_EQ(lineCount(box.lookup({"-C", "M"}, {{"COLUMNS", "9"}}).out), 2);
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
    EXPECT_EQ(r.err, lookupMessage(hp("db/comptable") +
                                   ": line 2: no comma (" + kLookup + " --check lists them all)"));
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
  box.run({hp("examples/Geometry"), hp("examples/Lists"), hp("examples/Text.Util"), hp("docs/" + module)});
}

// Search aimed as people aim it: a pattern with a dot split into a module
// part and a name part (and still a name of its own), -m narrowing -k as
// it narrows -s, and -n keeping the first results.
TEST(Lookup, QualifiedPatternsModulesAndCounts) {
  Sandbox box;
  importExamplesWith(box, "dotted", "Path.glob p\n    A name with a dot.\n\nglob p\n    Another.\n");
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
      {{"-k", "blank THE", "-m", "text", "--order=listing"}, {"Text.Util.(<+>)", "Text.Util.words"}},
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
  importExamplesWith(box, "json", "dumps obj\n    Serializes.\n\nloads s\n    Parses.\n\nJSONDecodeError e\n    Why.\n");
  const std::pair<std::string, std::string> cases[] = {
      {"json.dumsp", "json.dumps"},
      {"jsn", "json, json.JSONDecodeError"},
      {"Geomtery", "Geometry"},
      {"Lists.sotr", "Lists.sort"},
      {"Lists.srt", "Lists.sort"},
  };
  for (const auto& [typed, meant] : cases) {
    RunResult r = box.lookup({typed});
    EXPECT_EQ(r.status, 1) << typed;
    EXPECT_EQ(r.err, std::string(kLookup) + ": no module named " + typed + kNl + "did you mean: " +
                         meant + "?" + kNl)
        << typed;
  }
}

}  // namespace
}  // namespace quibbet::e2e
