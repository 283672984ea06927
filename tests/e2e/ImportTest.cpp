// The import program end to end: exit status, both streams and every file of
// the store, byte for byte, on both builds.
#include <cerrno>
#include <filesystem>

#include "e2e/Harness.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quibbet::e2e {
namespace {

using Files = std::map<std::string, std::string>;

// An unindented line right after another unindented line stays in the same entry; after an
// indented or blank line it starts a new one. So "(+) x y" is a second heading line of find, and
// the index expects sort and find alone.
const std::string kLists =
    "sort list\n    returns the list in ascending order\n\nfind key table\n(+) x y\n"
    "    looks a key up\n";

TEST(Import, WorkedExampleWritesCrLfFilesAndTheIndex) {
  Sandbox box;
  box.write("doc/Lists", kLists);
  expectSuccess(box.run({hp("doc/Lists")}));
  // The whole tree is compared, so a left-over temporary file or a stray directory fails the test
  // too. The blank line between the two entries belongs to the first, which is why sort's file
  // ends in CR LF twice.
  EXPECT_EQ(box.tree("db"),
            (Files{
                {"db/", ""},
                {"db/Lists/", ""},
                {"db/Lists/sort", "sort list\r\n    returns the list in ascending order\r\n\r\n"},
                {"db/Lists/find", "find key table\r\n(+) x y\r\n    looks a key up\r\n"},
                {"db/comptable", "Lists,sort\r\nLists,find\r\n"},
            }));
}

TEST(Import, StoreDirectoryWithTrailingSeparatorAndOperatorNames) {
  Sandbox box;
  // splitOn occurs twice: the index keeps a line for both occurrences, in the order of the text,
  // but the later one overwrites the file. The parentheses around <+> are dropped from the name,
  // and file names are percent-escaped where the index holds the plain name.
  box.write("Text.Util", "splitOn s\n  x\n(<+>) a b\n  joins\nsplitOn again\n");
  box.write("Geometry", "area r\n");
  expectSuccess(box.run({"Text.Util", "Geometry"}, {{"QUIBBET_DATADIR", hp("refs/")}}));
  EXPECT_EQ(box.tree("refs"), (Files{
                                  {"refs/", ""},
                                  {"refs/Text%2EUtil/", ""},
                                  {"refs/Text%2EUtil/splitOn", "splitOn again\r\n"},
                                  {"refs/Text%2EUtil/%3C%2B%3E", "(<+>) a b\r\n  joins\r\n"},
                                  {"refs/Geometry/", ""},
                                  {"refs/Geometry/area", "area r\r\n"},
                                  {"refs/comptable",
                                   "Text.Util,splitOn\r\nText.Util,<+>\r\nText.Util,splitOn\r\n"
                                   "Geometry,area\r\n"},
                              }));
}

TEST(Import, TextModeOnInput) {
  // The literal is split after \x1A because "c" is a hexadecimal digit and would otherwise be read
  // as part of the escape. The expected file for b holds its lone CR and then CR LF, so a last
  // line without a line end gets one.
  Sandbox box;
  // CR LF is read as LF, a lone CR stays (and is white space after a name),
  // byte 26 ends the text.
  box.write("M",
            "a x\r\n  one\rtwo\r\nb\r\x1A"
            "c never read\r\n");
  // Byte 26 comes first here, so the text is empty: Z gets neither a directory nor an index line,
  // and the run still succeeds.
  box.write("Z",
            "\x1A"
            "all hidden\n");
  expectSuccess(box.run({"M", "Z"}));
  EXPECT_EQ(box.tree("db"), (Files{
                                {"db/", ""},
                                {"db/M/", ""},
                                {"db/M/a", "a x\r\n  one\rtwo\r\n"},
                                {"db/M/b", "b\r\r\n"},
                                {"db/comptable", "M,a\r\nM,b\r\n"},
                            }));
}

TEST(Import, LineClassesAndLatin1Names) {
  Sandbox box;
  std::string text = "caf\xE9 x\n";
  // These six lines begin with tab, vertical tab, form feed, CR, blank and the Latin-1 no-break
  // space. All count as indented, so they continue the first entry instead of starting entries of
  // their own.
  for (const char* body : {"\tt", "\vv", "\ff", "\rr", " s", "\xA0n"})
    text += body + std::string("\n");
  // The length 8 is needed because the text begins with a NUL, at which a plain C string would
  // end. The " -" lines are indented bodies: without them the next heading would join the entry
  // before it.
  text += std::string("\0nul\n -\n", 8) +
          "\x1B"
          "esc\n -\n"
          "(>>=) m f\n -\n"
          "x\xD7y\n";
  box.write("L", text);
  expectSuccess(box.run({"L"}));
  Files tree = box.tree("db/L");
  std::vector<std::string> names;
  for (const auto& [path, bytes] : tree) names.push_back(path);
  // The map sorts by byte, so the names escaped at the front come first. Byte E9, a letter in
  // Latin-1, stays as it is in a file name, while D7, the multiplication sign, is escaped.
  EXPECT_EQ(names, (std::vector<std::string>{"db/L/", "db/L/%00nul", "db/L/%1Besc",
                                             "db/L/%3E%3E%3D", "db/L/caf\xE9", "db/L/x%D7y"}));
  EXPECT_EQ(tree["db/L/caf\xE9"], "caf\xE9 x\r\n\tt\r\n\vv\r\n\ff\r\n\rr\r\n s\r\n\xA0n\r\n");
  // The index holds the raw bytes, not the escaped file names. The length is given because of the
  // NUL: 8 + 8 + 8 + 7 + 7 = 38 bytes for the five lines.
  EXPECT_EQ(box.read("db/comptable"), std::string("L,caf\xE9\r\nL,\0nul\r\nL,\x1B"
                                                  "esc\r\nL,>>=\r\nL,x\xD7y\r\n",
                                                  38));
}

TEST(Import, RunsReplaceTheIndexAndKeepEntryFiles) {
  Sandbox box;
  box.write("A", "f\n");
  box.write("B", "g\n");
  box.write("Empty", "");
  // The runs below share one sandbox, so each builds on the store the one before it left. Naming a
  // file twice is no error: its entries are listed twice and its file is written again.
  expectSuccess(box.run({"A", "A"}));
  EXPECT_EQ(box.read("db/comptable"), "A,f\r\nA,f\r\n");
  // An empty input adds nothing to the index. A is gone from the index, but its entry file is
  // still on the disk.
  expectSuccess(box.run({"B", "Empty"}));
  EXPECT_EQ(box.read("db/comptable"), "B,g\r\n");
  EXPECT_EQ(box.read("db/A/f"), "f\r\n");
  // A run without arguments still replaces the index, here with an empty one.
  expectSuccess(box.run({}));
  EXPECT_EQ(box.tree("db"), (Files{{"db/", ""},
                                   {"db/A/", ""},
                                   {"db/A/f", "f\r\n"},
                                   {"db/B/", ""},
                                   {"db/B/g", "g\r\n"},
                                   {"db/comptable", ""}}));
}

TEST(Import, NoArgumentsCreateTheStoreDirectory) {
  Sandbox box;
  expectSuccess(box.run({}, {{"QUIBBET_DATADIR", hp("new/deep/db")}}));
  EXPECT_EQ(
      box.tree("new"),
      (Files{
          {"new/", ""}, {"new/deep/", ""}, {"new/deep/db/", ""}, {"new/deep/db/comptable", ""}}));
}

// The failures of a run, each against a store holding an earlier index.
TEST(Import, FailureTable) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string report;
    Files added;  // store files the failed run still wrote
  };
  // A file that cannot be opened stops the run before anything is written, even when A comes
  // first, so all inputs are read before the first write. The last two rows fail on the content
  // instead, once writing has begun, so the entries before the bad one stay. The index is
  // untouched in both kinds.
  const Case cases[] = {
      {"missing last argument",
       {"A", "B", "Missing"},
       ioErrorReport(errnoRendering("Missing", "openFile", "does not exist", ENOENT)),
       {}},
      {"two unreadable, the first named",
       {"A", "nope1", "nope2"},
       ioErrorReport(errnoRendering("nope1", "openFile", "does not exist", ENOENT)),
       {}},
      {"empty argument",
       {"A", ""},
       ioErrorReport(errnoRendering("", "openFile", "does not exist", ENOENT)),
       {}},
      {"a directory", {"A", "dir"}, ioErrorReport(openDirectoryRendering("dir")), {}},
      {"below a file",
       {hp("A/x")},
       ioErrorReport(errnoRendering(hp("A/x"), "openFile", "does not exist", ENOENT)),
       {}},
      {"no word on the first line",
       {"A", "Blank"},
       programErrorReport("Prelude.head: empty list"),
       {{"db/A/", ""}, {"db/A/f", "f\r\n"}}},
      {"a lone parenthesis",
       {"Paren"},
       programErrorReport("Prelude.init: empty list"),
       {{"db/Paren/", ""}, {"db/Paren/ok", "ok\r\n  b\r\n"}}},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("A", "f\n");
    box.write("B", "g\n");
    box.write("Blank", "\nh\n");
    box.write("Paren", "ok\n  b\n( x\n");
    box.mkdir("dir");
    box.write("db/comptable", "Old,x\r\n");
    // The store is recorded before the run, old index included. Merging in the added files does
    // not replace an existing key, so a changed index would show.
    Files expected = box.tree("db");
    expected.insert(c.added.begin(), c.added.end());
    expectFailure(box.run(c.args), c.report);
    EXPECT_EQ(box.tree("db"), expected) << c.label;
  }
}

