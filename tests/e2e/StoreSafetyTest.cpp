// The store's writers against a hostile user, on both builds: what they
// refuse leaves every file as it was, what they delete is only the store's
// own, names of one module that differ in letter case keep a file each,
// and links are never written through.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "e2e/Harness.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

std::string err(const std::string& text) { return std::string(kUpdate) + ": " + text; }

// The store's files, the lock's empty file left out (a refused run may
// have made it).
Files storeFiles(const Sandbox& box) {
  Files files = box.tree("db");
  files.erase("db/.quibbet-update.lock");
  return files;
}

const std::string kLists = "sort xs\n    Sorts.\n\nnub xs\n    Drops repeats.\n";

// The store every refusal starts from: Lists and re, and a file of the user's.
void seedStore(const Sandbox& box) {
  box.write("docs/Lists", kLists);
  box.write("docs/re", "search p s\n    Scans.\n");
  ASSERT_EQ(box.update({"-q", hp("docs/Lists"), hp("docs/re")}).status, 0);
  box.write("db/README", "the user's own notes\n");
}

// Each refusal: its status, the start of its report, and the store left
// exactly as it was.
TEST(StoreSafety, RefusalsChangeNothing) {
  struct Case {
    const char* label;
    std::function<void(const Sandbox&)> prepare;
    std::vector<std::string> args;
    int status;
    std::string report;  // the start of standard error
  };
  const Case cases[] = {
      {"--remove of an empty name",
       nullptr,
       {"--remove", ""},
       2,
       err("--remove: \"\" cannot be a module's name: it is empty")},
      {"--remove of a path",
       nullptr,
       {"--remove", hp("a/b")},
       2,
       err("--remove: \"" + hp("a/b") + "\" cannot be a module's name: it holds a path separator")},
      {"--remove of a name with a comma",
       nullptr,
       {"--remove", "a,b"},
       2,
       err("--remove: \"a,b\" cannot be a module's name: it holds a comma")},
      {"two modules one directory would fold together",
       [](const Sandbox& box) {
         box.write("x/Lists", "a\n");
         box.write("y/lists", "b\n");
       },
       {hp("x/Lists"), hp("y/lists")},
       1,
       err(hp("x/Lists") + " and " + hp("y/lists") +
           " would be the modules Lists and lists, which share one directory where letter case "
           "is ignored")},
      {"a module folding into one the store keeps",
       [](const Sandbox& box) { box.write("x/RE", "search p\n"); },
       {hp("x/RE")},
       1,
       err(hp("x/RE") + " would be the module RE, which shares one directory with the store's "
                        "module re where letter case is ignored")},
      {"a file too large to be documentation",
       [](const Sandbox& box) {
         box.write("x/big", "");
         fs::resize_file(box.root() / "x/big", std::uintmax_t{300} << 20);
       },
       {hp("x/big")},
       1,
       err(hp("x/big") + ": openFile: inappropriate type (is too large to be documentation (300 "
                         "MiB; at most 256 MiB))")},
      {"an entry name too long for a file",
       [](const Sandbox& box) {
         box.write("x/Long", "ok\n    body\n" + std::string(300, 'n') + "\n");
       },
       {hp("x/Long")},
       1,
       err(hp("x/Long") + ": line 3: the name nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn")},
      {"a file that begins with a blank line",
       [](const Sandbox& box) { box.write("x/Blank", " \nf x\n"); },
       {hp("x/Blank")},
       1,
       err(hp("x/Blank") + ": line 1: the file begins with a blank line, so its first entry has "
                           "no name; remove the blank lines at the top")},
      {"an entry named by a lone parenthesis",
       [](const Sandbox& box) { box.write("x/Paren", "( y\n"); },
       {hp("x/Paren")},
       1,
       err(hp("x/Paren") + ": line 1: the name is a lone \"(\"; write it inside the "
                           "parentheses, as in (<+>) a b")},
      {"a file of NUL bytes: one entry named by all of them",
       [](const Sandbox& box) { box.write("x/Zeros", std::string(20u << 20, '\0')); },
       {hp("x/Zeros")},
       1,
       err(hp("x/Zeros") + ": line 1: the name ")},
#ifndef _WIN32
      {"a module named in another case",
       nullptr,
       {"--remove", "lists"},
       1,
       err("the store holds no module named lists (it holds Lists)")},
      {"a FIFO given as a file",
       [](const Sandbox& box) { ASSERT_EQ(::mkfifo((box.root() / "fifo").c_str(), 0644), 0); },
       {"fifo"},
       1,
       err("fifo: openFile: inappropriate type (is not a regular file)")},
#endif
  };
  for (const Case& c : cases) {
    Sandbox box;
    seedStore(box);
    if (c.prepare) c.prepare(box);
    const Files before = storeFiles(box);
    RunResult r = box.update(c.args);
    EXPECT_EQ(r.status, c.status) << c.label << ": " << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "") << c.label;
    EXPECT_EQ(r.err.rfind(c.report, 0), 0u) << c.label << ": " << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 1000u) << c.label;
    EXPECT_EQ(storeFiles(box), before) << c.label;
  }
}

