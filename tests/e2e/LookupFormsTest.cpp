// Every form of quibbet-lookup against stores of every shape, on both
// builds, and a full disk under every form natively.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "e2e/Harness.h"

#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

// One command line and what it must give. The output lines carry no line ends; lines() adds the
// host's own before the comparison.
struct Form {
  std::vector<std::string> args;
  int status;
  std::vector<std::string> out;  // lines
  std::vector<std::string> err;  // lines, each after "quibbet-lookup: " unless it begins with "|"
  // Where Windows differs (case twins share one file there).
  std::optional<std::vector<std::string>> windowsOut = std::nullopt;
};

// A store and the forms to try on it. make runs once in a new sandbox, and the forms then share
// that store in order, so a form must not change it.
struct Store {
  const char* label;
  std::function<void(const Sandbox&)> make;
  std::vector<Form> forms;
};

std::string errLines(const std::vector<std::string>& err) {
  std::vector<std::string> full;
  for (const std::string& line : err) {
    // A leading "|" marks a follow-up line that the program prints without its name. "|did you
    // mean: Lists.sort?" loses just the bar, while "nothing matches srtby" gets "quibbet-lookup: "
    // in front, or the .exe name on Windows.
    full.push_back(line.rfind("|", 0) == 0 ? line.substr(1) : std::string(kLookup) + ": " + line);
  }
  return lines(full);
}

// Writes the files and imports them in one run. The arguments follow the map's byte order, so the
// index lists the modules in that order too, not in the order of the initializer.
void importFiles(const Sandbox& box, const std::map<std::string, std::string>& files) {
  std::vector<std::string> args;
  for (const auto& [name, text] : files) {
    box.write(name, text);
    args.push_back(hp(name));
  }
  RunResult r = box.run(args);
  // A failed ASSERT returns from this helper alone; the calling test goes on with whatever store
  // there is.
  ASSERT_EQ(r.status, 0) << r.err;
}

const std::string kSortText =
    "Returns the list in ascending order. Equal elements keep their order.";

