// The lookup program over the in-memory platform: the width rules, and a
// failing platform call in every form of the program.
#include <gtest/gtest.h>

#include <cerrno>

#include "cli/Lookup.h"
#include "platform/Platform.h"
#include "store/QuibbetDatabase.h"
#include "support/Expect.h"
#include "support/FakePlatform.h"

namespace quibbet::cli {
namespace {

using QuibbetDatabase::Entry;
using testing::FakePlatform;

void seed(FakePlatform& fake) {
  fake.environment["QUIBBET_DATADIR"] = "db";
  // One thread: the k-th call is then the same call on every run.
  fake.environment["QUIBBET_THREADS"] = "1";
  const std::vector<Entry> entries{{{"Lists", "sort"}, "sort list\n  orders\n"},
                                   {{"Lists", "nub"}, "nub list\n"},
                                   {{"Text.Util", "<+>"}, "(<+>) a b\n  joins\n"}};
  for (const Entry& e : entries) QuibbetDatabase::putEntry("db", e);
  QuibbetDatabase::putIndex("db", entries);
  fake.calls.clear();
}

TEST(LookupWidth, TerminalThenColumnsThenEighty) {
  struct Case {
    std::optional<int> terminal;
    std::optional<std::string> columns;
    std::vector<std::string> args;
    std::size_t lines;
  };
  // A terminal gets packed lines, a pipe one name per line unless -C.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {"-C", "Lists"}, 1}, {5, "80", {"Lists"}, 2},
      {std::nullopt, "5", {"-C", "Lists"}, 2},          {std::nullopt, "0", {"-C", "Lists"}, 1},
      {5, std::nullopt, {"-w", "80", "Lists"}, 1},      {80, std::nullopt, {"Lists"}, 1},
      {80, std::nullopt, {"-1", "Lists"}, 2},           {std::nullopt, "80", {"Lists"}, 2},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    seed(fake);
    fake.terminalWidth = c.terminal;
    if (c.columns) fake.environment["COLUMNS"] = *c.columns;
    EXPECT_EQ(lookupMain("quibbet-lookup", c.args), 0);
    EXPECT_EQ(static_cast<std::size_t>(
                  std::count(fake.standardOutput.begin(), fake.standardOutput.end(), '\n')),
              c.lines)
        << fake.standardOutput;
  }
}

// Failing the k-th platform call of each form, once and from then on: the
// program ends with status 1, a report naming the failing call's file and
// nothing on standard output.
TEST(LookupFaults, EveryFailingCallEndsWithAReport) {
  const std::vector<std::vector<std::string>> forms{
      {},          {"Lists"},       {"Lists", "sort"}, {"Text.Util.(<+>)"}, {"Text.Util.<+>"},
      {"-s", "s"}, {"-k", "JOINS"},
  };
  std::size_t injected = 0;
  for (const auto& args : forms) {
    std::size_t total;
    {
      FakePlatform fake;
      seed(fake);
      ASSERT_EQ(lookupMain("quibbet-lookup", args), 0);
      total = fake.calls.size();
    }
    for (bool persistent : {false, true}) {
      for (std::size_t k = 1; k <= total; ++k) {
        FakePlatform fake;
        seed(fake);
        fake.failCall(k, EIO, persistent);
        const std::string label = (args.empty() ? "(none)" : args[0]) + " " + std::to_string(k);
        EXPECT_EQ(lookupMain("quibbet-lookup", args), 1) << label;
        std::string path = fake.calls[k - 1].substr(fake.calls[k - 1].find(' ') + 1);
        EXPECT_EQ(fake.standardError.rfind("quibbet-lookup: " + path + ": ", 0), 0u)
            << label << ": " << fake.standardError;
        EXPECT_EQ(fake.standardOutput, "") << label;
        ++injected;
      }
    }
  }
  EXPECT_GT(injected, 20u);
}

}  // namespace
}  // namespace quibbet::cli

