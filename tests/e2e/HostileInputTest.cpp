// Hostile names and files: each either imports exactly, twice in a row, or
// is refused before anything is written, on both builds. Then, natively, a
// run killed at every system call, a read-only index as an unprivileged
// user, and running out of memory.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "e2e/Harness.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

enum class Build { Both, WindowsOnly, LinuxOnly };

struct HostileCase {
  const char* label;
  Build build;
  Files inputs;  // documentation files, by name
  std::vector<std::string> args;
  std::string report;  // empty: the import succeeds, and again a second time
  Files store;         // the store afterwards, beside the earlier index
};

const std::string kOldIndex = "Old,x\r\n";

std::string refused(const std::string& arg, const std::string& why) {
  return ioErrorReport(arg + ": openFile: invalid argument (a module name cannot hold " + why +
                       ")");
}

const HostileCase kHostileCases[] = {
    {"a module named like the index",
     Build::Both,
     {{"comptable", "f x\n"}},
     {"comptable"},
     "",
     {{"db/comptabl%65/", ""},
      {"db/comptabl%65/f", "f x\r\n"},
      {"db/comptable", "comptable,f\r\n"}}},
    {"the index's name in capitals, and an entry called comptable",
     Build::Both,
     {{"Comptable", "comptable\n"}},
     {"Comptable"},
     "",
     {{"db/Comptabl%65/", ""},
      {"db/Comptabl%65/comptable", "comptable\r\n"},
      {"db/comptable", "Comptable,comptable\r\n"}}},
    {"a comma in a module name",
     Build::Both,
     {{"A", "f\n"}, {"a,b", "g\n"}},
     {"A", "a,b"},
     refused("a,b", "a comma"),
     {{"db/comptable", kOldIndex}}},
    {"a byte-order mark",
     Build::Both,
     {{"Lists", "\xEF\xBB\xBFsort xs\n  \xEF\xBB\xBF stays\n"}},
     {"Lists"},
     "",
     {{"db/Lists/", ""},
      {"db/Lists/sort", "sort xs\r\n  \xEF\xBB\xBF stays\r\n"},
      {"db/comptable", "Lists,sort\r\n"}}},
    {"operators and device names",
     Build::Both,
     {{"Ops", "(<+>) a b\nnul\n\nCOM1 x\n"}},
     {"Ops"},
     "",
     {{"db/Ops/", ""},
      {"db/Ops/%3C%2B%3E", "(<+>) a b\r\nnul\r\n\r\n"},
      {"db/Ops/COM%31", "COM1 x\r\n"},
      {"db/comptable", "Ops,<+>\r\nOps,COM1\r\n"}}},
    {"a line feed in a module name",
     Build::LinuxOnly,
     {{"a\nb", "f\n"}},
     {"a\nb"},
     refused("a\nb", "a line feed"),
     {{"db/comptable", kOldIndex}}},
    {"a carriage return in a module name",
     Build::LinuxOnly,
     {{"M\r", "f\n"}},
     {"M\r"},
     refused("M\r", "a carriage return"),
     {{"db/comptable", kOldIndex}}},
    {"byte 26 in a module name",
     Build::LinuxOnly,
     {{"M\x1A", "f\n"}},
     {"M\x1A"},
     refused("M\x1A", "byte 26"),
     {{"db/comptable", kOldIndex}}},
    {"a fullwidth reverse solidus is a character, not a separator",
     Build::LinuxOnly,
     {{"a\xEF\xBC\xBC"
       "b",
       "f\n"},
      {"a/b", "g\n"}},
     {"a\xEF\xBC\xBC"
      "b"},
     "",
     {{"db/a\xEF\xBC\xBC"
       "b/",
       ""},
      {"db/a\xEF\xBC\xBC"
       "b/f",
       "f\r\n"},
      {"db/comptable",
       "a\xEF\xBC\xBC"
       "b,f\r\n"}}},
};

TEST(Hostile, ArgumentTable) {
  for (const HostileCase& c : kHostileCases) {
    if ((c.build == Build::WindowsOnly && !kWindows) || (c.build == Build::LinuxOnly && kWindows))
      continue;
    Sandbox box;
    for (const auto& [name, text] : c.inputs) box.write(name, text);
    box.write("db/comptable", kOldIndex);
    Files expected = c.store;
    for (int round = 0; round < (c.report.empty() ? 2 : 1); ++round) {
      RunResult r = box.run(c.args);
      if (c.report.empty()) {
        EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.label;
      } else {
        EXPECT_EQ(r.status, 1) << c.label;
        EXPECT_EQ(r.err, c.report) << c.label;
      }
    }
    expected["db/"] = "";
    EXPECT_EQ(box.tree("db"), expected) << c.label;
  }
}