// The -s rows show the matching: the letters must occur in order but may have gaps, so "wrds"
// finds words and unwords. For "s", names that begin with the pattern (sort, splitOn) come before
// names that merely hold it. A dotted argument is split into module and entry, and an operator may
// be given with or without its parentheses.
const Store kStores[] = {
    {"ordinary",
     [](const Sandbox& box) { importExamples(box); },
     {
         {{}, 0, {"Geometry", "Lists", "Text.Util"}, {}},
         {{"Lists"}, 0, {"!!", "++", "find", "nub", "sort"}, {}},
         {{"Lists", "sort"}, 0, {"sort list", "    " + kSortText, ""}, {}},
         {{"Lists.sort"}, 0, {"sort list", "    " + kSortText, ""}, {}},
         {{"Lists.++"}, 0, {"(++) xs ys", "    Appends two lists.", ""}, {}},
         {{"Lists.(++)"}, 0, {"(++) xs ys", "    Appends two lists.", ""}, {}},
         {{"Text.Util.<+>"},
          0,
          {"(<+>) a b", "    Joins two texts with one blank between them.", ""},
          {}},
         {{"-s", "srtby"}, 1, {}, {"nothing matches srtby"}},
         {{"-s", "wrds"}, 0, {"Text.Util.unwords", "Text.Util.words"}, {}},
         {{"-s", "s"},
          0,
          {"Lists.sort", "Text.Util.splitOn", "Geometry.distance", "Text.Util.unwords",
           "Text.Util.words"},
          {}},
         {{"--check"}, 0, {}, {}},
         {{""}, 1, {}, {"no module named ''"}},
         {{" "}, 1, {}, {"no module named ' '"}},
         {{"", "sort"}, 1, {}, {"no module named ''"}},
         {{"Lists", ""}, 1, {}, {"Lists has no entry ''"}},
         {{"Lists.srt"}, 1, {}, {"Lists has no entry srt", "|did you mean: Lists.sort?"}},
         {{"Lists", "fnd"}, 1, {}, {"Lists has no entry fnd", "|did you mean: Lists.find?"}},
     }},
    {"stale and missing entries",
     [](const Sandbox& box) {
       // The store is put at odds with its index in three ways: a file the index does not list, a
       // listed file that is gone, and a module directory without entries. The listings below
       // follow the disk, so they show old and Gone but not sort; --check compares the disk with
       // the index and names all three.
       importExamples(box);
       box.write("db/Lists/old", "old x\r\n");
       fs::remove(box.root() / "db/Lists/sort");
       box.mkdir("db/Gone");
     },
     {
         {{}, 0, {"Geometry", "Gone", "Lists", "Text.Util"}, {}},
         {{"Lists"}, 0, {"!!", "++", "find", "nub", "old"}, {}},
         {{"Lists", "old"}, 0, {"old x"}, {}},
         {{"Lists.sort"}, 1, {}, {"the index lists Lists.sort but its file is missing"}},
         // What was typed is never offered back.
         {{"Lists", "sort"}, 1, {}, {"Lists has no entry sort"}},
         {{"Gone"}, 1, {}, {"no entry in module Gone"}},
         {{"--check"}, 1, {"missing: Lists.sort", "stale: Lists.old", "empty: Gone"}, {}},
     }},
    {"a name given twice in one file, as the importer lists it",
     [](const Sandbox& box) {
       // The module is json, the last part of the path. glob has two index lines but one file,
       // which holds the second text, so a lookup gives that one and --check reports the name with
       // status 1.
       importFiles(box, {{"a/json", "glob x\n    first\n\nglob y\n    second\n\ndumps\n    d\n"}});
     },
     {
         {{"json", "glob"}, 0, {"glob y", "    second", ""}, {}},
         {{"--check"}, 1, {"twice: json.glob"}, {}},
         {{"--check", "--format=tsv"}, 1, {"twice\tjson\tglob"}, {}},
     }},
    {"case twins",
     [](const Sandbox& box) {
       // The inputs lie in two directories because Lists and lists could not both exist in one
       // where letter case is ignored. The directory is not part of the module name, so the twins
       // meet in the store.
       importFiles(box, {{"a/Lists", "sort x\n\nSort y\n"}, {"b/lists", "zip\n"}});
     },
     {
         {{}, 0, {"Lists", "lists"}, {}},
         {{"-s", "SORT"}, 0, {"Lists.Sort", "Lists.sort"}, {}},
         // Notes on Linux, where each name has a file of its own.
         {{"--check"},
          kWindows ? 1 : 0,
          {"case: Lists lists (a note: one directory where letter case is ignored, as on Windows)",
           "case: Lists.Sort Lists.sort (a note: one file where letter case is ignored, as on "
           "Windows; quibbet-update keeps them apart)"},
          {},
          // One directory, one file for both names there; no file of it
          // is stale, each being one module's or the other's.
          std::vector<std::string>{
              "case: Lists lists (one directory here: their entries mix)",
              "case: Lists.Sort Lists.sort (one file here: one text is lost; quibbet-update keeps "
              "them apart)"}},
     }},
    {"lower-case modules",
     [](const Sandbox& box) {
       // Byte order would put Zed first, as capitals sort before small letters. The listing
       // ignores letter case, so utils comes first.
       importFiles(box, {{"utils", "trim s\n"}, {"Zed", "z\n"}});
     },
     {
         {{}, 0, {"utils", "Zed"}, {}},
         {{"utils"}, 0, {"trim"}, {}},
         {{"utils.trim"}, 0, {"trim s"}, {}},
     }},
    {"Latin-1 and UTF-8 names",
     [](const Sandbox& box) {
       // Both names read "Café", one in Latin-1 and one in UTF-8. They differ in bytes and so stay
       // two modules. The -s row shows that ignoring letter case reaches beyond ASCII: C9 in the
       // pattern matches E9 in the name.
       importFiles(box, {{"Caf\xE9", "r\xE9sum\xE9 x\n"}, {"Caf\xC3\xA9", "na\xC3\xAFve y\n"}});
     },
     {
         {{}, 0, {"Caf\xC3\xA9", "Caf\xE9"}, {}},
         {{"-s", "R\xC9SUM"}, 0, {"Caf\xE9.r\xE9sum\xE9"}, {}},
         {{"Caf\xC3\xA9.na\xC3\xAFve"}, 0, {"na\xC3\xAFve y"}, {}},
         {{"-k", "Y"}, 0, {"Caf\xC3\xA9.na\xC3\xAFve"}, {}},
     }},
};