TEST(Import, AnEmptyNameCannotBeWritten) {
  Sandbox box;
  box.write("B", "g\n");
  box.write("Unit", "() unit\n");
  RunResult r = box.run({"B", "Unit"});
  EXPECT_EQ(r.status, 1);
  // The reason for opening a path that ends in a separator is left out of the comparison; just the
  // start of the report is checked.
  EXPECT_EQ(r.err.rfind(std::string(kProgram) + ": " + hp("db/Unit/") + ": openFile: ", 0), 0u)
      << r.err;
  // B's entry was written before Unit failed and stays. No directory is left for Unit, and no
  // index is made.
  EXPECT_EQ(box.tree("db"), (Files{{"db/", ""}, {"db/B/", ""}, {"db/B/g", "g\r\n"}}));
}

TEST(Import, EmptyStoreDirectoryIsRefused) {
  Sandbox box;
  box.write("A", "f\n");
  // The second argument does not exist, yet the report is about the store: the setting is checked
  // before any input is opened.
  expectFailure(box.run({"A", "Missing"}, {{"QUIBBET_DATADIR", ""}}),
                ioErrorReport("QUIBBET_DATADIR: invalid argument (the store directory is empty)"));
  EXPECT_EQ(box.tree(), (Files{{"A", "f\n"}}));
}

