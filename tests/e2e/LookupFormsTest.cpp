// Every form of quibbet-lookup against stores of every shape, on both
// builds, and a full disk under every form natively.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "e2e/Harness.h"

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

struct Form {
  std::vector<std::string> args;
  int status;
  std::vector<std::string> out;  // lines
  std::vector<std::string> err;  // lines, each after "quibbet-lookup: " unless it begins with "|"
  // Where Windows differs (case twins share one file there).
  std::optional<std::vector<std::string>> windowsOut = std::nullopt;
};

struct Store {
  const char* label;
  std::function<void(const Sandbox&)> make;
  std::vector<Form> forms;
};

std::string errLines(const std::vector<std::string>& err) {
  std::vector<std::string> full;
  for (const std::string& line : err) {
    full.push_back(line.rfind("|", 0) == 0 ? line.substr(1) : std::string(kLookup) + ": " + line);
  }
  return lines(full);
}

void importFiles(const Sandbox& box, const std::map<std::string, std::string>& files) {
  std::vector<std::string> args;
  for (const auto& [name, text] : files) {
    box.write(name, text);
    args.push_back(hp(name));
  }
  RunResult r = box.run(args);
  ASSERT_EQ(r.status, 0) << r.err;
}

const std::string kSortText = "Returns the list in ascending order. Equal elements keep their order.";

TEST(LookupForms, EveryFormOnEveryStore) {
  const Store stores[] = {
      {"ordinary",
       [](const Sandbox& box) { importExamples(box); },
       {
           {{}, 0, {"Geometry", "Lists", "Text.Util"}, {}},
           {{"Lists"}, 0, {"!!", "++", "find", "nub", "sort"}, {}},
           {{"Lists", "sort"}, 0, {"sort list", "    " + kSortText, ""}, {}},
           {{"Lists.sort"}, 0, {"sort list", "    " + kSortText, ""}, {}},
           {{"Lists.++"}, 0, {"(++) xs ys", "    Appends two lists.", ""}, {}},
           {{"Lists.(++)"}, 0, {"(++) xs ys", "    Appends two lists.", ""}, {}},
           {{"Text.Util.<+>"}, 0, {"(<+>) a b", "    Joins two texts with one blank between them.", ""}, {}},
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
           {{"Lists", ""}, 1, {}, {"no entry named '' in module Lists"}},
           {{"Lists.srt"}, 1, {}, {"no module named Lists.srt", "|did you mean: Lists.sort?"}},
           {{"Lists", "fnd"}, 1, {}, {"no entry named fnd in module Lists", "|did you mean: Lists.find?"}},
       }},
      {"stale and missing entries",
       [](const Sandbox& box) {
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
           {{"Gone"}, 1, {}, {"no entry in module Gone"}},
           {{"--check"}, 1, {"missing: Lists.sort", "stale: Lists.old"}, {}},
       }},
      {"case twins",
       [](const Sandbox& box) {
         importFiles(box, {{"a/Lists", "sort x\n\nSort y\n"}, {"b/lists", "zip\n"}});
       },
       {
           {{}, 0, {"Lists", "lists"}, {}},
           {{"-s", "SORT"}, 0, {"Lists.Sort", "Lists.sort"}, {}},
           {{"--check"},
            1,
            {"case: Lists lists", "case: Lists.Sort Lists.sort"},
            {},
            // One directory, one file for both names there.
            std::vector<std::string>{"stale: Lists.zip", "stale: lists.sort", "case: Lists lists",
                                     "case: Lists.Sort Lists.sort"}},
       }},
      {"lower-case modules",
       [](const Sandbox& box) { importFiles(box, {{"utils", "trim s\n"}, {"Zed", "z\n"}}); },
       {
           {{}, 0, {"utils", "Zed"}, {}},
           {{"utils"}, 0, {"trim"}, {}},
           {{"utils.trim"}, 0, {"trim s"}, {}},
       }},
      {"Latin-1 and UTF-8 names",
       [](const Sandbox& box) {
         importFiles(box, {{"Caf\xE9", "r\xE9sum\xE9 x\n"}, {"Caf\xC3\xA9", "na\xC3\xAFve y\n"}});
       },
       {
           {{}, 0, {"Caf\xC3\xA9", "Caf\xE9"}, {}},
           {{"-s", "R\xC9SUM"}, 0, {"Caf\xE9.r\xE9sum\xE9"}, {}},
           {{"Caf\xC3\xA9.na\xC3\xAFve"}, 0, {"na\xC3\xAFve y"}, {}},
           {{"-k", "Y"}, 0, {"Caf\xC3\xA9.(na\xC3\xAFve)"}, {}},
       }},
  };
  for (const Store& store : stores) {
    Sandbox box;
    store.make(box);
    for (const Form& form : store.forms) {
      std::string label = std::string(store.label) + ":";
      for (const std::string& a : form.args) label += " [" + a + "]";
      RunResult r = box.lookup(form.args);
      EXPECT_EQ(r.status, form.status) << label;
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
      text += std::to_string((e * 37) % 80);
      text += e % 4 ? " x\n  a Word here\n" : " x\n  none\n";
    }
    files[std::string("M").append(std::to_string(m))] = text;
  }
  importFiles(box, files);
  fs::remove(box.root() / "db/M2/f3");
  fs::remove(box.root() / "db/M4/f70");
  RunResult one = box.lookup({"-k", "word"}, {{"QUIBBET_THREADS", "1"}});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 6 * 60 - 2);
  EXPECT_EQ(one.err, errLines({"the index lists M2.f3 but its file is missing",
                               "the index lists M4.f70 but its file is missing"}));
  for (const char* threads : {"2", "8", "16"}) {
    RunResult many = box.lookup({"-k", "word"}, {{"QUIBBET_THREADS", threads}});
    EXPECT_EQ(many.status, one.status) << threads;
    EXPECT_EQ(many.out, one.out) << threads;
    EXPECT_EQ(many.err, one.err) << threads;
  }
}

TEST(LookupForms, EmptyStoreDirectoryIsRefused) {
  Sandbox box;
  RunResult r = box.lookup({}, {{"QUIBBET_DATADIR", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(kLookup) +
                       ": QUIBBET_DATADIR: invalid argument (the store directory is empty)" + kNl +
                       kNl);
}

#ifndef _WIN32
// A full disk, and a closed standard output: every form ends with status 1
// and the system's reason, never status 0 or an abort.
TEST(LookupForms, EveryWriteIsChecked) {
  Sandbox box;
  importExamples(box);
  const std::vector<std::vector<std::string>> forms{
      {},           {"Lists"},       {"Lists", "sort"}, {"Lists.sort"}, {"-s", "s"},
      {"-k", "the"}, {"--check"},    {"--help"},        {"--version"},  {"-C", "Lists"},
  };
  for (const auto& form : forms) {
    std::string label;
    for (const std::string& a : form) label += " [" + a + "]";
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" >/dev/full", lookupPath()};
    shell.insert(shell.end(), form.begin(), form.end());
    RunOptions options;
    options.env["QUIBBET_DATADIR"] = "db";
    RunResult full = box.runProgram("/bin/sh", shell, options);
    if (form == std::vector<std::string>{"--check"}) {
      // A clean store prints nothing: nothing to lose.
      EXPECT_EQ(full.status, 0) << label << full.err;
      continue;
    }
    EXPECT_EQ(full.status, 1) << label;
    EXPECT_EQ(full.err, "quibbet-lookup: <stdout>: writeStandardOutput: resource exhausted (" +
                            sysText(ENOSPC) + ")\n\n")
        << label;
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