TEST(LookupForms, EveryFormOnEveryStore) {
  for (const Store& store : kStores) {
    Sandbox box;
    store.make(box);
    for (const Form& form : store.forms) {
      // The label names the store and puts every argument in brackets, so that an empty argument
      // or a single blank can be seen in a failure.
      std::string label = std::string(store.label) + ":";
      for (const std::string& a : form.args) label += " [" + a + "]";
      RunResult r = box.lookup(form.args);
      EXPECT_EQ(r.status, form.status) << label;
      // The Windows lines are used just where a form gives them; the other forms expect the same
      // output on both builds.
      EXPECT_EQ(r.out, lines(kWindows && form.windowsOut ? *form.windowsOut : form.out)) << label;
      EXPECT_EQ(r.err, errLines(form.err)) << label;
    }
  }
}

// Apropos reads the entry files on many threads: the same bytes on one.
TEST(LookupForms, AproposGivesTheSameOutputOnOneThreadAndOnMany) {
  Sandbox box;
  std::map<std::string, std::string> files;
  for (int m = 0; m < 6; ++m) {
    std::string text;
    for (int e = 0; e < 80; ++e) {
      text += "f";
      // 37 and 80 have no common factor, so the 80 steps give each number from 0 to 79 once, but
      // out of order: 0, 37, 74, 31 and so on. No name is given twice, and the order of the text
      // is not that of the numbers.
      text += std::to_string((e * 37) % 80);
      // Every fourth entry lacks the word, which leaves 60 matches out of 80 in each module.
      // "Word" is searched for as "word", so letter case must not matter.
      text += e % 4 ? " x\n  a Word here\n" : " x\n  none\n";
    }
    files[std::string("M").append(std::to_string(m))] = text;
  }
  importFiles(box, files);
  // Both removed entries held the word: f3 comes from e = 39 and f70 from e = 30, and neither is a
  // multiple of 4. That is why the count below is 6 * 60 - 2 = 358.
  fs::remove(box.root() / "db/M2/f3");
  fs::remove(box.root() / "db/M4/f70");
  RunResult one = box.lookup({"-k", "word"}, {{"QUIBBET_THREADS", "1"}});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 6 * 60 - 2);
  // Missing files are reported in a fixed order and do not change the status: the other matches
  // are still shown with status 0.
  EXPECT_EQ(one.err, errLines({"the index lists M2.f3 but its file is missing",
                               "the index lists M4.f70 but its file is missing"}));
  // The run on one thread is the reference, so the order of results and of messages must not
  // depend on which thread finishes first.
  for (const char* threads : {"2", "8", "16"}) {
    RunResult many = box.lookup({"-k", "word"}, {{"QUIBBET_THREADS", threads}});
    EXPECT_EQ(many.status, one.status) << threads;
    EXPECT_EQ(many.out, one.out) << threads;
    EXPECT_EQ(many.err, one.err) << threads;
  }
}