namespace quibbet::cli {
namespace {

// A refused write of standard output is a failure of every form, the
// helps included, with the system's reason.
TEST(LookupFaults, AFailedStandardOutputIsReported) {
  const std::vector<std::vector<std::string>> forms{
      {}, {"Lists"}, {"Lists", "sort"}, {"-s", "s"}, {"-k", "JOINS"}, {"--help"}, {"--version"},
  };
  for (const auto& args : forms) {
    FakePlatform fake;
    seed(fake);
    fake.standardOutputFailure = ENOSPC;
    EXPECT_EQ(lookupMain("quibbet-lookup", args), 1) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(fake.standardError,
              "quibbet-lookup: <stdout>: writeStandardOutput: resource exhausted" +
                  testing::errnoText(ENOSPC) + "\n\n");
  }
}

TEST(LookupCheck, DamagedIndexLinesAreFindingsNotTheEnd) {
  FakePlatform fake;
  seed(fake);
  fake.files["db\\comptable"] = "Lists,sort\nno comma\nLists,gone\nLists,nub\n";
  fake.files["db\\Lists\\extra"] = "extra\n";
  EXPECT_EQ(lookupMain("quibbet-lookup", {"--check"}), 1);
  EXPECT_EQ(fake.standardOutput,
            "index: line 2\nmissing: Lists.gone\nstale: Lists.extra\nstale: Text.Util.(<+>)\n");
  EXPECT_EQ(fake.standardError, "");
}

// MODULE NAME and the qualified forms read the entry's file (and the
// index), never a listing first.
TEST(LookupCalls, AnEntryIsOneFileRead) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"Lists", "sort"}, {"Lists.sort"}}) {
    FakePlatform fake;
    seed(fake);
    EXPECT_EQ(lookupMain("quibbet-lookup", args), 0);
    EXPECT_EQ(fake.standardOutput, "sort list\n  orders\n");
    std::vector<std::string> listings;
    for (const std::string& dir : fake.callsOf("getDirectoryContents")) {
      if (dir == "db\\Lists") listings.push_back(dir);
    }
    EXPECT_EQ(listings, std::vector<std::string>{}) << args[0];
    EXPECT_EQ(fake.callsOf("readTextFile").back(), "db\\Lists\\sort");
  }
}

}  // namespace
}  // namespace quibbet::cli

namespace quibbet::cli {
namespace {

// The same output, reports and failure whatever the number of threads:
// many entries, some missing, one that fails to read.
TEST(LookupApropos, TheThreadCountChangesNothing) {
  auto make = [](FakePlatform& fake) {
    fake.environment["QUIBBET_DATADIR"] = "db";
    std::vector<Entry> entries;
    for (int i = 0; i < 300; ++i) {
      std::string name = std::string("e").append(std::to_string((i * 7919) % 300));
      std::string text = name;
      text.append(i % 3 ? " Needle\n" : " hay\n");
      entries.push_back({{std::string("M").append(std::to_string(i % 7)), name}, text});
    }
    for (const Entry& e : entries) QuibbetDatabase::putEntry("db", e);
    QuibbetDatabase::putIndex("db", entries);
    for (int i : {5, 50, 250})
      fake.files.erase(QuibbetDatabase::entryPath("db", entries[i].entSpec));
  };
  for (bool failing : {false, true}) {
    std::string expectedOut, expectedErr;
    int expectedStatus = -1;
    for (const char* threads : {"1", "2", "16"}) {
      FakePlatform fake;
      make(fake);
      fake.environment["QUIBBET_THREADS"] = threads;
      if (failing) {
        fake.failWhen = [](const std::string& op,
                           const std::string& path) -> std::optional<IOError> {
          if (op == "readTextFile" && path == "db\\M1\\e247")
            return ioErrorFromErrno("openFile", path, EIO);
          return std::nullopt;
        };
      }
      int status = lookupMain("quibbet-lookup", {"-k", "nEEDLE"});
      if (expectedStatus < 0) {
        expectedOut = fake.standardOutput;
        expectedErr = fake.standardError;
        expectedStatus = status;
        EXPECT_EQ(status, failing ? 1 : 0);
        EXPECT_NE(expectedErr.find("the index lists M5.e295 but its file is missing"),
                  std::string::npos)
            << expectedErr;
        continue;
      }
      EXPECT_EQ(status, expectedStatus) << threads;
      EXPECT_EQ(fake.standardOutput, expectedOut) << threads;
      EXPECT_EQ(fake.standardError, expectedErr) << threads;
    }
  }
}

}  // namespace
}  // namespace quibbet::cli