// --remove and --prune delete the entry files of the store's modules and
// nothing else: the user's files and directories, names the store would
// not write, and directories that only decode to a module's name stay.
TEST(StoreSafety, OnlyTheStoresOwnFilesAreDeleted) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::string> out;
    std::vector<std::string> gone;  // besides what every case keeps
  };
  const Case cases[] = {
      {"--remove",
       {"--remove", "Lists"},
       {"Lists: 0 changed, 0 new, 2 removed, 0 unchanged"},
       {"db/Lists/sort", "db/Lists/nub"}},
      {"--prune",
       {"--prune"},
       {"re: 0 changed, 0 new, 1 removed, 0 unchanged"},
       {"db/re/old", "db/Empty"}},
  };
  for (const Case& c : cases) {
    Sandbox box;
    seedStore(box);
    box.write("db/Lists/README.txt", "mine\n");
    box.write("db/Lists/mine/x", "mine\n");
    box.write("db/re/old", "old x\r\n");
    box.write("db/%4Cists/sort", "a directory of the user's\n");
    box.mkdir("db/Empty");
    RunResult r = box.update(c.args);
    EXPECT_EQ(r.status, 0) << c.label << ": " << r.err;
    EXPECT_EQ(r.out, lines(c.out)) << c.label;
    for (const char* kept :
         {"db/README", "db/Lists/README.txt", "db/Lists/mine/x", "db/%4Cists/sort"}) {
      EXPECT_TRUE(fs::exists(box.root() / kept)) << c.label << " " << kept;
    }
    for (const std::string& gone : c.gone)
      EXPECT_FALSE(fs::exists(box.root() / gone)) << c.label << " " << gone;
  }
  // Prune leaves Lists whole beside %4Cists: nothing of it goes missing.
  Sandbox box;
  seedStore(box);
  box.write("db/%4Cists/sort", "a directory of the user's\n");
  box.mkdir("db/Empty");
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.out, lines({"stray: README", "name: %4Cists", "empty: Empty"}));
  ASSERT_EQ(box.update({"-q", "--prune"}).status, 0);
  check = box.lookup({"--check"});
  EXPECT_EQ(check.out, lines({"stray: README", "name: %4Cists"}));
  EXPECT_EQ(box.lookup({"Lists", "sort"}).out, lines({"sort xs", "    Sorts.", ""}));
}