// The lookup finds what the importer wrote under the index's name.
TEST(Hostile, AModuleNamedLikeTheIndexCanBeLookedUp) {
  Sandbox box;
  box.write("comptable", "f x\n");
  expectSuccess(box.run({"comptable"}));
  RunResult r = box.lookup({"comptable", "f"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, lines({"f x"}));
}

// Root ignores file modes, so the run is made as an unprivileged user.
RunResult runUnprivileged(const Sandbox& box, const std::vector<std::string>& args) {
#ifdef _WIN32
  return box.run(args);  // the read-only attribute binds every user
#else
  if (::geteuid() != 0) return box.run(args);
  // A copy of the program inside the sandbox: the checkout may lie where
  // the unprivileged user cannot reach.
  const fs::path copy = box.root() / "bin" / kProgram;
  fs::create_directories(copy.parent_path());
  fs::copy_file(programPath(), copy);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(box.root())) {
    if (::lchown(e.path().c_str(), 65534, 65534) != 0) ADD_FAILURE() << e.path();
  }
  if (::chown(box.root().c_str(), 65534, 65534) != 0) ADD_FAILURE() << box.root();
  std::vector<std::string> command{"--reuid=65534", "--regid=65534", "--clear-groups",
                                   copy.string()};
  command.insert(command.end(), args.begin(), args.end());
  RunOptions options;
  options.env["QUIBBET_DATADIR"] = "db";
  return box.runProgram("/usr/bin/setpriv", command, options);
#endif
}

TEST(Hostile, AReadOnlyIndexIsRefusedAndKept) {
  Sandbox box;
  box.write("A", "f\n");
  box.write("db/comptable", kOldIndex);
  fs::permissions(box.root() / "db/comptable",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult r = runUnprivileged(box, {"A"});
  expectFailure(r, ioErrorReport(errnoRendering(hp("db/comptable"), "openFile", "permission denied",
                                                EACCES)));
  // The entries are written, the index and its mode kept, no temporary file.
  EXPECT_EQ(box.tree("db"),
            (Files{{"db/", ""}, {"db/A/", ""}, {"db/A/f", "f\r\n"}, {"db/comptable", kOldIndex}}));
  EXPECT_EQ(fs::status(box.root() / "db/comptable").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

#ifdef _WIN32
fs::path utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

const std::string kFullwidthSolidus =
    "a\xEF\xBC\xBC"
    "b";                                // a＼b, U+FF3C
const std::string kOmega = "\xCE\xA9";  // Ω, U+03A9

// Best-fit mapping would turn a＼b into a\b and Ω into O: another file,
// another pattern. The importer refuses the arguments the ANSI code page
// cannot spell.
TEST(HostileWindows, ArgumentsTheCodePageCannotSpellAreRefused) {
  Sandbox box;
  box.write("a/b", "wrong f\n");
  std::ofstream(box.root() / utf8Path(kFullwidthSolidus), std::ios::binary) << "right f\n";
  box.write("db/comptable", kOldIndex);
  RunOptions wide;
  wide.wide = true;
  expectFailure(box.runWith({kFullwidthSolidus}, wide),
                ioErrorReport("a?b: invalid argument (the ANSI code page cannot spell this "
                              "argument)"));
  EXPECT_EQ(box.tree("db"), (Files{{"db/", ""}, {"db/comptable", kOldIndex}}));

  RunOptions omegaStore = wide;
  omegaStore.env["QUIBBET_DATADIR"] = kOmega;
  expectFailure(box.runWith({hp("a/b")}, omegaStore),
                ioErrorReport("QUIBBET_DATADIR: getEnv: invalid argument (the value holds a "
                              "character that the ANSI code page cannot spell)"));
  EXPECT_FALSE(fs::exists(box.root() / "O"));

  // The reader takes such words as they are, in UTF-8: never a best fit.
  importExamples(box);
  RunOptions lookupWide = wide;
  lookupWide.env["QUIBBET_DATADIR"] = "db";
  RunResult r = box.runProgram(lookupPath(), {"-s", kOmega}, lookupWide);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(kLookup) + ": nothing matches " + kOmega + kNl);
}
#else

// Kills a small run at each of its system calls in turn: the index is always
// the old one or the new one, whole, and the next run succeeds.
TEST(HostileLinux, KilledAtAnySystemCallLeavesAWholeIndex) {
  const std::string oldIndex = "Old,x\r\n";
  const std::string newIndex = "A,f\r\nA,g\r\nB,h\r\n";
  auto seed = [&](const Sandbox& box) {
    box.write("A", "f x\n  y\n\ng\n");
    box.write("B", "h\n");
    box.write("db/comptable", oldIndex);
    box.write("db/Old/x", "x\r\n");
  };
  RunOptions options;
  options.env["QUIBBET_DATADIR"] = "db";
  const int killed = forEachKill(
      seed, programPath(), {"A", "B"}, options, [&](const Sandbox& box, const std::string& label) {
        std::string index = box.read("db/comptable");
        EXPECT_TRUE(index == oldIndex || index == newIndex) << label << ": " << index;
        expectSuccess(box.run({"A", "B"}));
        EXPECT_EQ(box.read("db/comptable"), newIndex) << label;
      });
  if (killed < 0) {
    if (std::getenv("QUIBBET_REQUIRE_CHECKS")) FAIL() << "strace is needed";
    GTEST_SKIP() << "no strace";
  }
  EXPECT_GT(killed, 30);
}

#endif

}  // namespace
}  // namespace quibbet::e2e