namespace quibbet::cli {
namespace {

// An entry file caught empty while an import rewrites it: read again until
// its text is there, or reported with status 1, never an empty success.
TEST(LookupDuringImport, AnEmptyEntryIsReadAgainOrReported) {
  struct Case {
    std::vector<std::string> args;
    int emptyReads;  // reads that find the file empty before the import fills it
    int status;
    std::string out;
    std::string err;
  };
  const std::string empty = "quibbet-lookup: " + platform::shownPath("db\\Lists\\sort") +
                            ": readFile: the entry is empty (is an import running?)\n";
  const Case cases[] = {
      {{"Lists", "sort"}, 2, 0, "sort list\n  orders\n", ""},
      {{"Lists.sort"}, 4, 0, "sort list\n  orders\n", ""},
      {{"Lists", "sort"}, 100, 1, "", empty},
      {{"Lists.sort"}, 100, 1, "", empty},
      {{"-k", "list"}, 100, 1, "Lists.nub\n", empty},
      {{"-k", "orders"}, 100, 1, "", empty},
      {{"-k", "orders"}, 1, 0, "Lists.sort\n", ""},
      {{"--html", "site"}, 100, 1, platform::shownPath("site\\index.html") + "\n", empty},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    seed(fake);
    fake.filledLater["db\\Lists\\sort"] = fake.files["db\\Lists\\sort"];
    fake.files["db\\Lists\\sort"] = "";
    fake.emptyReadsLeft["db\\Lists\\sort"] = c.emptyReads;
    const std::string label = c.args[0] + " " + std::to_string(c.emptyReads);
    EXPECT_EQ(lookupMain("quibbet-lookup", c.args), c.status) << label;
    EXPECT_EQ(fake.standardOutput, c.out) << label;
    EXPECT_EQ(fake.standardError, c.err) << label;
  }
}

// A pager that fails: the text on standard output all the same, and why.
TEST(LookupPager, AFailingPagerLosesNothing) {
  FakePlatform fake;
  seed(fake);
  fake.terminalWidth = 80;
  fake.terminalHeight = 2;
  fake.environment["QUIBBET_PAGER"] = "mypager";
  fake.pagerFailure = "exit status 1";
  EXPECT_EQ(lookupMain("quibbet-lookup", {"Lists", "sort"}), 0);
  EXPECT_EQ(fake.paged.size(), 1u);
  EXPECT_EQ(fake.standardOutput, "sort list\n  orders\n");
  EXPECT_EQ(fake.standardError,
            "quibbet-lookup: the pager 'mypager' failed (exit status 1); the text follows "
            "without it\n");
}

}  // namespace
}  // namespace quibbet::cli

namespace quibbet::cli {
namespace {

// --format means one thing for every form that prints results, --html's
// report among them; the texts for people refuse any other format.
TEST(LookupFormat, EveryFormPrintsThroughTheFormatOrRefusesIt) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::string index = platform::shownPath("site\\index.html");
  std::string escaped;
  for (char c : index) escaped.append(c == '\\' ? "\\\\" : std::string(1, c));
  const Case cases[] = {
      {{"--html", "site"}, 0, index + "\n", ""},
      {{"--html", "site", "--format=tsv"}, 0, escaped + "\n", ""},
      {{"--html", "site", "--format=json"},
       0,
       "{\"index\":\"" + escaped + "\",\"modules\":2}\n",
       ""},
      {{"--help", "--format=json"},
       2,
       "",
       "quibbet-lookup: --format=json does not apply to --help\nTry 'quibbet-lookup --help'.\n"},
      {{"--version", "--format=tsv"},
       2,
       "",
       "quibbet-lookup: --format=tsv does not apply to --version\nTry 'quibbet-lookup --help'.\n"},
      {{"--format=xml", "Lists"},
       2,
       "",
       "quibbet-lookup: the format must be text, tsv or json: xml\nTry 'quibbet-lookup --help'.\n"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    seed(fake);
    const std::string label = c.args.back();
    EXPECT_EQ(lookupMain("quibbet-lookup", c.args), c.status) << label;
    EXPECT_EQ(fake.standardOutput, c.out) << label;
    EXPECT_EQ(fake.standardError, c.err) << label;
  }
}

}  // namespace
}  // namespace quibbet::cli