// --format for tools: JSON always valid (Latin-1 bytes become their
// characters), tab-separated fields with tabs, line feeds and backslashes
// escaped.
TEST(LookupForms, FormatsForTools) {
  Sandbox box;
  importFiles(box, {{"Caf\xE9", "r\xE9sum\xE9 x\n\tone\ttwo \\ three\n"}, {"M", "f\n"}});
  // A file the index does not list, so that --check has a finding to print in either format. It is
  // removed further down for the clean case.
  box.write("db/M/old", "old\r\n");
  // JSON output must be UTF-8, so the Latin-1 byte E9 is expected there as C3 A9. The
  // tab-separated rows keep the single byte.
  const std::string cafe = "Caf\xC3\xA9", resume = "r\xC3\xA9sum\xC3\xA9";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // one line
  };
  // The expected texts are escaped twice, once by the format and once as C++ literals: "\\t" is a
  // backslash and a t in the output, "\t" a real tab between fields. The summary drops the line's
  // indentation, while the matching line of -k keeps its leading tab in escaped form. The text
  // field has plain line feeds although the store holds CR LF.
  const Case cases[] = {
      {{"--format=json"}, 0, "[\"" + cafe + "\",\"M\"]"},
      {{"--format", "json", "Caf\xE9"}, 0, "[\"" + resume + "\"]"},
      {{"--format=json", "-s", "SUM"},
       0,
       "[{\"module\":\"" + cafe + "\",\"name\":\"" + resume + "\",\"shown\":\"" + cafe + "." +
           resume + "\",\"summary\":\"one\\ttwo \\\\ three\"}]"},
      {{"--format=json", "Caf\xE9", "r\xE9sum\xE9"},
       0,
       "{\"module\":\"" + cafe + "\",\"name\":\"" + resume + "\",\"text\":\"" + resume +
           " x\\n\\tone\\ttwo \\\\ three\\n\"}"},
      {{"--format=json", "--check"}, 1, "[{\"kind\":\"stale\",\"module\":\"M\",\"name\":\"old\"}]"},
      // -k's results carry their first matching line.
      {{"--format=tsv", "-k", "TWO"},
       0,
       "Caf\xE9\tr\xE9sum\xE9\tCaf\xE9.r\xE9sum\xE9\t\\tone\\ttwo \\\\ three\tone\\ttwo \\\\ "
       "three"},
      {{"--format=tsv", "Caf\xE9.r\xE9sum\xE9"},
       0,
       "Caf\xE9\tr\xE9sum\xE9\tr\xE9sum\xE9 x\\n\\tone\\ttwo \\\\ three\\n"},
      {{"--format=tsv", "--check"}, 1, "stale\tM\told"},
  };
  for (const Case& c : cases) {
    RunResult r = box.lookup(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(r.out, lines({c.out})) << c.args.back();
    EXPECT_EQ(r.err, "") << c.args.back();
  }
  fs::remove(box.root() / "db/M/old");
  // A clean store still gives an empty array, so a tool can parse the output whatever the result.
  RunResult clean = box.lookup({"--format=json", "--check"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, lines({"[]"}));
  RunResult wrong = box.lookup({"--format=xml"});
  // A wrong option value ends with status 2, apart from the 1 of a lookup that finds nothing or a
  // check with findings.
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, errLines({"the format must be text, tsv or json: xml",
                                 "|Try '" + std::string(kLookup) + " --help'."}));
}

// --html on both builds: the pages named by the store's encoding, the
// files it wrote before replaced, anything else in the directory left, a
// directory that is a file refused.
// A module's pages are cut by weight as well as by count: a part holds at
// most about 1 MB of text, an entry bigger than that a part of its own;
// the first part lists every name, one per line, linked to its part; the
// index page gives each module's first summary line.
TEST(LookupForms, HtmlPagesAreCutByWeight) {
  Sandbox box;
  const std::string line(99, 'x');
  // Lines of 102 bytes are added until the size is reached, so the text is at least as long as
  // asked and at most one line longer.
  auto body = [&](std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "  " + line + "\n";
    return text;
  };
  // a and b together pass 1 MB, so b opens part 2. c is too big for any shared part and gets part
  // 3 alone, which pushes the small d into part 4.
  std::string heavy = "a\n  The first, of 600 kB.\n" + body(600000) + "b\n" + body(600000) + "c\n" +
                      body(1500000) + "d\n  small\n";
  std::string many;
  // These 2100 entries weigh very little, so the second part of Many comes from the limit on their
  // count.
  for (int i = 0; i < 2100; ++i) many.append("n").append(std::to_string(i)).append("\n  tiny\n");
  importFiles(box, {{"Heavy", heavy}, {"Many", many}});
  ASSERT_EQ(box.lookup({"--html", hp("site")}).status, 0);
  const std::string parts[] = {"site/Heavy.html",    "site/Heavy-p2.html", "site/Heavy-p3.html",
                               "site/Heavy-p4.html", "site/Many.html",     "site/Many-p2.html"};
  for (const std::string& part : parts) EXPECT_TRUE(fs::exists(box.root() / part)) << part;
  EXPECT_FALSE(fs::exists(box.root() / "site/Heavy-p5.html"));
  EXPECT_FALSE(fs::exists(box.root() / "site/Many-p3.html"));
  // The names list links an entry on the same page by its anchor alone and an entry on a later
  // part by page and anchor. All four names must stand on the first page.
  const std::string first = box.read("site/Heavy.html");
  // Pages are text files: CR LF on the disk.
  EXPECT_NE(
      first.find(
          "<pre class=\"names\"><a href=\"#e_a\">a</a>\r\n<a href=\"Heavy-p2.html#e_b\">b</a>\r\n"
          "<a href=\"Heavy-p3.html#e_c\">c</a>\r\n<a href=\"Heavy-p4.html#e_d\">d</a>\r\n</pre>"),
      std::string::npos)
      << first.substr(first.find("<pre class"), 300);
  EXPECT_NE(box.read("site/Heavy-p3.html").find("id=\"e_c\""), std::string::npos);
  EXPECT_NE(box.read("site/Many-p2.html").find("id=\"e_n2000\""), std::string::npos);
  const std::string index = box.read("site/index.html");
  EXPECT_NE(index.find("<td class=\"summary\">The first, of 600 kB.</td>"), std::string::npos);
}

