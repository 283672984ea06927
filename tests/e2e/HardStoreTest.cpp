// The reader on stores as they turn up: written to by an import at the same
// time, holding odd files, with a damaged index, or an export directory
// holding links. Every case ends with the whole text or a report, never an
// empty success or a hang.
#include <algorithm>
#include <atomic>
#include <thread>

#include "e2e/Harness.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

std::string lookupLine(const std::string& message) {
  return std::string(kLookup) + ": " + message + kNl;
}

// A lookup while imports rewrite the same entry in place: each lookup ends
// with the entry's whole text, or with status 1 and the report that the
// entry is being written; never status 0 with nothing.
TEST(HardStore, ALookupDuringAnImportShowsTheTextOrSaysSo) {
  Sandbox box;
  const std::string text = "sort list\n    Returns the list in ascending order.\n";
  box.write("Lists", text);
  ASSERT_EQ(box.run({"Lists"}).status, 0);
  std::atomic<bool> done{false};
  std::thread importer([&] {
    for (int i = 0; i < 150 && !done; ++i) box.run({"Lists"});
    done = true;
  });
  int shown = 0;
  for (int i = 0; i < 150 && !done; ++i) {
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{"Lists", "sort"}, {"Lists.sort"}}) {
      RunResult r = box.lookup(form);
      if (r.status == 0) {
        EXPECT_EQ(r.out, lines({"sort list", "    Returns the list in ascending order."}));
        ++shown;
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        const std::string empty = lookupLine(
            hp("db/Lists/sort") + ": readFile: the entry is empty (is an import running?)");
        // Windows: the writer holds the file alone; a reader that finds it
        // so for longer than its tries says so.
        const std::string held =
            std::string(kLookup) + ": " +
            errnoRendering(hp("db/Lists/sort"), "openFile", "permission denied", EACCES) + kNl +
            kNl;
        EXPECT_TRUE(r.err == empty || (kWindows && r.err == held)) << r.err;
      }
    }
  }
  done = true;
  importer.join();
  EXPECT_GT(shown, 0);
}

// Every form reads past a damaged line, warns once naming its number, and
// --check lists every one.
TEST(HardStore, DamagedIndexLinesAreNamedAndPassedOver) {
  struct Damage {
    const char* label;
    std::string line;
    std::string why;
  };
  const Damage damages[] = {
      {"a blank line", "", "no comma"},
      {"no comma", "Lists sort", "no comma"},
      {"a lone CR", "\r", "no comma"},
      {"an empty module", ",sort", "empty module"},
  };
  for (const Damage& d : damages) {
    Sandbox box;
    importExamples(box);
    std::string index = box.read("db/comptable");
    index.insert(index.find('\n') + 1, d.line + "\r\n");
    box.write("db/comptable", index);
    const std::string warning = lookupLine(hp("db/comptable") + ": line 2: " + d.why + " (" +
                                           kLookup + " --check lists them all)");
    const std::vector<std::vector<std::string>> forms{
        {}, {"Lists.sort"}, {"-s", "sort"}, {"-k", "ascending"}, {"--html", "site"},
    };
    for (const std::vector<std::string>& form : forms) {
      RunResult r = box.lookup(form);
      EXPECT_EQ(r.status, 0) << d.label << " " << (form.empty() ? "" : form[0]);
      EXPECT_NE(r.out, "") << d.label;
      EXPECT_EQ(r.err, warning) << d.label << " " << (form.empty() ? "" : form[0]);
    }
    RunResult check = box.lookup({"--check"});
    EXPECT_EQ(check.status, 1) << d.label;
    EXPECT_EQ(check.out, lines({"index: line 2"})) << d.label;
    EXPECT_EQ(check.err, "") << d.label;
  }
}

// An index read in pieces on several threads names its first damaged line
// by its number in the whole index, however deep it lies and whichever
// thread met it.
TEST(HardStore, ADamagedLineDeepInABigIndexIsNamedByItsNumber) {
  Sandbox box;
  importExamples(box);
  std::string index = box.read("db/comptable");
  const auto lineCount = [](const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  };
  for (int i = 0; i < 60000; ++i) index += "Lists,f" + std::to_string(i) + "\r\n";
  const std::size_t first = lineCount(index) + 1;
  index += "no comma\r\n";
  for (int i = 0; i < 60000; ++i) index += "Lists,g" + std::to_string(i) + "\r\n";
  const std::size_t second = lineCount(index) + 1;
  index += ",empty module\r\n";
  box.write("db/comptable", index);
  RunResult r = box.lookup({"-s", "sort"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, lines({"Lists.sort"}));
  EXPECT_EQ(r.err, lookupLine(hp("db/comptable") + ": line " + std::to_string(first) +
                              ": no comma (" + kLookup + " --check lists them all)"));
  // The entries the filler lines name are missing: their findings follow.
  const std::string findings =
      lines({"index: line " + std::to_string(first), "index: line " + std::to_string(second)});
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.out.substr(0, findings.size()), findings);
}