TEST(Import, DeviceNamesAreEscaped) {
  // A Windows input file cannot itself be named like a device, so the
  // module is "Dev" here; device module names are covered by unit tests.
  Sandbox box;
  // Blank lines keep these headings apart; without them they would form one entry. The match
  // ignores letter case and escapes the last character, so con becomes co%6E (n is 6E). null is no
  // device name and stays.
  box.write("Dev", "con x\n\nCOM1\n\naux\n\nLpt9\n\nnull\n");
  expectSuccess(box.run({"Dev"}));
  EXPECT_EQ(box.tree("db"),
            (Files{
                {"db/", ""},
                {"db/Dev/", ""},
                {"db/Dev/co%6E", "con x\r\n\r\n"},
                {"db/Dev/COM%31", "COM1\r\n\r\n"},
                {"db/Dev/au%78", "aux\r\n\r\n"},
                {"db/Dev/Lpt%39", "Lpt9\r\n\r\n"},
                {"db/Dev/null", "null\r\n"},
                {"db/comptable", "Dev,con\r\nDev,COM1\r\nDev,aux\r\nDev,Lpt9\r\nDev,null\r\n"},
            }));
}

TEST(Import, DefaultStoreIsBesideTheExecutable) {
  Sandbox box;
  box.write("A", "f\n");
  box.mkdir("bin");
  // The program is copied so that the store lands inside the sandbox and not beside the build's
  // own program. The copy sits in "bin" while the run starts in the sandbox root, which tells the
  // executable's directory from the current one.
  const std::filesystem::path copy = box.root() / "bin" / kProgram;
  std::filesystem::copy_file(programPath(), copy);
  // runProgram is used because run would put the store in "db" itself.
  expectSuccess(box.runProgram(copy.string(), {"A"}, {{"QUIBBET_DATADIR", std::nullopt}}));
  EXPECT_EQ(box.tree("bin/db"), (Files{{"bin/db/", ""},
                                       {"bin/db/A/", ""},
                                       {"bin/db/A/f", "f\r\n"},
                                       {"bin/db/comptable", "A,f\r\n"}}));
}

TEST(Import, AFileInPlaceOfTheStoreDirectory) {
  Sandbox box;
  box.write("A", "f\n");
  box.write("db", "not a directory");
  RunResult r = box.run({"A"});
  // The module directory cannot be made below a file: "does not exist" on
  // both builds, the record naming the module directory.
  expectFailure(
      r, ioErrorReport(errnoRendering(hp("db/A"), "createDirectory", "does not exist", ENOENT)));
}

TEST(Import, ExecutablePathLongerThan511Bytes) {
  Sandbox box;
  // Each step adds a separator and 60 characters, so single names stay short while the whole path
  // passes 511 bytes even before the program's name is added.
  std::filesystem::path dir = box.root();
  while (dir.string().size() < 520) dir /= std::string(60, 'd');
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(programPath(), dir / kProgram);
  RunResult r = box.runProgram((dir / kProgram).string(), {}, {{"QUIBBET_DATADIR", std::nullopt}});
  // Under wine, CreateProcess cannot start a program past MAX_PATH; started
  // from wine's own loader the report is the one expected here.
  if (kWindows && r.status == -1) GTEST_SKIP() << "cannot start a program at that path";
  expectFailure(r, ioErrorReport("user error (" + executablePathTooLongDetail() + ")"));
  EXPECT_FALSE(std::filesystem::exists(dir / "db"));
}