// More small modules than have pages of their own share pages, in
// listing order; a bigger module between them keeps its own and cuts them.
TEST(LookupForms, ManySmallModulesSharePages) {
  Sandbox box;
  std::map<std::string, std::string> files;
  char name[16];
  // The numbers are padded to four digits so that the listing order is the numeric order.
  for (int i = 0; i < 1001; ++i) {
    std::snprintf(name, sizeof name, "m%04d", i);
    files[name] = std::string("f x\n  Module ").append(name).append(".\n");
  }
  // This name sorts between m0500 and m0501. Its long body makes it too big to share a page, so it
  // splits the small modules into a run of 501 (m0000 to m0500) and a run of 500 (m0501 to m1000).
  files["m0500big"] = "g x\n" + std::string(5000, ' ') + "a\n";
  importFiles(box, files);
  ASSERT_EQ(box.lookup({"--html", hp("site")}).status, 0);
  // A shared page is named after the first module on it, with "-s" added.
  for (const char* page : {"site/m0000-s.html", "site/m0501-s.html", "site/m0500big.html"}) {
    EXPECT_TRUE(fs::exists(box.root() / page)) << page;
  }
  EXPECT_FALSE(fs::exists(box.root() / "site/m0000.html"));
  // Sections are numbered from 0 within a page. m0501 is m0 here, so m0503 is m2, and the anchor
  // of its entry carries the same number because every module here has an entry called f.
  const std::string shared = box.read("site/m0501-s.html");
  EXPECT_NE(shared.find(
                "<section id=\"m2\" class=\"module\"><h2><a href=\"#m2\">m0503</a></h2>"
                "<section id=\"m2-e_f\"><h3>f</h3><pre>f x\r\n  Module m0503.\r\n</pre></section>"),
            std::string::npos);
  // The index page gives a shared page one row, with the first and last module and how many it
  // holds. The three bytes between the names are an ellipsis in UTF-8.
  const std::string index = box.read("site/index.html");
  EXPECT_NE(
      index.find(
          "<a href=\"m0000-s.html\">m0000 \xE2\x80\xA6 m0500</a></td><td class=\"count\">501</td>"),
      std::string::npos);
  EXPECT_NE(index.find("<a href=\"m0500big.html\">m0500big</a>"), std::string::npos);
  const std::string names = box.read("site/names.js");
  // The search's name list must point to the same page and section number as the page itself, or a
  // hit would lead to the wrong module.
  EXPECT_NE(names.find("[\"m0503\",\"m0501-s.html#m2\",1]"), std::string::npos);
  EXPECT_NE(names.find("\"s\":{\"0\":[0"), std::string::npos);
}

TEST(LookupForms, HtmlExportWritesItsOwnFilesOnly) {
  Sandbox box;
  importFiles(box, {{"Lists", "sort x\n  <b>bold</b> & more\n"}, {"comptable", "f\n"}});
  // One file the export has no page for, and one it must overwrite even though no list of the
  // site's own files is there yet.
  box.write("site/mine.txt", "kept");
  box.write("site/index.html", "an old export");
  RunResult r = box.lookup({"--html", hp("site")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, lines({hp("site/index.html")}));
  std::vector<std::string> names;
  // The chunk names are the two letters in hexadecimal: 62 6f is "bo", 6c 64 is "ld". bold gives
  // bo, ol and ld, more gives mo, or and re, sort gives so, or and rt. "or" is shared, so there
  // are eight chunks, not nine.
  for (const auto& [path, bytes] : box.tree("site")) names.push_back(path);
  // The pages, and the search's data: the names, a chunk of words for each
  // pair of letters in them ("bold", "more", "sort"), the texts for the
  // excerpts; and the list of the site's own files.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "site/", "site/.quibbet-site", "site/Lists.html", "site/comptabl%65.html",
                       "site/ft-626f.js", "site/ft-6c64.js", "site/ft-6d6f.js", "site/ft-6f6c.js",
                       "site/ft-6f72.js", "site/ft-7265.js", "site/ft-7274.js", "site/ft-736f.js",
                       "site/index.html", "site/mine.txt", "site/names.js", "site/quibbet.css",
                       "site/quibbet.js", "site/tx-0-0.js", "site/tx-1-0.js"}));
  EXPECT_EQ(box.read("site/mine.txt"), "kept");
  const std::string page = box.read("site/Lists.html");
  // Text from an entry must reach the page escaped, or the browser would take it for markup.
  EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt; &amp; more"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>bold"), std::string::npos);
  // The file's own name contains "%65", so the link has to write its percent sign as %25. With a
  // plain "%65" the browser would decode it to "e" and ask for comptable.html, which does not
  // exist.
  EXPECT_NE(box.read("site/index.html").find("href=\"comptabl%2565.html\""), std::string::npos);

  box.write("file", "not a directory");
  RunResult refused = box.lookup({"--html", "file"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind(
                std::string(kLookup) + ": file: getDirectoryContents: inappropriate type", 0),
            0u)
      << refused.err;
  EXPECT_EQ(box.read("file"), "not a directory");
}