// Names of one module that differ only in letter case keep a file each
// under the updater, on both builds, and every reader reads each back.
TEST(StoreSafety, CaseTwinsKeepTheirOwnFiles) {
  Sandbox box;
  box.write("docs/re",
            "match p s\n    Matches at the start.\n\nMatch\n    The class of a match.\n\n"
            "MATCH\n    A flag, in capitals.\n");
  RunResult r = box.update({hp("docs/re")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, lines({"re: 0 changed, 3 new, 0 removed, 0 unchanged"}));
  EXPECT_EQ(box.read("db/re/match"), "match p s\r\n    Matches at the start.\r\n\r\n");
  EXPECT_EQ(box.read("db/re/%4Datch"), "Match\r\n    The class of a match.\r\n\r\n");
  EXPECT_EQ(box.read("db/re/%4D%41%54%43%48"), "MATCH\r\n    A flag, in capitals.\r\n");
  EXPECT_EQ(box.lookup({"re", "match"}).out, lines({"match p s", "    Matches at the start.", ""}));
  EXPECT_EQ(box.lookup({"re.Match"}).out, lines({"Match", "    The class of a match.", ""}));
  EXPECT_EQ(box.lookup({"re", "MATCH"}).out, lines({"MATCH", "    A flag, in capitals."}));
  EXPECT_EQ(box.lookup({"re"}).out, lines({"MATCH", "Match", "match"}));
  EXPECT_EQ(box.lookup({"-s", "Match"}).out, lines({"re.Match", "re.MATCH", "re.match"}));
  EXPECT_EQ(box.lookup({"-k", "class"}).out, lines({"re.Match"}));
  EXPECT_EQ(box.lookup({"-k", "capitals"}).out, lines({"re.MATCH"}));
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "");
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  const std::string page = box.read("site/re.html");
  for (const char* text :
       {"Matches at the start.", "The class of a match.", "A flag, in capitals."}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // Alone again, a name has its plain file, and the escaped one goes.
  box.write("docs/re", "Match\n    The class, alone.\n");
  r = box.update({hp("docs/re")});
  // Where case is ignored, match's file is Match's now, renamed.
  EXPECT_EQ(r.out, lines({kWindows ? "re: 1 changed, 0 new, 2 removed, 0 unchanged"
                                   : "re: 1 changed, 0 new, 3 removed, 0 unchanged"}));
  // The file is renamed to the new spelling first; wine keeps the old one.
  std::string names = box.lookup({"re"}).out;
  if (kWindows && names == lines({"match"})) names = lines({"Match"});
  EXPECT_EQ(names, lines({"Match"}));
  EXPECT_EQ(box.lookup({"re", "Match"}).out, lines({"Match", "    The class, alone."}));
  EXPECT_FALSE(fs::exists(box.root() / "db/re/%4Datch"));
  EXPECT_EQ(box.lookup({"--check"}).out, "");
}

#ifndef _WIN32
// The importer's own store with case twins, as the importer writes it:
// on Linux nothing is wrong, and --check says only what a copy on Windows
// would meet.
TEST(StoreSafetyLinux, CaseTwinsOfTheImporterAreANote) {
  Sandbox box;
  box.write("re", "match p s\n    Matches.\n\nMatch\n    The class.\n");
  ASSERT_EQ(box.run({"re"}).status, 0);
  EXPECT_EQ(box.lookup({"re", "Match"}).out, lines({"Match", "    The class."}));
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, lines({"case: re.Match re.match (a note: one file where letter case is "
                              "ignored, as on Windows; quibbet-update keeps them apart)"}));
}
#endif

#ifdef _WIN32
// Windows compares names ignoring letter case: a removal of lists takes
// the module Lists, its files and its index lines alike.
TEST(StoreSafetyWindows, ARemovalComparesNamesAsTheFileSystemDoes) {
  Sandbox box;
  seedStore(box);
  RunResult r = box.update({"--remove", "lists"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, lines({"lists: 0 changed, 0 new, 2 removed, 0 unchanged"}));
  EXPECT_EQ(box.read("db/comptable"), "re,search\r\n");
  EXPECT_FALSE(fs::exists(box.root() / "db/Lists"));
  EXPECT_EQ(box.lookup({"--check"}).out, lines({"stray: README"}));
}

// The importer puts re and RE in one directory there. A removal of RE
// takes RE alone: re's index lines and files stay, and the check tells
// the two modules, with no file of theirs stale.
TEST(StoreSafetyWindows, TwoModulesOfOneDirectory) {
  Sandbox box;
  box.write("ca/re", "search p\n    A.\n");
  box.write("cb/RE", "search q\n    B.\n\nmatch\n    M.\n");
  ASSERT_EQ(box.run({hp("ca/re"), hp("cb/RE")}).status, 0);
  EXPECT_EQ(box.lookup({"--check"}).out,
            lines({"case: RE re (one directory here: their entries mix)"}));
  RunResult r = box.update({"--remove", "RE"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, lines({"RE: 0 changed, 0 new, 1 removed, 0 unchanged"}));
  EXPECT_EQ(box.read("db/comptable"), "re,search\r\n");
  EXPECT_TRUE(fs::exists(box.root() / "db/re/search"));
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "");
}
#endif

// Temporaries of killed runs go with the next update: only names of the
// writers' own making whose process is gone; the user's names stay.
TEST(StoreSafety, LeftoversOfKilledRunsAreRemoved) {
  Sandbox box;
  seedStore(box);
  // No process has so high a number.
  const char* leftovers[] = {"db/.quibbet-update-999999999-0123456789abcdef.tmp",
                             "db/.comptable-999999999-0123456789abcdef", "db/.comptable-999999999",
                             "db/Lists/.quibbet-update-999999999.tmp"};
  for (const char* name : leftovers) box.write(name, "half written");
  box.write("db/.comptable-notes", "mine");
  box.write("db/Lists/.quibbet-update-mine.tmp", "mine");
  box.mkdir("db/.comptable-123");
  ASSERT_EQ(box.update({"-q", hp("docs/Lists")}).status, 0);
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(box.root() / name)) << name;
  for (const char* name :
       {"db/.comptable-notes", "db/Lists/.quibbet-update-mine.tmp", "db/.comptable-123"}) {
    EXPECT_TRUE(fs::exists(box.root() / name)) << name;
  }
}