#ifdef _WIN32
TEST(ImportWindows, WildcardArgumentsAreExpanded) {
  Sandbox box;
  box.write("doc/a.txt", "f\n");
  box.write("doc/b.txt", "g\n");
  // The expanded names arrive in name order, and the extension is part of the module name.
  expectSuccess(box.run({"doc\\*.txt"}));
  EXPECT_EQ(box.read("db/comptable"), "a.txt,f\r\nb.txt,g\r\n");
  // A pattern that matches nothing is passed on as typed and then fails as a file name.
  RunResult r = box.run({"doc\\*.none"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("quibbet.exe: doc\\*.none: openFile: ", 0), 0u) << r.err;
}

#else
TEST(ImportLinux, SlashesBecomeSeparators) {
  Sandbox box;
  box.write("docs/Lists", "f\n");
  expectSuccess(box.run({"docs/Lists"}, {{"QUIBBET_DATADIR", box.root().string() + "/st"}}));
  EXPECT_EQ(box.read("st/comptable"), "Lists,f\r\n");
  EXPECT_EQ(box.read("st/Lists/f"), "f\r\n");
}

TEST(ImportLinux, ReadErrorAfterOpenIsReported) {
  Sandbox box;
  box.write("A", "f\n");
  // Reading a process's memory at offset 0 fails with EIO after the open.
  expectFailure(box.run({"A", "/proc/self/mem"}),
                ioErrorReport(errnoRendering("/proc/self/mem", "readFile", "hardware fault", EIO)));
  // There is no "db" at all: the store directory is not made until every input has been read.
  EXPECT_EQ(box.tree(), (Files{{"A", "f\n"}}));
}

// A write that fails part way (here the file size limit, as a full disk
// would) ends the run and keeps the earlier index.
TEST(ImportLinux, AFailedEntryWriteKeepsTheIndex) {
  Sandbox box;
  // The file for f takes 5 bytes (f, CR LF, CR LF) and fits the limit of 64; the one for g takes
  // 104 and does not. So the failure comes after one good write.
  box.write("A", "f\n\ng " + std::string(100, 'x') + "\n");
  box.write("db/comptable", "Old,x\r\n");
  expectFailure(box.run({"A"}, {}, 64),
                ioErrorReport(errnoRendering("db/A/g", "writeFile", "permission denied", EFBIG)));
  EXPECT_EQ(box.read("db/A/f"), "f\r\n\r\n");
  EXPECT_EQ(box.read("db/comptable"), "Old,x\r\n");
}

// A symbolic link at an entry's name is refused like any failed write,
// and what it points to is left as it was.
TEST(ImportLinux, ALinkAtAnEntrysNameIsNeverWrittenThrough) {
  Sandbox box;
  box.write("A", "f\n\ng\n");
  box.write("outside/mine", "keep\n");
  box.write("db/comptable", "Old,x\r\n");
  // The link needs its directory to exist beforehand. The importer accepts a module directory that
  // is already there, so the failure comes from the link itself.
  box.mkdir("db/A");
  std::filesystem::create_symlink(box.root() / "outside/mine", box.root() / "db/A/g");
  expectFailure(box.run({"A"}),
                ioErrorReport("db/A/g: openFile: inappropriate type (is a symbolic link)"));
  EXPECT_EQ(box.read("outside/mine"), "keep\n");
  EXPECT_EQ(box.read("db/comptable"), "Old,x\r\n");
}

TEST(ImportLinux, FileSizeLimitKeepsThePreviousIndexWhole) {
  Sandbox box;
  std::string text;
  // The largest entry file, entry199, takes 10 bytes for its heading and 4 for " -", 14 in all.
  // The index passes 16 bytes with its second line, since "Mod,entry0" and CR LF already take 12.
  for (int i = 0; i < 200; ++i) text += "entry" + std::to_string(i) + "\n -\n";
  box.write("Mod", text);
  const std::string old = "Old,x\r\n";
  box.write("db/comptable", old);
  // Every entry file fits in 16 bytes; the new index does not.
  RunResult r = box.run({"Mod"}, {}, 16);
  // The report names the index, not the temporary file it was writing.
  expectFailure(
      r, ioErrorReport(errnoRendering("db/comptable", "writeFile", "permission denied", EFBIG)));
  EXPECT_EQ(box.read("db/comptable"), old);
  Files tree = box.tree("db");
  // The last entry is on the disk, so the index is written after all the entries.
  EXPECT_EQ(tree.count("db/Mod/entry199"), 1u);
  // No name in the store may begin with a dot, so the temporary file must be gone after the
  // failure.
  for (const auto& [path, bytes] : tree) EXPECT_EQ(path.find("db/."), std::string::npos) << path;
}

#endif

}  // namespace
}  // namespace quibbet::e2e