TEST(LookupForms, EmptyStoreDirectoryIsRefused) {
  Sandbox box;
  RunResult r = box.lookup({}, {{"QUIBBET_DATADIR", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The report of an I/O error ends with an empty line, unlike the one-line messages that errLines
  // builds.
  EXPECT_EQ(r.err, std::string(kLookup) +
                       ": QUIBBET_DATADIR: invalid argument (the store directory is empty)" + kNl +
                       kNl);
}

#ifndef _WIN32
TEST(LookupForms, APagerOnlyOnATerminalAndOnlyForTallTexts) {
  Sandbox box;
  std::string text;
  // The blank line ends each entry; without it all thirty headings would run together into one.
  // Three-digit numbers keep the names in order, from name100 to name129.
  for (int i = 0; i < 30; ++i) text += "name" + std::to_string(100 + i) + "\n\n";
  importFiles(box, {{"Tall", text}, {"Short", "a\n\nb\n"}});
  // sed puts a mark before every line that passes through it, so the output itself tells whether a
  // pager ran.
  const std::map<std::string, std::string> pager{{"QUIBBET_PAGER", "sed s/^/paged:/"}};
  // Thirty lines do not fit 10 rows, so the pager runs. The two names of Short fit, and so do the
  // thirty on 40 rows further down.
  const std::string tall = inTerminal(box, {"-1", "Tall"}, pager, 10);
  EXPECT_EQ(tall.rfind("paged:name100\npaged:name101\n", 0), 0u) << tall;
  EXPECT_EQ(inTerminal(box, {"-1", "Short"}, pager, 10), "a\nb\n");
  EXPECT_EQ(inTerminal(box, {"-1", "Tall"}, pager, 40).find("paged:"), std::string::npos);
  EXPECT_EQ(inTerminal(box, {"--no-pager", "-1", "Tall"}, pager, 10).find("paged:"),
            std::string::npos);
  // An empty QUIBBET_PAGER turns paging off; it does not fall back to PAGER. The next check leaves
  // it unset, and then PAGER is used.
  EXPECT_EQ(inTerminal(box, {"-1", "Tall"}, {{"QUIBBET_PAGER", ""}, {"PAGER", "sed s/^/p:/"}}, 10)
                .find("p:"),
            std::string::npos);
  EXPECT_EQ(
      inTerminal(box, {"-1", "Tall"}, {{"PAGER", "sed s/^/second:/"}}, 10).find("second:name100"),
      0u);
  // A pipe never gets one.
  RunResult piped = box.lookup({"Tall"}, {{"QUIBBET_PAGER", "sed s/^/paged:/"}});
  EXPECT_EQ(piped.out.find("paged:"), std::string::npos);
}

// A pager that cannot start or fails: the text is shown as if there were
// none, and the failure is said.
TEST(LookupForms, AFailingPagerLosesNothing) {
  Sandbox box;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "name" + std::to_string(100 + i) + "\n\n";
  importFiles(box, {{"Tall", text}});
  // Written as a plain file without execute permission, so the shell finds it but cannot run it.
  box.write("not-executable", "#!/bin/sh\ncat\n");
  // The statuses follow the shell's convention: 126 for a command that cannot be run, 127 for one
  // not found, and 128 plus the signal number for one that was killed, here 128 + 9 = 137.
  const std::pair<std::string, std::string> pagers[] = {
      {"false", "exit status 1"},
      {(box.root() / "not-executable").string(), "cannot be run (exit status 126)"},
      {"no-such-pager-here", "not found (exit status 127)"},
      {"sh -c 'kill -9 $$'", "killed by signal 9 (exit status 137)"},
  };
  for (const auto& [pager, why] : pagers) {
    const std::string shown = inTerminal(box, {"-1", "Tall"}, {{"QUIBBET_PAGER", pager}}, 10);
    // The terminal shows standard output and standard error together, so one text is searched for
    // the first name, the last name and the message.
    EXPECT_NE(shown.find("name100\nname101\n"), std::string::npos) << pager << ": " << shown;
    EXPECT_NE(shown.find("name129\n"), std::string::npos) << pager;
    EXPECT_NE(shown.find("quibbet-lookup: the pager '" + pager + "' failed (" + why +
                         "); the text follows without it\n"),
              std::string::npos)
        << pager << ": " << shown;
  }
}

// A full disk, and a closed standard output: every form ends with status 1
// and the system's reason, never status 0 or an abort.
TEST(LookupForms, EveryWriteIsChecked) {
  Sandbox box;
  importExamples(box);
  const std::vector<std::vector<std::string>> forms{
      {},          {"Lists"},  {"Lists", "sort"}, {"Lists.sort"},  {"-s", "s"}, {"-k", "the"},
      {"--check"}, {"--help"}, {"--version"},     {"-C", "Lists"},
  };
  for (const auto& form : forms) {
    std::string label;
    for (const std::string& a : form) label += " [" + a + "]";
    // The shell only sets up the redirection. The program's path becomes $0 and the form's
    // arguments "$@", so no argument needs quoting, and exec makes the status that comes back the
    // program's own. Writes to /dev/full fail with ENOSPC.
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" >/dev/full", lookupPath()};
    shell.insert(shell.end(), form.begin(), form.end());
    RunOptions options;
    options.env["QUIBBET_DATADIR"] = "db";
    RunResult full = box.runProgram("/bin/sh", shell, options);
    if (form == std::vector<std::string>{"--check"}) {
      // A clean store prints nothing: nothing to lose.
      EXPECT_EQ(full.status, 0) << label << full.err;
      // This also skips the closed output below, where there is nothing to write either.
      continue;
    }
    EXPECT_EQ(full.status, 1) << label;
    EXPECT_EQ(full.err, "quibbet-lookup: <stdout>: writeStandardOutput: resource exhausted (" +
                            sysText(ENOSPC) + ")\n\n")
        << label;
    // Just the script at index 1 changes; the path and the arguments stay. ">&-" closes standard
    // output, so a write fails with EBADF instead of ENOSPC.
    shell[1] = "exec \"$0\" \"$@\" >&-";
    RunResult closed = box.runProgram("/bin/sh", shell, options);
    EXPECT_EQ(closed.status, 1) << label;
    EXPECT_EQ(closed.err, "quibbet-lookup: <stdout>: writeStandardOutput: invalid argument (" +
                              sysText(EBADF) + ")\n\n")
        << label;
  }
}
#endif

}  // namespace
}  // namespace quibbet::e2e

namespace quibbet::e2e {
namespace {

// --html makes the missing directories above DIR, on both builds, and
// names its first page with the host's one separator, whichever the user
// typed ("/" is one on Windows too).
TEST(LookupForms, HtmlMakesMissingParentsAndShowsOneSeparator) {
  Sandbox box;
  importExamples(box);
  // The two spellings use different top directories, so the parents are missing in the second run
  // as well.
  for (const std::string& dir : {std::string("wx/c/d"), hp("wy/c/d")}) {
    RunResult r = box.lookup({"--html", dir});
    EXPECT_EQ(r.status, 0) << dir << r.err;
    // The first two characters, "wx" or "wy", are taken because the rest of dir may hold either
    // separator. Both runs must print the host's form, while the sandbox's read takes "/".
    const std::string shown = hp(dir.substr(0, 2) + "/c/d/index.html");
    EXPECT_EQ(r.out, lines({shown})) << dir;
    EXPECT_NE(box.read(dir.substr(0, 2) + "/c/d/index.html").find("<h1>Modules</h1>"),
              std::string::npos)
        << dir;
  }
}

}  // namespace
}  // namespace quibbet::e2e