#ifndef _WIN32

// A write that fails part way (here the file size limit, as a full disk
// would) leaves every entry and the index as they were, and no temporary.
TEST(StoreSafetyLinux, AFailedWriteLeavesTheStoreAsItWas) {
  Sandbox box;
  seedStore(box);
  const Files before = storeFiles(box);
  box.write("docs/Lists", "sort xs\n    Sorts, anew.\n\nbig\n    " + std::string(600, 'b') +
                              "\n\nzip a b\n    Pairs.\n");
  RunOptions options;
  options.env["QUIBBET_DATADIR"] = "db";
  options.fileSizeLimit = 400;
  RunResult r = box.runProgram(updatePath(), {"-q", "docs/Lists"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            err(errnoRendering("db/Lists/big", "writeFile", "permission denied", EFBIG) + "\n\n"));
  EXPECT_EQ(storeFiles(box), before);
}

// Links at the names the writers use are replaced or refused, never
// followed: an entry's name, the lock's, and the names of temporaries an
// earlier version would have used.
TEST(StoreSafetyLinux, LinksAreNeverWrittenThrough) {
  Sandbox box;
  seedStore(box);
  box.write("outside/mine", "keep\n");
  fs::remove(box.root() / "db/Lists/sort");
  fs::create_symlink(box.root() / "outside/mine", box.root() / "db/Lists/sort");
  const std::string script =
      "for t in db/.quibbet-update-$$.tmp db/Lists/.quibbet-update-$$.tmp db/.comptable-$$; do "
      "ln -s \"$PWD/outside/made-$(basename $t)\" $t; done; exec \"$0\" -q docs/Lists";
  RunOptions options;
  options.env["QUIBBET_DATADIR"] = "db";
  box.write("docs/Lists", "sort xs\n    Sorts, anew.\n");
  RunResult r = box.runProgram("/bin/sh", {"-c", script, updatePath()}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("outside/mine"), "keep\n");
  EXPECT_FALSE(fs::is_symlink(box.root() / "db/Lists/sort"));
  EXPECT_EQ(box.read("db/Lists/sort"), "sort xs\r\n    Sorts, anew.\r\n");
  for (const auto& file : fs::directory_iterator(box.root() / "outside")) {
    EXPECT_EQ(file.path().filename(), "mine");
  }

  fs::remove(box.root() / "db/.quibbet-update.lock");
  fs::create_symlink(box.root() / "outside/lock", box.root() / "db/.quibbet-update.lock");
  r = box.update({"-q", hp("docs/Lists")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            err("db/.quibbet-update.lock: lockFile: inappropriate type (is a symbolic link)\n\n"));
  EXPECT_FALSE(fs::exists(box.root() / "outside/lock"));
}

// --check holds the lock shared: it waits for a running update, and so
// never reports the update's work half done.
TEST(StoreSafetyLinux, CheckWaitsForARunningUpdate) {
  Sandbox box;
  seedStore(box);
  RunResult holder;
  std::thread hold([&] {
    holder = box.runProgram(
        "/bin/sh",
        {"-c",
         "exec 9>db/.quibbet-update.lock && flock 9 && touch held && sleep 1 && touch released"},
        std::map<std::string, std::optional<std::string>>{});
  });
  for (int i = 0; i < 500 && !fs::exists(box.root() / "held"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  RunResult check = box.lookup({"--check"});
  EXPECT_TRUE(fs::exists(box.root() / "released"));
  hold.join();
  EXPECT_EQ(holder.status, 0) << holder.err;
  EXPECT_EQ(check.out, lines({"stray: README"}));
}

// A full disk, as the system reports it (ENOSPC injected by strace into
// the writes): an update that cannot write leaves the store as it was, with
// no temporary, and a removal still frees the disk, its files going first.
TEST(StoreSafetyLinux, AFullDiskUnderStrace) {
  if (!fs::exists("/usr/bin/strace")) {
    if (std::getenv("QUIBBET_REQUIRE_CHECKS")) FAIL() << "strace is needed";
    GTEST_SKIP() << "no strace";
  }
  auto fullFrom = [](const Sandbox& box, const char* when, std::vector<std::string> args) {
    std::vector<std::string> command{
        "-o",          "/dev/null", "-e",
        "trace=write", "-e",        std::string("inject=write:error=ENOSPC:when=") + when,
        updatePath()};
    command.insert(command.end(), args.begin(), args.end());
    return box.runProgram(
        "/usr/bin/strace", command,
        std::map<std::string, std::optional<std::string>>{{"QUIBBET_DATADIR", "db"}});
  };
  // Each of the writes the update makes, and all from there on.
  for (const char* when : {"1+", "2+", "3+"}) {
    Sandbox box;
    seedStore(box);
    const Files before = storeFiles(box);
    box.write("docs/Lists", "sort xs\n    Sorts, anew.\n\nzip a b\n    Pairs.\n");
    EXPECT_EQ(fullFrom(box, when, {"-q", "docs/Lists"}).status, 1) << when;
    EXPECT_EQ(storeFiles(box), before) << when;
  }
  Sandbox box;
  seedStore(box);
  // Only the first write fails: the space the removal frees takes the index.
  RunResult r = fullFrom(box, "1", {"-q", "--remove", "Lists"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("db/comptable"), "re,search\r\n");
  EXPECT_FALSE(fs::exists(box.root() / "db/Lists"));
}

// The lock's file removed while an update holds it lets a second update
// in: the first, held up (by strace) once its files are written, stops
// before anything moves, and the second's work stands whole.
TEST(StoreSafetyLinux, AnUpdateWhoseLockWasRemovedStopsUnderStrace) {
  if (!fs::exists("/usr/bin/strace")) {
    if (std::getenv("QUIBBET_REQUIRE_CHECKS")) FAIL() << "strace is needed";
    GTEST_SKIP() << "no strace";
  }
  Sandbox box;
  seedStore(box);
  box.write("docs/Lists", "sort xs\n    Sorts, by the first.\n");
  box.write("other/Lists", "zip a b\n    Pairs, by the second.\n");
  RunResult first;
  std::thread held([&] {
    // The index's flush comes last before anything is renamed.
    first = box.runProgram(
        "/usr/bin/strace",
        {"-o", "/dev/null", "-e", "trace=fsync", "-e", "inject=fsync:delay_exit=1500000",
         updatePath(), "-q", "docs/Lists"},
        std::map<std::string, std::optional<std::string>>{{"QUIBBET_DATADIR", "db"}});
  });
  // Once the first holds the lock and has written its temporaries.
  bool staged = false;
  for (int i = 0; i < 500 && !staged; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const auto& file : fs::directory_iterator(box.root() / "db")) {
      staged = staged || file.path().filename().string().rfind(".comptable-", 0) == 0;
    }
  }
  ASSERT_TRUE(staged);
  fs::remove(box.root() / "db/.quibbet-update.lock");
  RunResult second = box.update({"-q", hp("other/Lists")});
  held.join();
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.err, err("the store's lock (db/.quibbet-update.lock) was removed while this "
                           "update held it; nothing changed, run it again\n"));
  EXPECT_EQ(box.read("db/comptable"), "re,search\r\nLists,zip\r\n");
  EXPECT_EQ(box.lookup({"Lists", "zip"}).out, lines({"zip a b", "    Pairs, by the second."}));
  for (const auto& file : fs::directory_iterator(box.root() / "db")) {
    const std::string name = file.path().filename().string();
    EXPECT_TRUE(name.rfind(".quibbet-update-", 0) != 0 && name.rfind(".comptable-", 0) != 0)
        << name;
  }
}

// A tree is walked as deep as the system allows; what it cannot take is
// passed over, named with the reason, and the rest imported.
TEST(StoreSafetyLinux, ATreeIsWalkedToTheSystemsLimits) {
  Sandbox box;
  std::string deep = "docs";
  for (int i = 0; i < 200; ++i) deep += "/d";
  box.write(deep + "/Deep", "bottom\n    Far down.\n");
  box.write("docs/back\\slash", "x\n");
  box.write("docs/json", "dumps\n");
  fs::create_directory_symlink("..", box.root() / "docs" / "up");
  RunResult r = box.update({"docs"});
  EXPECT_EQ(r.status, 1) << r.err;  // nothing passed over in silence
  EXPECT_EQ(r.out, lines({"Deep: 0 changed, 1 new, 0 removed, 0 unchanged",
                          "json: 0 changed, 1 new, 0 removed, 0 unchanged"}));
  EXPECT_EQ(r.err, err("warning: skipped docs/back\\slash its name holds a backslash, which no "
                       "module's name can\n") +
                       err("warning: skipped docs/up/docs is a link to a directory above it\n"));
  EXPECT_EQ(box.lookup({"Deep", "bottom"}).out, lines({"bottom", "    Far down."}));
}

#endif

}  // namespace
}  // namespace quibbet::e2e
