// Text as people read and type it: one store of Latin-1 and UTF-8 twins,
// Japanese text, a mixed entry, control characters and a lone CR, driven
// through a table of forms in a pipe (the stored bytes) and, natively, on a
// UTF-8 terminal (characters, control characters shown visibly).
#include "e2e/Harness.h"

namespace quibbet::e2e {
namespace {

const char* const kCtl = "ctl\x01\x1b[31mred";

void makeTextStore(const Sandbox& box) {
  const std::pair<std::string, std::string> files[] = {
      {"Lat", "caf\xE9 x\n  Latin-1 caf\xE9.\n"},
      {"Utf8", "caf\xC3\xA9 y\n  UTF-8 caf\xC3\xA9.\n"},
      {"Twin", "caf\xE9 a\n\ncaf\xC3\xA9 b\n"},
      {"Jp",
       "nihongo z\n  \xE3\x81\x93\xE3\x82\x8C\xE3\x81\xAF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
      {"Mixed", "mixed m\n  caf\xC3\xA9 in UTF-8\n  na\xEFve in Latin-1\n"},
      {"Ctl", std::string(kCtl) + " t\n  title \x1b]0;pwned\x07 here\n  lone\rCR \xC2\x85 next\n"},
  };
  std::vector<std::string> args;
  for (const auto& [name, text] : files) {
    box.write(name, text);
    args.push_back(name);
  }
  RunResult r = box.run(args);
  ASSERT_EQ(r.status, 0) << r.err;
}

struct Form {
  std::vector<std::string> args;  // characters as typed, in UTF-8
  int status;
  std::string out;  // exactly, CR LF made LF on Windows by lines()
};

// The lookup with words typed as a user types them: on Linux the bytes of a
// UTF-8 terminal, on Windows the characters, which reach the program in the
// console's code page.
RunResult typed(const Sandbox& box, const std::vector<std::string>& args) {
  RunOptions options;
  options.env["QUIBBET_DATADIR"] = "db";
  options.wide = true;
  return box.runProgram(lookupPath(), args, options);
}

// In a pipe: stored bytes, whichever encoding found them.
const Form kPiped[] = {
    {{"Lat", "caf\xC3\xA9"}, 0, "caf\xE9 x\n  Latin-1 caf\xE9.\n"},
    {{"Utf8", "caf\xC3\xA9"}, 0, "caf\xC3\xA9 y\n  UTF-8 caf\xC3\xA9.\n"},
    // Twins: the exact bytes win (on Windows typed "café" is Latin-1).
    {{"Twin", "caf\xC3\xA9"}, 0, kWindows ? "caf\xE9 a\n\n" : "caf\xC3\xA9 b\n"},
    {{"Lat.caf\xC3\xA9"}, 0, "caf\xE9 x\n  Latin-1 caf\xE9.\n"},
    {{"-s", "\xC3\xA9"}, 0, "Lat.caf\xE9\nTwin.caf\xC3\xA9\nTwin.caf\xE9\nUtf8.caf\xC3\xA9\n"},
    {{"-s", "CAF\xC3\x89"}, 0, "Lat.caf\xE9\nTwin.caf\xC3\xA9\nTwin.caf\xE9\nUtf8.caf\xC3\xA9\n"},
    {{"-k", "CAF\xC3\x89", "--order=listing"},
     0,
     "Lat.caf\xE9\nMixed.mixed\nTwin.caf\xC3\xA9\nTwin.caf\xE9\nUtf8.caf\xC3\xA9\n"},
    {{"-k", "NA\xC3\x8FVE"}, 0, "Mixed.mixed\n"},
    {{"-k", "\xC3\x83"}, 1, ""},  // Ã: not the first byte of Japanese text
    {{"--format=json", "Mixed", "mixed"},
     0,
     "{\"module\":\"Mixed\",\"name\":\"mixed\",\"text\":\"mixed m\\n  caf\xC3\xA9 in UTF-8\\n  "
     "na\xC3\xAFve in Latin-1\\n\"}\n"},
    {{"--format=tsv", "Ctl", kCtl},
     0,
     std::string("Ctl\t") + kCtl + "\t" + kCtl +
         " t\\n  title \x1b]0;pwned\x07 here\\n  lone\\rCR \xC2\x85 next\\n\n"},
    {{"Ctl"}, 0, std::string(kCtl) + "\n"},
};

TEST(Text, InAPipeTheStoredBytes) {
  Sandbox box;
  makeTextStore(box);
  for (const Form& form : kPiped) {
    std::string label;
    for (const std::string& a : form.args) label += " [" + a + "]";
    RunResult r = typed(box, form.args);
    EXPECT_EQ(r.status, form.status) << label << r.err;
    std::vector<std::string> want;
    std::string rest = form.out;
    // lines() ends each line as standard output's text mode does.
    for (std::size_t nl; (nl = rest.find('\n')) != std::string::npos; rest.erase(0, nl + 1)) {
      want.push_back(rest.substr(0, nl));
    }
    EXPECT_EQ(r.out, lines(want)) << label;
  }
  if (!kWindows) {
    // Latin-1 bytes typed (a Latin-1 terminal): the UTF-8 entry all the same.
    RunResult r = box.lookup({"Utf8", "caf\xE9"});
    EXPECT_EQ(r.out, lines({"caf\xC3\xA9 y", "  UTF-8 caf\xC3\xA9."}));
    EXPECT_EQ(box.lookup({"Twin", "caf\xE9"}).out, lines({"caf\xE9 a", ""}));
    // Windows code pages cannot spell Japanese: typed only here.
    EXPECT_EQ(box.lookup({"-k", "\xE6\x97\xA5\xE6\x9C\xAC"}).out, lines({"Jp.nihongo"}));
  }
  RunResult check = box.lookup({"--check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("encoding: Twin.caf\xC3\xA9 Twin.caf\xE9"), std::string::npos)
      << check.out;
}

#ifndef _WIN32
// On a UTF-8 terminal: characters, and no control character reaches it raw.
TEST(TextLinux, OnATerminalCharactersAndVisibleControls) {
  Sandbox box;
  makeTextStore(box);
  const std::map<std::string, std::string> utf8{{"LC_ALL", "C.UTF-8"}};
  const std::pair<std::vector<std::string>, std::string> forms[] = {
      {{"-1", "Lat"}, "caf\xC3\xA9\n"},
      {{"Lat", "caf\xC3\xA9"}, "caf\xC3\xA9 x\n  Latin-1 caf\xC3\xA9.\n"},
      {{"Mixed", "mixed"}, "mixed m\n  caf\xC3\xA9 in UTF-8\n  na\xC3\xAFve in Latin-1\n"},
      {{"-1", "Ctl"}, "ctl^A^[[31mred\n"},
      {{"-s", "ctl"}, "Ctl.ctl^A^[[31mred  title ^[]0;pwned^G here\n"},
      {{"Ctl", kCtl},
       "ctl^A^[[31mred t\n  title ^[]0;pwned^G here\n  lone^MCR \xEF\xBF\xBD next\n"},
      {{"Ctl", "nope\x1b"}, "quibbet-lookup: Ctl has no entry nope^[\n"},
  };
  for (const auto& [args, shown] : forms) {
    EXPECT_EQ(inTerminal(box, args, utf8, 40), shown) << args.back();
  }
}

// -s with summaries: on a terminal each name with its entry's first text
// line in a column, cut to the 80 columns on whole characters; in a pipe
// the names alone; TSV and JSON carry it as a field.
TEST(TextLinux, SearchResultsCarryTheirSummaries) {
  Sandbox box;
  const std::string delay =
      "Delay execution for a given number of seconds, which may be a floating point number.";
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\xE6\x97\xA5";
  box.write("S", "sleep secs\n    " + delay + "\n\nsleepy\n\nsleeper\n\n    " + wide + "\n");
  ASSERT_EQ(box.run({"S"}).status, 0);
  const std::map<std::string, std::string> utf8{{"LC_ALL", "C.UTF-8"}};
  const struct {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"-s", "sleep"},
       "S.sleep    " + delay.substr(0, 69) + "\nS.sleeper  " + wide.substr(0, 34 * 3) +
           "\nS.sleepy\n"},
      {{"-s", "sleep", "-n", "1"}, "S.sleep  " + delay.substr(0, 71) + "\n"},
      {{"-s", "sleepy"}, "S.sleepy\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(inTerminal(box, c.args, utf8, 40), c.shown) << c.args[1];
  EXPECT_EQ(box.lookup({"-s", "sleep"}).out, "S.sleep\nS.sleeper\nS.sleepy\n");
  EXPECT_EQ(box.lookup({"-s", "sleep", "-n", "2", "--format=tsv"}).out,
            "S\tsleep\tS.sleep\t" + delay + "\nS\tsleeper\tS.sleeper\t" + wide + "\n");
  EXPECT_EQ(box.lookup({"-s", "sleepy", "--format=json"}).out,
            "[{\"module\":\"S\",\"name\":\"sleepy\",\"shown\":\"S.sleepy\",\"summary\":\"\"}]\n");
}

// -k on a terminal: each result's first matching line under its name, the
// word in colour unless NO_COLOR or --color=never says otherwise.
TEST(TextLinux, AproposShowsTheMatchingLineOnATerminal) {
  Sandbox box;
  makeTextStore(box);
  const std::string red = "\x1b[1;31m", plain = "\x1b[m";
  const std::string coloured = "mixed\n    " + red + "caf\xC3\xA9 in" + plain + " UTF-8\n";
  const std::string uncoloured = "mixed\n    caf\xC3\xA9 in UTF-8\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string shown;
  };
  // Every word, inside a longer word too: "in" stands in "Latin-1", and
  // in the twins' qualified name "Twin.café", whose text holds "café".
  const std::string lat = "Lat.caf\xC3\xA9\n    Latin-1 caf\xC3\xA9.\n";
  const std::string latColoured =
      "Lat.caf\xC3\xA9\n    Lat" + red + "in" + plain + "-1 " + red + "caf\xC3\xA9" + plain + ".\n";
  const std::string twins =
      "Twin.caf\xC3\xA9\n    caf\xC3\xA9 b\nTwin.caf\xC3\xA9\n    caf\xC3\xA9 a\n";
  const std::string twinsColoured = "Twin.caf\xC3\xA9\n    " + red + "caf\xC3\xA9" + plain +
                                    " b\nTwin.caf\xC3\xA9\n    " + red + "caf\xC3\xA9" + plain +
                                    " a\n";
  const Case cases[] = {
      {{"-k", "IN utf"},
       {},
       "Mixed." + std::string("mixed\n    caf\xC3\xA9 ") + red + "in UTF" + plain + "-8\n"},
      {{"-k", "CAF\xC3\x89 IN", "--order=listing"},
       {{"NO_COLOR", "1"}},
       lat + "Mixed." + uncoloured + twins},
      {{"-k", "caf\xC3\xA9 in", "--color=never", "--order=listing"},
       {},
       lat + "Mixed." + uncoloured + twins},
      {{"-k", "caf\xC3\xA9 in", "--color=always", "--order=listing"},
       {{"NO_COLOR", "1"}},
       latColoured + "Mixed." + coloured + twinsColoured},
      // Words on two lines: the earlier line, the words it holds marked.
      {{"-k", "na\xC3\xAFve utf"},
       {},
       "Mixed.mixed\n    caf\xC3\xA9 in " + red + "UTF" + plain + "-8\n"},
      {{"-k", "  UTF\tlatin-1  na\xC3\xAFve "},
       {},
       "Mixed.mixed  caf\xC3\xA9 in UTF-8\n    " + red + "na\xC3\xAFve" + plain + " in " + red +
           "Latin-1" + plain + "\n"},
      // The summary beside the name when the line below is another.
      {{"-k", "na\xC3\xAFve"},
       {},
       "Mixed.mixed  caf\xC3\xA9 in UTF-8\n    " + red + "na\xC3\xAFve" + plain + " in Latin-1\n"},
  };
  std::map<std::string, std::string> utf8{{"LC_ALL", "C.UTF-8"}};
  for (const Case& c : cases) {
    std::map<std::string, std::string> env = utf8;
    env.insert(c.env.begin(), c.env.end());
    EXPECT_EQ(inTerminal(box, c.args, env, 40), c.shown) << c.args[1];
  }
  // In a pipe the names alone; tools get the line as a field.
  EXPECT_EQ(box.lookup({"-k", "na\xC3\xAFve"}).out, "Mixed.mixed\n");
  EXPECT_EQ(box.lookup({"-k", "na\xC3\xAFve", "--format=tsv"}).out,
            "Mixed\tmixed\tMixed.mixed\t  na\xEFve in Latin-1\tcaf\xC3\xA9 in UTF-8\n");
  EXPECT_EQ(box.lookup({"-k", "na\xC3\xAFve", "--format=json"}).out,
            "[{\"module\":\"Mixed\",\"name\":\"mixed\",\"shown\":\"Mixed.mixed\",\"line\":\"  "
            "na\xC3\xAFve in Latin-1\",\"summary\":\"caf\xC3\xA9 in UTF-8\"}]\n");
  // TERM=dumb: no colour under auto.
  EXPECT_EQ(inTerminal(box, {"-k", "IN utf"}, {{"LC_ALL", "C.UTF-8"}, {"TERM", "dumb"}}, 40),
            "Mixed." + uncoloured);
  RunResult bad = box.lookup({"-k", "x", "--color=sometimes"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(
      bad.err.rfind("quibbet-lookup: the colour must be auto, always or never: sometimes\n", 0),
      0u);
}
// The one rule, line by line, holds per field of a TSV record on a
// terminal, and for -k's name line as for the line below it under any
// locale: a Latin-1 module name turns no UTF-8 field into mojibake.
TEST(TextLinux, EachFieldAndEachLineIsDecodedOnItsOwn) {
  Sandbox box;
  box.write("M\xE9", "caf\xC3\xA9 x\n    na\xC3\xAFve\n");
  ASSERT_EQ(box.run({"M\xE9"}).status, 0);
  const struct {
    std::vector<std::string> args;
    std::string locale;
    std::string shown;
  } cases[] = {
      {{"-k", "na\xC3\xAFve", "--format=tsv"},
       "C.UTF-8",
       "M\xC3\xA9\tcaf\xC3\xA9\tM\xC3\xA9.caf\xC3\xA9\t    na\xC3\xAFve\tna\xC3\xAFve\n"},
      {{"M\xC3\xA9", "caf\xC3\xA9", "--format=tsv"},
       "C.UTF-8",
       "M\xC3\xA9\tcaf\xC3\xA9\tcaf\xC3\xA9 x\\n    na\xC3\xAFve\\n\n"},
      {{"-k", "na\xC3\xAFve", "--color=never"}, "C", "M\xC3\xA9.caf\xC3\xA9\n    na\xC3\xAFve\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inTerminal(box, c.args, {{"LC_ALL", c.locale}}, 40), c.shown) << c.args[1];
  }
}

// Highlighting travels beside the text: the private-use characters U+E000
// and U+E001 in a stored name or text show as themselves under every
// colour setting, and only the matching word is ever coloured.
TEST(TextLinux, StoredCharactersNeverTurnColourOn) {
  Sandbox box;
  box.write("P",
            "a\xEE\x80\x80"
            "b x\n    t \xEE\x80\x81 word\n");
  ASSERT_EQ(box.run({"P"}).status, 0);
  const std::string red = "\x1b[1;31m", plain = "\x1b[m";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string shown;
  };
  const Case cases[] = {
      {{"P"},
       {},
       "a\xEE\x80\x80"
       "b\n"},
      {{"P"},
       {{"NO_COLOR", "1"}},
       "a\xEE\x80\x80"
       "b\n"},
      {{"P",
        "a\xEE\x80\x80"
        "b"},
       {},
       "a\xEE\x80\x80"
       "b x\n    t \xEE\x80\x81 word\n"},
      {{"-k", "word"},
       {},
       "P.a\xEE\x80\x80"
       "b\n    t \xEE\x80\x81 " +
           red + "word" + plain + "\n"},
      {{"-k", "word"},
       {{"NO_COLOR", "1"}},
       "P.a\xEE\x80\x80"
       "b\n    t \xEE\x80\x81 word\n"},
      {{"-k", "\xEE\x80\x81"},
       {},
       "P.a\xEE\x80\x80"
       "b\n    t " +
           red + "\xEE\x80\x81" + plain + " word\n"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env{{"LC_ALL", "C.UTF-8"}};
    env.insert(c.env.begin(), c.env.end());
    EXPECT_EQ(inTerminal(box, c.args, env, 40), c.shown) << c.args.back();
  }
}
#endif

}  // namespace
}  // namespace quibbet::e2e