// A huge name gives a report of a few hundred bytes.
TEST(HardStore, HugeNamesAreCutInReports) {
  Sandbox box;
  importExamples(box);
  // As long as one argument may be (Linux: 128 KiB; Windows: 32 K characters).
  const std::string huge(kWindows ? 20000 : 100000, 'x');
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{huge}, {"Lists", huge}, {huge, "f"}, {"-s", huge}}) {
    RunResult r = box.lookup(form);
    EXPECT_EQ(r.status, 1);
    EXPECT_LT(r.err.size(), 1000u) << r.err.substr(0, 200);
    EXPECT_NE(r.err.find("xxx..."), std::string::npos) << r.err.substr(0, 200);
  }
}

// Module pages never take the module list's place, nor overflow a file name.
TEST(HardStore, EveryModuleHasAPageOfItsOwn) {
  Sandbox box;
  // Windows paths end at 260 characters: there no module name gets so long.
  const std::string longName(kWindows ? 120 : 240, 'L');
  box.write("index", "f x\n");
  box.write(longName, "g y\n");
  box.write("Lists", "h z\n");
  ASSERT_EQ(box.run({"index", longName, "Lists"}).status, 0);
  RunResult r = box.lookup({"--html", "site"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string list = box.read("site/index.html");
  EXPECT_NE(list.find("<h1>Modules</h1>"), std::string::npos);
  EXPECT_NE(list.find("inde%2578.html"), std::string::npos);
  EXPECT_EQ(box.read("site/inde%78.html").find("<h1>index</h1>") != std::string::npos, true);
  std::size_t pages = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(box.root() / "site")) {
    const std::string name = e.path().filename().string();
    if (name.size() > 5 && name.substr(name.size() - 5) == ".html") {
      EXPECT_LE(name.size(), 210u);
      ++pages;
    }
  }
  EXPECT_EQ(pages, 4u);  // the list and one page a module
}

#ifdef _WIN32
TEST(HardStore, AModuleNamedIndexInCapitalsHasItsOwnPage) {
  Sandbox box;
  box.write("Index", "f x\n");
  ASSERT_EQ(box.run({"Index"}).status, 0);
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  EXPECT_NE(box.read("site/index.html").find("<h1>Modules</h1>"), std::string::npos);
  EXPECT_NE(box.read("site/Inde%78.html").find("<h1>Index</h1>"), std::string::npos);
}
#endif

// The export replaces a link in its directory, never what it points to.
TEST(HardStore, TheExportNeverWritesThroughALink) {
  Sandbox box;
  importExamples(box);
  box.write("outside/mine", "keep\n");
  box.mkdir("site");
  std::error_code error;
  fs::create_symlink(box.root() / "outside" / "mine", box.root() / "site" / "Lists.html", error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  fs::create_symlink(box.root() / "outside" / "made", box.root() / "site" / "index.html", error);
  ASSERT_FALSE(error) << error.message();
  RunResult r = box.lookup({"--html", "site"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("outside/mine"), "keep\n");
  EXPECT_FALSE(fs::exists(box.root() / "outside" / "made"));
  EXPECT_FALSE(fs::is_symlink(box.root() / "site" / "Lists.html"));
  EXPECT_NE(box.read("site/Lists.html").find("<h1>Lists</h1>"), std::string::npos);
  EXPECT_NE(box.read("site/index.html").find("<h1>Modules</h1>"), std::string::npos);
}

// An export over an earlier one leaves alone what it would write again,
// and a link holding the very text of a page is still replaced.
TEST(HardStore, TheExportOverAnEarlierOneWritesOnlyWhatChanged) {
  Sandbox box;
  importExamples(box);
  ASSERT_EQ(box.lookup({"--html", "first"}).status, 0);
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  // Each file a year old, as the file system keeps the time.
  std::map<std::string, fs::file_time_type> old;
  for (const auto& file : fs::directory_iterator(box.root() / "site")) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    old[file.path().filename().string()] = fs::last_write_time(file);
  }
  auto rewritten = [&] {
    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(box.root() / "site")) {
      const std::string name = file.path().filename().string();
      if (!old.count(name) || fs::last_write_time(file) != old[name]) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  EXPECT_EQ(rewritten(), std::vector<std::string>{});

  // A new module: its page, the index and the names change; the other
  // modules' pages stay.
  box.write("more/Zip", "zipWith f a b\n  Pairs them up.\n");
  ASSERT_EQ(box.run({hp("examples/Lists"), hp("examples/Text.Util"), hp("examples/Geometry"),
                     hp("more/Zip")})
                .status,
            0);
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  const std::vector<std::string> changed = rewritten();
  for (const char* name : {"Zip.html", "names.js", "index.html"}) {
    EXPECT_NE(std::find(changed.begin(), changed.end(), name), changed.end()) << name;
  }
  for (const char* name : {"Geometry.html", "Lists.html", "Text%2EUtil.html", "quibbet.js"}) {
    EXPECT_TRUE(fs::exists(box.root() / "site" / name)) << name;
    EXPECT_EQ(std::find(changed.begin(), changed.end(), name), changed.end()) << name;
  }

  std::error_code error;
  fs::remove(box.root() / "site" / "Geometry.html");
  fs::create_symlink(box.root() / "first" / "Geometry.html", box.root() / "site" / "Geometry.html",
                     error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  EXPECT_FALSE(fs::is_symlink(box.root() / "site" / "Geometry.html"));
  EXPECT_EQ(box.read("site/Geometry.html"), box.read("first/Geometry.html"));
}

#ifndef _WIN32
// A FIFO or a directory in an entry's place: a report, never a hang; the
// forms over many entries go on with the others and end with status 1.
TEST(HardStoreLinux, OddFilesAreFindingsNotHangs) {
  struct Odd {
    const char* label;
    const char* detail;
    void (*make)(const fs::path&);
  };
  const Odd odds[] = {
      {"a FIFO", "is a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"a directory", "is a directory", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const Odd& odd : odds) {
    Sandbox box;
    importExamples(box);
    fs::remove(box.root() / "db/Lists/sort");
    odd.make(box.root() / "db/Lists/sort");
    const std::string report =
        "db/Lists/sort: openFile: inappropriate type (" + std::string(odd.detail) + ")";
    RunResult entry = box.lookup({"Lists", "sort"});
    EXPECT_EQ(entry.status, 1) << odd.label;
    EXPECT_EQ(entry.err, lookupLine(report) + "\n") << odd.label;
    RunResult apropos = box.lookup({"-k", "list"});
    EXPECT_EQ(apropos.status, 1) << odd.label;
    EXPECT_EQ(apropos.err, lookupLine(report)) << odd.label;
    EXPECT_NE(apropos.out.find("Lists.nub"), std::string::npos) << odd.label;
    RunResult html = box.lookup({"--html", "site"});
    EXPECT_EQ(html.status, 1) << odd.label;
    EXPECT_EQ(html.err, lookupLine(report)) << odd.label;
    EXPECT_NE(box.read("site/Lists.html").find("its file cannot be read"), std::string::npos);
    RunResult check = box.lookup({"--check"});
    EXPECT_EQ(check.status, 1) << odd.label;
    EXPECT_EQ(check.out, lines({"type: Lists.sort"})) << odd.label;
  }
}

TEST(HardStoreLinux, StrayAndMisnamedFilesAreFindings) {
  Sandbox box;
  importExamples(box);
  box.write("db/notes.txt", "mine\n");
  box.write("db/Lists/%73ort", "sort again\n");
  RunResult modules = box.lookup({});
  EXPECT_EQ(modules.out, lines({"Geometry", "Lists", "Text.Util"}));
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out, lines({"stray: notes.txt", "name: Lists/%73ort"}));
  RunResult json = box.lookup({"--check", "--format=json"});
  EXPECT_EQ(json.out,
            "[{\"kind\":\"stray\",\"module\":\"notes.txt\",\"name\":\"\"},"
            "{\"kind\":\"name\",\"module\":\"Lists\",\"name\":\"%73ort\"}]\n");
}
#endif

TEST(HardStore, ARepeatedOptionTakesItsLastValue) {
  Sandbox box;
  importExamples(box);
  RunResult r = box.lookup({"-s", "sort", "-s", "nub"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, lines({"Lists.nub"}));
  RunResult f = box.lookup({"--format=json", "--format=tsv", "Lists"});
  EXPECT_EQ(f.out.find('['), std::string::npos);
}

}  // namespace
}  // namespace quibbet::e2e

namespace quibbet::e2e {
namespace {

// An entry too big to copy is searched where it lies on the disk: CR LF
// line ends, a lone CR kept, and a byte 26 ending the text as text mode
// ends it, on both builds.
TEST(HardStore, AHugeEntryIsSearchedAsItsText) {
  Sandbox box;
  std::string big = "big x\r\n";
  while (big.size() < (3u << 20)) big.append("    lorem ipsum dolor sit amet tt\r\n");
  big.append("    the Needle\rline\r\n");
  while (big.size() < (6u << 20)) big.append("    lorem ipsum dolor sit amet tt\r\n");
  big.append("\x1A    after the end xyzzy\r\n");
  box.write("db/Huge/big", big);
  box.write("db/comptable", "Huge,big\r\n");
  RunResult found = box.lookup({"-k", "NEEDLE", "--format=tsv"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            lines({"Huge\tbig\tHuge.big\t    the Needle\\rline\tlorem ipsum dolor sit amet tt"}));
  RunResult cut = box.lookup({"-k", "xyzzy"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, std::string(kLookup) + ": nothing matches xyzzy" + kNl);
}

}  // namespace
}  // namespace quibbet::e2e

namespace quibbet::e2e {
namespace {

// The site directory: an export removes the files of the site that the
// last export wrote and this one does not (the parts of a module that
// shrank, the page of a module gone), and nothing else of any name.
TEST(HardStore, TheExportRemovesOnlyItsOwnOldFiles) {
  Sandbox box;
  std::string grow;
  for (int i = 0; i < 4500; ++i) grow.append("g").append(std::to_string(i)).append(" x\n  text\n");
  box.write("docs/Grow", grow);
  box.write("docs/Gone", "gone x\n  soon gone\n");
  ASSERT_EQ(box.run({hp("docs/Grow"), hp("docs/Gone")}).status, 0);
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  for (const char* name : {"Grow-p2.html", "Grow-p3.html", "Gone.html"}) {
    ASSERT_TRUE(fs::exists(box.root() / "site" / name)) << name;
  }
  box.write("site/notes.html", "mine");
  box.write("site/.hidden-mine", "mine");
  box.mkdir("site/old.html");
  box.write("docs/Grow", "g0 x\n  text\n");
  fs::remove_all(box.root() / "db");
  ASSERT_EQ(box.run({hp("docs/Grow")}).status, 0);
  RunResult r = box.lookup({"--html", "site"});
  ASSERT_EQ(r.status, 0) << r.err;
  const struct {
    const char* name;
    bool stays;
  } after[] = {{"Grow.html", true},  {"Grow-p2.html", false}, {"Grow-p3.html", false},
               {"Gone.html", false}, {"notes.html", true},    {".hidden-mine", true},
               {"old.html", true},   {"index.html", true}};
  for (const auto& file : after) {
    EXPECT_EQ(fs::exists(box.root() / "site" / file.name), file.stays) << file.name;
  }
  EXPECT_EQ(box.read("site/notes.html"), "mine");
}

#ifndef _WIN32
// Names that look like the export's temporary files, made by the user, of
// the very process id the export then runs as: left alone, and never a
// reason to stop.
TEST(HardStoreLinux, TheExportLeavesHiddenNamesOfItsOwnProcessIdAlone) {
  Sandbox box;
  importExamples(box);
  ASSERT_EQ(box.lookup({"--html", "site"}).status, 0);
  const std::string script =
      "echo precious > \"site/.thesis draft-$$\"; mkdir \"site/.index.html-$$\" "
      "\"site/.index.html.quibbet-$$.tmp\"; exec \"$0\" --html site";
  RunOptions options;
  options.env["QUIBBET_DATADIR"] = "db";
  RunResult r = box.runProgram("/bin/sh", {"-c", script, lookupPath()}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  int mine = 0;
  for (const auto& file : fs::directory_iterator(box.root() / "site")) {
    const std::string name = file.path().filename().string();
    if (name.rfind(".thesis draft-", 0) == 0) {
      ++mine;
      EXPECT_EQ(box.read("site/" + name), "precious\n");
    }
    if (name.rfind(".index.html", 0) == 0) {
      ++mine;
      EXPECT_TRUE(file.is_directory()) << name;
    }
  }
  EXPECT_EQ(mine, 3);
}
#endif

}  // namespace
}  // namespace quibbet::e2e
