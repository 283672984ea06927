/*
 * Checks where the database is placed, how an entry's name is shown and turned into a path, and
 * how entries and their index are written and read back. The tests that reach the platform declare
 * a FakePlatform first; it is never passed on, yet the calls under test work on its files,
 * directories and environment while it is in scope, and it records them in order. Writers run as
 * putEntry for each entry and then putIndex, and the queries read what those left. The
 * expectations compare whole file maps and call lists, so a stray file or an extra call fails a
 * test as surely as a wrong value.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/Platform.h"
#include "store/QuibbetDatabase.h"
#include "store/ShownName.h"
#include "store/StoreLocation.h"
#include "support/Expect.h"
#include "support/FakePlatform.h"

namespace quibbet::QuibbetDatabase {
namespace {

using quibbet::testing::errnoText;
using quibbet::testing::FakePlatform;
using quibbet::testing::throwsIOError;
using quibbet::testing::throwsProgramError;
using store::StoreLocation::StoreRule;
using store::StoreLocation::storeRule;
using store::StoreLocation::storeRuleText;
using store::StoreLocation::usableDatabasePrefix;

// The variable's value is the store exactly as given: a trailing backslash, a relative path and
// even an empty text come back unchanged. Without it the store is "db" in the executable's
// directory, so C:\import.exe gives C:\db with a single backslash after the drive.
TEST(StoreLocation, Table) {
  struct Case {
    // Unset and empty are different cases: nullopt leads to the executable, while "" is a value
    // and gives the store "".
    std::optional<std::string> datadir;
    std::string executable;
    std::string store;
  };
  const Case cases[] = {
      {"D:\\refs", "C:\\x\\q.exe", "D:\\refs"},
      {"D:\\refs\\", "C:\\x\\q.exe", "D:\\refs\\"},
      {"refs", "C:\\x\\q.exe", "refs"},
      {"", "C:\\x\\q.exe", ""},
      {std::nullopt, "C:\\Tools\\bin\\import.exe", "C:\\Tools\\bin\\db"},
      {std::nullopt, "C:\\import.exe", "C:\\db"},
      {std::nullopt, "\\\\srv\\share\\import.exe", "\\\\srv\\share\\db"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    if (c.datadir) fake.environment["QUIBBET_DATADIR"] = *c.datadir;
    fake.executable = c.executable;
    EXPECT_EQ(quibbetDatabasePrefix(), c.store) << c.store;
    // The executable is consulted only when the variable is absent.
    EXPECT_EQ(fake.callsOf("executablePath").size(), c.datadir ? 0u : 1u) << c.store;
  }
}

// The programs' store: the variable first; for programs of an installed
// package (its mark in <prefix>/share/quibbet) the user's own store; else
// beside the executable, as the library has it.
TEST(StoreLocation, TheProgramsStoreByRule) {
  // No case sets the executable, so the fake's own default counts. The expected C:\Tools\bin\db
  // places it in C:\Tools\bin, which makes C:\Tools the prefix under which the mark must lie.
  const std::string mark = "C:\\Tools\\share\\quibbet\\user-store";
  // The expected stores are built on the platform's own form of the home path, since the code
  // under test joins its parts to that form and not to "/home/u" as typed.
  const std::string home = platform::coreFormOfPath("/home/u");
  struct Case {
    bool marked;
    std::map<std::string, std::string> env;
    std::string store;  // "" for a refusal
  } cases[] = {
      {false, {}, "C:\\Tools\\bin\\db"},
      {false, {{"HOME", "/home/u"}}, "C:\\Tools\\bin\\db"},
      {true, {{"QUIBBET_DATADIR", "refs"}, {"HOME", "/home/u"}}, "refs"},
      {true, {{"HOME", "/home/u"}}, home + "\\.local\\share\\quibbet\\db"},
      {true,
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}},
       platform::coreFormOfPath("/data") + "\\quibbet\\db"},
      // A relative or empty XDG_DATA_HOME is passed over.
      {true,
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}},
       home + "\\.local\\share\\quibbet\\db"},
      {true, {{"HOME", "/home/u"}, {"XDG_DATA_HOME", ""}}, home + "\\.local\\share\\quibbet\\db"},
      {true, {}, ""},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.environment = c.env;
    // The mark counts by being there; an empty file is enough.
    if (c.marked) fake.files[mark] = "";
    // The rule follows the mark alone. In the marked case with QUIBBET_DATADIR it is still
    // UserStore, although the prefix that comes out is the variable's "refs".
    EXPECT_EQ(storeRule(), c.marked ? StoreRule::UserStore : StoreRule::BesideExecutable);
    // Only the marked case with an empty environment is refused: there is no variable to go first
    // and no home to build the user's store on. It does not fall back to the store beside the
    // executable.
    if (c.store.empty()) {
      EXPECT_TRUE(throwsIOError([] { usableDatabasePrefix(); },
                                "HOME: getEnv: does not exist (no home directory for the user's "
                                "store; set QUIBBET_DATADIR)"));
    } else {
      EXPECT_EQ(usableDatabasePrefix(), c.store) << c.store;
    }
  }
  EXPECT_EQ(storeRuleText(StoreRule::BesideExecutable), "db beside the executable");
}

// A failure to find the executable must reach the caller with its text intact, rather than turn
// into some default store.
TEST(StoreLocation, ExecutablePathFailureIsNotAbsorbed) {
  FakePlatform fake;
  fake.executableFailure = userError("GetModuleFileName: failed (error code: 7a)");
  EXPECT_TRUE(throwsIOError([] { quibbetDatabasePrefix(); },
                            "user error (GetModuleFileName: failed (error code: 7a))"));
}

// The library's form leaves a name bare when it holds nothing but letters and digits, judged byte
// by byte as Latin-1, so the byte E9 passes as a letter. One other character, be it a prime, an
// underscore or a hyphen, brackets the whole name. An empty name stays bare and leaves the dot at
// the end.
TEST(Show, Table) {
  const std::pair<EntrySpec, std::string> cases[] = {
      {{"Text.Util", "splitOn"}, "Text.Util.splitOn"},
      {{"Text.Util", "<+>"}, "Text.Util.(<+>)"},
      {{"Text.Util", "x'"}, "Text.Util.(x')"},
      {{"Geometry", "area_of"}, "Geometry.(area_of)"},
      {{"Geometry", "area2"}, "Geometry.area2"},
      {{"Geometry", ""}, "Geometry."},
      {{"G", "caf\xE9"}, "G.caf\xE9"},
      {{"G", "a-b"}, "G.(a-b)"},
  };
  for (const auto& [spec, text] : cases) EXPECT_EQ(show(spec), text) << text;
  EXPECT_EQ(show(std::vector<EntrySpec>{}), "[]");
  EXPECT_EQ(show(std::vector<EntrySpec>{{"A", "f"}, {"B.C", "+"}}), "[A.f,B.C.(+)]");
}

// The reader's form brackets operators alone, and the library's show()
// keeps its own: the two side by side.
TEST(Show, TheReaderBracketsOperatorsOnly) {
  // The reader's column brackets a name that has characters but no letter or digit among them: "_"
  // is bracketed, "lru_cache" is not. The library's column differs for UTF-8 names because it sees
  // single bytes: in C3 A9 the second byte is a sign in Latin-1, so that name gets brackets there.
  const struct {
    EntrySpec spec;
    std::string library, reader;
  } cases[] = {
      {{"functools", "lru_cache"}, "functools.(lru_cache)", "functools.lru_cache"},
      {{"pathlib", "Path.glob"}, "pathlib.(Path.glob)", "pathlib.Path.glob"},
      {{"man1", "clang-tidy"}, "man1.(clang-tidy)", "man1.clang-tidy"},
      {{"Text.Util", "x'"}, "Text.Util.(x')", "Text.Util.x'"},
      {{"Text.Util", "<+>"}, "Text.Util.(<+>)", "Text.Util.(<+>)"},
      {{"Prelude", "++"}, "Prelude.(++)", "Prelude.(++)"},
      {{"P", "_"}, "P.(_)", "P.(_)"},
      {{"G", "caf\xC3\xA9"}, "G.(caf\xC3\xA9)", "G.caf\xC3\xA9"},       // UTF-8 letters
      {{"G", "\xE6\x97\xA5"}, "G.(\xE6\x97\xA5)", "G.\xE6\x97\xA5"},    // a CJK letter
      {{"G", "\xE2\x88\x98"}, "G.(\xE2\x88\x98)", "G.(\xE2\x88\x98)"},  // the operator U+2218
      {{"G", "\xC3\x97"}, "G.(\xC3\x97)", "G.(\xC3\x97)"},              // the sign U+00D7
      {{"G", "\xE9"}, "G.\xE9", "G.\xE9"},                              // Latin-1 e acute
      {{"G", ""}, "G.", "G."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(c.spec), c.library) << c.reader;
    EXPECT_EQ(store::shown(c.spec), c.reader) << c.reader;
  }
  // Module and name are converted each by itself. Here the module is Latin-1 and the name already
  // UTF-8; judged as one text they would not be valid UTF-8, and the name's two bytes would be
  // converted a second time.
  EXPECT_EQ(store::shownAsCharacters({"M\xE9", "caf\xC3\xA9"}), "M\xC3\xA9.caf\xC3\xA9");
  EXPECT_EQ(store::shownAsCharacters({"M", "<\xD7>"}), "M.(<\xC3\x97>)");  // Latin-1
}

// Text.Util.splitOn comes twice, with T1 and then T4, so that the tests using this list also show
// what a duplicate does: the later document replaces the earlier file, while the index keeps both
// lines.
std::vector<Entry> workedExample() {
  return {{{"Text.Util", "splitOn"}, "T1\n"},
          {{"Text.Util", "<+>"}, "T2\n"},
          {{"Geometry", "area"}, "T3\n"},
          {{"Text.Util", "splitOn"}, "T4\n"}};
}

TEST(StoreWriter, WorkedExample) {
  // A trailing backslash on the store must not change the paths that are written.
  for (std::string dir : {"C:\\Tools\\bin\\db", "C:\\Tools\\bin\\db\\"}) {
    FakePlatform fake;
    // The store's own directory is left out, so the writers have to create it.
    fake.directories = {"C:", "C:\\Tools", "C:\\Tools\\bin"};
    for (const Entry& e : workedExample()) putEntry(dir, e);
    putIndex(dir, workedExample());
    // Paths are escaped and index lines are not: "Text.Util" becomes Text%2EUtil as a directory
    // but stands as it is in comptable, whose lines keep the order of the list.
    const std::map<std::string, std::string> files{
        {"C:\\Tools\\bin\\db\\Text%2EUtil\\splitOn", "T4\n"},
        {"C:\\Tools\\bin\\db\\Text%2EUtil\\%3C%2B%3E", "T2\n"},
        {"C:\\Tools\\bin\\db\\Geometry\\area", "T3\n"},
        {"C:\\Tools\\bin\\db\\comptable",
         "Text.Util,splitOn\nText.Util,<+>\nGeometry,area\nText.Util,splitOn\n"},
    };
    EXPECT_EQ(fake.files, files) << dir;
  }
}

// The attempt is made without asking whether the directory is there, so Text%2EUtil is tried three
// times for its three entries, and a directory that already exists must not count as a failure.
TEST(StoreWriter, EveryEntryMakesOneDirectoryAttempt) {
  FakePlatform fake;
  fake.directories = {"db"};
  for (const Entry& e : workedExample()) putEntry("db", e);
  EXPECT_EQ(fake.callsOf("createDirectory"),
            (std::vector<std::string>{"db\\Text%2EUtil", "db\\Text%2EUtil", "db\\Geometry",
                                      "db\\Text%2EUtil"}));
}

// Escapes keep a name inside its one path component: ".." cannot climb and a backslash cannot
// split. Device names and the index's name are matched whole and in any letter case, and only
// their last character is escaped: "nul" ends in %6C, "CON" in %4E, while "comptables" is left
// alone. An empty module adds no component, so its entry lies directly in the store.
TEST(StoreWriter, EntryPaths) {
  const std::pair<EntrySpec, std::string> cases[] = {
      {{"M", ".."}, "C:\\db\\M\\%2E%2E"},
      {{"M", "a\\b"}, "C:\\db\\M\\a%5Cb"},
      {{"C:", "f"}, "C:\\db\\C%3A\\f"},
      {{"", "area"}, "C:\\db\\area"},
      {{"Geometry", ""}, "C:\\db\\Geometry\\"},
      {{"M", "nul"}, "C:\\db\\M\\nu%6C"},
      {{"CON", "f"}, "C:\\db\\CO%4E\\f"},
      // A module named like the index must not take its place; an entry may.
      {{"comptable", "f"}, "C:\\db\\comptabl%65\\f"},
      {{"ComptablE", "f"}, "C:\\db\\Comptabl%45\\f"},
      {{"M", "comptable"}, "C:\\db\\M\\comptable"},
      {{"comptables", "f"}, "C:\\db\\comptables\\f"},
  };
  for (const auto& [spec, path] : cases) EXPECT_EQ(entryPath("C:\\db", spec), path) << path;
}

TEST(StoreWriter, IndexLinesKeepCommasAndAnEmptyListGivesAnEmptyFile) {
  FakePlatform fake;
  putIndex("db", {{{"M", "a,b"}, "x\n"}, {{"x,y", "f"}, "y\n"}});
  EXPECT_EQ(fake.files.at("db\\comptable"), "M,a,b\nx,y,f\n");
  // Reading cuts each line at its first comma. A comma in a name therefore survives, but one in a
  // module moves over: "x,y" with "f" is read as "x" with "y,f".
  EXPECT_EQ(readSpecs("db"), (std::vector<EntrySpec>{{"M", "a,b"}, {"x", "y,f"}}));
  // An empty list still replaces the index, so the lines from the first call must be gone.
  putIndex("db", {});
  EXPECT_EQ(fake.files.at("db\\comptable"), "");
  EXPECT_TRUE(fake.directories.count("db"));
}

TEST(StoreWriter, IndexIsReplacedThroughAHiddenTemporaryFile) {
  FakePlatform fake;
  fake.directories = {"db"};
  putIndex("db", {{{"M", "f"}, "x\n"}});
  // The order matters: the new text is complete under the temporary name, in the index's own
  // directory, before the rename puts it in place, and the writable check comes before that
  // rename. callsNamed shows `<token>` where the temporary's name varies from run to run.
  EXPECT_EQ(fake.callsNamed(), (std::vector<std::string>{
                                   "createDirectory db",
                                   "writeTextFile db\\.comptable-4242-<token>",
                                   "requireWritable db\\comptable",
                                   "renameFile db\\.comptable-4242-<token> -> db\\comptable",
                               }));
  EXPECT_EQ(fake.files.size(), 1u);
}

TEST(StoreWriter, AFailedIndexWriteKeepsTheOldIndexAndLeavesNoTemporaryFile) {
  // The temporary write, the read-only check, the rename: each failure
  // names the index.
  for (std::size_t failing : {2, 3, 4}) {
    FakePlatform fake;
    fake.directories = {"db"};
    fake.files["db\\comptable"] = "Old,index\n";
    // The number is a position in putIndex's sequence of calls, where createDirectory is the
    // first; hence the loop starts at 2.
    fake.failCall(failing, ENOSPC);
    // The message never mentions the temporary. The write and the check both report openFile, and
    // only the fourth call reports renameFile. The system's text is taken from strerror because
    // its wording depends on the platform.
    EXPECT_TRUE(testing::throwsIOError(
        [&] {
          putIndex("db", {{{"M", "f"}, "x\n"}});
        },
        platform::shownPath("db\\comptable") + ": " +
            std::string(failing == 4 ? "renameFile" : "openFile") + ": resource exhausted (" +
            std::strerror(ENOSPC) + ")"))
        << failing;
    // Comparing the whole map checks both promises: the old lines are unchanged, and the
    // temporary, already written when call 3 or 4 fails, has been removed.
    EXPECT_EQ(fake.files, (std::map<std::string, std::string>{{"db\\comptable", "Old,index\n"}}))
        << failing;
  }
}

TEST(StoreWriter, AReadOnlyIndexIsRefusedAndTheIndexIsFlushedOnce) {
  FakePlatform fake;
  fake.directories = {"db"};
  fake.files["db\\comptable"] = "Old,index\n";
  fake.readOnly = {"db\\comptable"};
  EXPECT_TRUE(testing::throwsIOError(
      [&] {
        putIndex("db", {{{"M", "f"}, "x\n"}});
      },
      platform::shownPath("db\\comptable") + ": openFile: permission denied (" +
          std::strerror(EACCES) + ")"));
  EXPECT_EQ(fake.files, (std::map<std::string, std::string>{{"db\\comptable", "Old,index\n"}}));
  fake.readOnly.clear();
  putEntry("db", {{"M", "f"}, "x\n"});
  putIndex("db", {{{"M", "f"}, "x\n"}});
  // The fake has lived through both putIndex calls, so the refused one counts too: its temporary
  // was written before the check. That makes one durable write for each call, and the write of the
  // entry between them is not in the list.
  EXPECT_EQ(
      FakePlatform::named(fake.durableWrites),
      (std::vector<std::string>{"db\\.comptable-4242-<token>", "db\\.comptable-4242-<token>"}));
}

TEST(StoreQueries, ReadSpecs) {
  struct Case {
    std::string index;
    std::vector<EntrySpec> specs;
  };
  // Nothing is trimmed or merged: spaces stay part of module and name, repeated lines give
  // repeated specs, and a lone comma gives two empty parts. A last line without its newline still
  // counts.
  const Case cases[] = {
      {"Text.Util,splitOn\nText.Util,<+>\nGeometry,area\n",
       {{"Text.Util", "splitOn"}, {"Text.Util", "<+>"}, {"Geometry", "area"}}},
      {"M,a,b\nx,y,f\n", {{"M", "a,b"}, {"x", "y,f"}}},
      {"A,f\nA,f\n", {{"A", "f"}, {"A", "f"}}},
      {"A,f\nB,g", {{"A", "f"}, {"B", "g"}}},
      {"", {}},
      {",\n , x \n", {{"", ""}, {" ", " x "}}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files["db\\comptable"] = c.index;
    EXPECT_EQ(readSpecs("db"), c.specs) << c.index;
  }
  // A line without a comma, which includes a blank one between two good lines, is reported as a
  // program error, not an I/O error, and no partial list comes back.
  for (const char* damaged : {"A,f\nnocomma\n", "A,f\n\nB,g\n"}) {
    FakePlatform fake;
    fake.files["db\\comptable"] = damaged;
    EXPECT_TRUE(throwsProgramError([] { readSpecs("db"); }, "Prelude.tail: empty list")) << damaged;
  }
  FakePlatform fake;
  EXPECT_TRUE(throwsIOError([] { readSpecs("db"); },
                            "db\\comptable: openFile: does not exist" + errnoText(ENOENT)));
}

// An empty pattern accepts without calling the test. The module is tested before the name, and a
// module that fails ends the matching there.
TEST(StoreQueries, SpecMatchByCallsTheTestInOrder) {
  struct Case {
    std::string module, name;
    bool moduleResult;
    std::vector<std::string> calls;
    bool result;
  };
  const EntrySpec spec{"Mod", "fun"};
  const Case cases[] = {
      {"", "", true, {}, true},
      {"", "n", true, {"n/fun"}, true},
      {"m", "", true, {"m/Mod"}, true},
      {"m", "n", true, {"m/Mod", "n/fun"}, true},
      {"m", "n", false, {"m/Mod"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> calls;
    auto test = [&](std::string_view pattern, std::string_view value) {
      calls.push_back(std::string(pattern) + "/" + std::string(value));
      // Only the module's result varies. The name's test would accept, so the false in the last
      // case can come only from the module, and the missing "n/fun" shows that the name was not
      // tried.
      return pattern == "m" ? c.moduleResult : true;
    };
    EXPECT_EQ(specMatchBy(c.module, c.name, test, spec), c.result);
    EXPECT_EQ(calls, c.calls) << c.module << "," << c.name;
  }
}

TEST(StoreQueries, ListingsAndDocuments) {
  FakePlatform fake;
  fake.directories = {"db"};
  for (const Entry& e : workedExample()) putEntry("db", e);
  putIndex("db", workedExample());
  // These four are put after the index was written, so readModules can find them in the directory
  // while readSpecs, which goes by the index, still counts 4. Of them "a_b" and "text.util" are
  // listed; "utils" and "my util" are left out, as are the index file and .Hidden.
  putEntry("db", {{"text.util", "f"}, "t\n"});
  putEntry("db", {{"utils", "f"}, "u\n"});
  putEntry("db", {{"my util", "f"}, "u\n"});
  putEntry("db", {{"a_b", "f"}, "u\n"});
  fake.directories.insert("db\\.Hidden");
  // The fake lists in sorted order.
  EXPECT_EQ(readModules("db"),
            (std::vector<std::string>{"Geometry", "Text.Util", "a_b", "text.util"}));
  // Names come back unescaped but in the order of the escaped files: %3C%2B%3E sorts before
  // splitOn. The duplicate shows once, since both entries share a file.
  EXPECT_EQ(readModuleFunctions("db", "Text.Util"), (std::vector<std::string>{"<+>", "splitOn"}));
  EXPECT_EQ(readDocument("db", {"Text.Util", "splitOn"}), "T4\n");
  EXPECT_EQ(readSpecs("db").size(), 4u);
  EXPECT_TRUE(throwsIOError([] { readModuleFunctions("db", "None"); },
                            "db\\None: getDirectoryContents: does not exist" + errnoText(ENOENT)));
  EXPECT_TRUE(throwsIOError(
      [] {
        readDocument("db", {"Geometry", "zz"});
      },
      "db\\Geometry\\zz: openFile: does not exist" + errnoText(ENOENT)));
}

// Every query fails cleanly when any of its platform calls fails, once or
// from then on: an I/O error record naming the file of the failing call.
TEST(StoreQueries, EveryFailingCallGivesARecord) {
  const std::vector<std::pair<const char*, std::function<void()>>> queries{
      {"readSpecs", [] { readSpecs("db"); }},
      {"readDocument",
       [] {
         readDocument("db", {"Text.Util", "<+>"});
       }},
      {"readModules", [] { readModules("db"); }},
      {"readModuleFunctions", [] { readModuleFunctions("db", "Text.Util"); }},
  };
  std::size_t injected = 0;
  for (const auto& [label, query] : queries) {
    for (bool persistent : {false, true}) {
      // k has no upper bound; the loop ends when the query returns without an error, which means
      // the failure was set beyond its last call.
      for (std::size_t k = 1;; ++k) {
        // Each round needs a new fake, because the recorded calls and the planned failure belong
        // to it.
        FakePlatform fake;
        fake.directories = {"db"};
        for (const Entry& e : workedExample()) putEntry("db", e);
        putIndex("db", workedExample());
        // Filling the store makes calls too. Counting from here lets k = 1 mean the query's own
        // first call.
        const std::size_t before = fake.calls.size();
        fake.failCall(before + k, EIO, persistent);
        try {
          query();
          break;  // k is past the query's last call
        } catch (const IOError& e) {
          // Calls are numbered from 1 but stored from 0, hence the - 1. A record reads "operation
          // path", so the text after the first space is the file that the error must name.
          std::string call = fake.calls[before + k - 1];
          EXPECT_EQ(e.fileName().value_or(""), call.substr(call.find(' ') + 1)) << label << k;
          EXPECT_EQ(e.kind(), IOErrorKind::HardwareFault) << label << k;
          ++injected;
        }
      }
    }
  }
  // Four queries, each with a single and a lasting failure, at one call apiece: 4 * 2 * 1 = 8. The
  // count also fails the test if a query returned normally despite its failing call.
  EXPECT_EQ(injected, 8u);  // each query makes one platform call
}

}  // namespace
}  // namespace quibbet::QuibbetDatabase
