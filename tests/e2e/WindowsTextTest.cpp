// Text as Windows users' tools write it, on both builds: UTF-16 files
// (Notepad's "Unicode", PowerShell 5's ">"), and bytes no file name can
// hold.
#include <filesystem>
#include <fstream>

#include "e2e/Harness.h"

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

// UTF-8 text as UTF-16 with its byte-order mark, line ends CR LF as
// Windows tools write them. Only characters below U+10000 and one pair.
std::string utf16(std::string_view utf8, bool bigEndian) {
  std::u32string chars;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t code = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (code == '\n') chars.push_back('\r');
    chars.push_back(code);
    i += static_cast<std::size_t>(n);
  }
  std::string out;
  auto unit = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  };
  unit(0xFEFF);
  for (char32_t c : chars) {
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// "Ě" is U+011A: one of its bytes is a Ctrl-Z, which must not end the text.
const std::string kText = "caf\xC3\xA9 x\n    \xE2\x82\xAC \xC4\x9A \xF0\x9F\x98\x80 done.\n";

TEST(WindowsText, AUtf16FileIsItsTextUnderTheUpdater) {
  for (bool bigEndian : {false, true}) {
    Sandbox box;
    box.write("docs/Uni", utf16(kText, bigEndian));
    RunResult r = box.update({hp("docs/Uni")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, lines({"Uni: 0 changed, 1 new, 0 removed, 0 unchanged"}));
    EXPECT_EQ(box.read("db/comptable"), "Uni,caf\xC3\xA9\r\n");
    EXPECT_EQ(box.read("db/Uni/caf\xC3%A9"),
              "caf\xC3\xA9 x\r\n    \xE2\x82\xAC \xC4\x9A \xF0\x9F\x98\x80 done.\r\n");
    EXPECT_EQ(box.lookup({"-k", "done", "--format=tsv"}).status, 0);
  }
}

// The importer refuses a UTF-16 file before its index changes; the
// updater refuses a name holding a NUL byte, which the importer writes as
// its encoding (%00).
TEST(WindowsText, Utf16ForTheImporterAndNulNamesForTheUpdaterAreRefused) {
  Sandbox box;
  box.write("docs/Uni", utf16(kText, false));
  box.write("db/comptable", "Old,x\r\n");
  expectFailure(
      box.run({hp("docs/Uni")}),
      ioErrorReport(hp("docs/Uni") + ": readFile: invalid argument (the file is UTF-16; "
                                     "save it as UTF-8, or import it with quibbet-update)"));
  EXPECT_EQ(box.read("db/comptable"), "Old,x\r\n");

  box.write("docs/Names", std::string("ok\n    fine\nna\0me x\n", 20));
  RunResult r = box.update({hp("docs/Names")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(kUpdate) + ": " + hp("docs/Names") +
                       ": line 3: the name holds a NUL byte (is the file UTF-16, or no text?): " +
                       std::string("na\0me", 5) + kNl);
  EXPECT_EQ(box.read("db/comptable"), "Old,x\r\n");
  EXPECT_FALSE(fs::exists(box.root() / "db/Names"));
}

// Text that is not UTF-8 is read as Windows-1252 in every form: JSON, TSV,
// -k's matching and the site.
TEST(WindowsText, TextThatIsNotUtf8IsWindows1252) {
  Sandbox box;
  box.write("docs/Quotes", "say x\n    \x93quoted\x94 \x80 euro \x8Akoda\n");
  ASSERT_EQ(box.run({hp("docs/Quotes")}).status, 0);
  const std::string shown = "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC euro";
  RunResult json = box.lookup({"-k", "euro", "--format=json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(shown), std::string::npos) << json.out;
  RunResult tsv = box.lookup({"-k", "quoted", "--format=tsv"});
  EXPECT_NE(tsv.out.find("\x93quoted\x94"), std::string::npos) << tsv.out;  // a pipe gets the bytes
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  EXPECT_NE(box.read("site/Quotes.html").find(shown), std::string::npos);
  // Its capitals above U+00FF fold as Latin-1's do: "šKODA" finds "Škoda".
  RunOptions typed;
  typed.wide = true;
  typed.env["QUIBBET_DATADIR"] = "db";
  EXPECT_EQ(box.runProgram(lookupPath(), {"-k", "\xC5\xA1KODA"}, typed).out, lines({"Quotes.say"}));
#ifndef _WIN32
  // The euro sign typed in UTF-8 finds the byte 0x80.
  EXPECT_EQ(box.lookup({"-k", "\xE2\x82\xAC"}).out, lines({"Quotes.say"}));
#endif
}

// A file of the store named in a message, as the system writes paths.
TEST(WindowsText, AStoreFileInAMessageHasTheSystemsSeparator) {
  Sandbox box;
  box.write("docs/Lists", "sort x\n  Sorts.\n");
  ASSERT_EQ(box.run({hp("docs/Lists")}).status, 0);
  box.write("db/Lists/%73ort", "sort again\n");
#ifdef _WIN32
  const std::string path = "Lists\\%73ort";
#else
  const std::string path = "Lists/%73ort";
#endif
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, lines({"name: " + path}));
}

// Where the default store beside the program cannot be made (under
// Program Files, or a file in its place), the updater says the way out.
TEST(WindowsUse, ADefaultStoreThatCannotBeMadeNamesTheVariable) {
  Sandbox box;
  box.write("docs/A", "f\n");
  box.mkdir("bin");
  const fs::path copy = box.root() / "bin" / kUpdate;
  fs::copy_file(updatePath(), copy);
  box.write("bin/db", "not a folder");
  RunResult r = box.runProgram(copy.string(), {hp("docs/A")}, {{"QUIBBET_DATADIR", std::nullopt}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(kUpdate) + ": cannot make the store " +
                       (box.root() / "bin" / "db").string() +
                       " (already exists): set QUIBBET_DATADIR to a folder of your own, or put "
                       "the programs where you can write" +
                       kNl);
}

#ifdef _WIN32
// Names the ANSI code page cannot spell are modules like any other for
// the updater and the reader, stored in UTF-8: in a tree, as FILE
// arguments, as typed names, for --remove and as the store's own folder.
// The importer keeps refusing them as arguments.
TEST(WindowsUse, NamesTheCodePageCannotSpellAreModulesOfTheUpdaterAndTheReader) {
  const std::string japan = "\xE6\x97\xA5\xE6\x9C\xAC", emoji = "emoji\xF0\x9F\x98\x80";
  Sandbox box;
  box.write("docs/Plain", "f x\n");
  box.mkdir("docs");
  // Spelt by the code page: read in it, as before.
  std::ofstream(box.root() / "docs" / fs::path(L"R\u00E9sum\u00E9")) << "h z\n";
  for (const wchar_t* name : {L"\u65E5\u672C", L"emoji\U0001F600"}) {
    std::ofstream(box.root() / "docs" / fs::path(name)) << "g y\n    Text of g.\n";
  }
  RunOptions wide;
  wide.wide = true;
  wide.env["QUIBBET_DATADIR"] = "db";
  RunResult r = box.runProgram(updatePath(), {"docs"}, wide);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.read("db/comptable"),
            "Plain,f\r\nR\xE9sum\xE9,h\r\n" + emoji + ",g\r\n" + japan + ",g\r\n");
  EXPECT_EQ(box.runProgram(lookupPath(), {japan, "g"}, wide).out, lines({"g y", "    Text of g."}));
  EXPECT_EQ(box.runProgram(lookupPath(), {"-s", "g"}, wide).out,
            lines({emoji + ".g", japan + ".g"}));
  EXPECT_EQ(box.runProgram(lookupPath(), {"--check"}, wide).status, 0);

  RunResult removed = box.runProgram(updatePath(), {"--remove", japan}, wide);
  EXPECT_EQ(removed.status, 0) << removed.err;
  RunResult again = box.runProgram(updatePath(), {"docs\\" + emoji, "docs\\" + japan}, wide);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, lines({emoji + ": 0 changed, 0 new, 0 removed, 1 unchanged",
                              japan + ": 0 changed, 1 new, 0 removed, 0 unchanged"}));

  RunOptions ownStore = wide;
  ownStore.env["QUIBBET_DATADIR"] = japan;
  EXPECT_EQ(box.runProgram(updatePath(), {"-q", "docs\\Plain"}, ownStore).status, 0);
  EXPECT_EQ(box.runProgram(lookupPath(), {"Plain", "f"}, ownStore).out, lines({"f x"}));
  EXPECT_TRUE(fs::exists(box.root() / fs::path(L"\u65E5\u672C") / "comptable"));

  expectFailure(box.runWith({"docs\\" + japan}, wide),
                ioErrorReport("docs\\??: invalid argument (the ANSI code page cannot spell this "
                              "argument)"));
}

// Paths past 260 characters, for the store and for the documentation, in
// all three programs.
TEST(WindowsUse, AStoreAndDocumentationDeepInATree) {
  Sandbox box;
  std::string deep;
  while (deep.size() < 300) deep += "a-folder-with-a-long-name\\";
  const std::string docs = deep + "docs";
  const std::string store = (box.root() / deep).string() + "db";
  fs::create_directories(fs::path(L"\\\\?\\" + (box.root() / docs).wstring()));
  std::ofstream(fs::path(L"\\\\?\\" + (box.root() / docs / "Deep").wstring()))
      << "far x\n    Down the tree.\n";
  const std::map<std::string, std::optional<std::string>> env{{"QUIBBET_DATADIR", store}};
  RunResult imported = box.run({docs + "\\Deep"}, env);
  EXPECT_EQ(imported.status, 0) << imported.err;
  RunResult updated = box.update({"-q", docs}, env);
  EXPECT_EQ(updated.status, 0) << updated.err;
  RunResult found = box.lookup({"Deep", "far"}, env);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, lines({"far x", "    Down the tree."}));
  RunResult check = box.lookup({"--check"}, env);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// "/" is a separator on Windows: the module is the file's name alone.
TEST(WindowsUse, ForwardSlashesSeparateTheModuleFromItsFolder) {
  Sandbox box;
  box.write("docs/Mod1", "f x\n");
  const std::string absolute = (box.root() / "docs").generic_string() + "/Mod1";
  for (const std::string& path : {std::string("docs/Mod1"), absolute}) {
    for (const bool update : {false, true}) {
      fs::remove_all(box.root() / "db");
      RunResult r = update ? box.update({"-q", path}) : box.run({path});
      EXPECT_EQ(r.status, 0) << path << ": " << r.err;
      EXPECT_EQ(box.read("db/comptable"), "Mod1,f\r\n") << path;
    }
  }
}
#endif

}  // namespace
}  // namespace quibbet::e2e
