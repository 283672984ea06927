// One table of platform contract cases, run against the in-memory double
// and against the real platform in a temporary directory, so that the
// double's error kinds cannot drift from the real ones. The store queries
// then run over the real file system of this build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/Platform.h"
#include "platform/TextMode.h"
#include "search/IndexSearch.h"
#include "search/Pattern.h"
#include "store/StoreLayout.h"
#include "store/StoreReader.h"
#ifdef _WIN32
#include "platform/Win32Error.h"
#endif
#include "store/QuibbetDatabase.h"
#include "support/Expect.h"
#include "support/FakePlatform.h"
#include "support/PathUtils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>

#include <csignal>
#endif

namespace quibbet {
namespace {

namespace fs = std::filesystem;
using testing::throwsIOError;

// A fresh directory on disk, named in the core's form.
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    host_ = fs::temp_directory_path() / ("quibbet-unit-" + std::to_string(seed()));
    fs::create_directories(host_);
    core_ = host_.string();
#ifndef _WIN32
    for (char& c : core_) {
      if (c == '/') c = '\\';
    }
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(host_, ignored);
  }
  const std::string& core() const { return core_; }
  const fs::path& host() const { return host_; }
  // The path of `name` inside, as reports show it.
  std::string shown(const std::string& name) const { return (host_ / name).string(); }

 private:
  fs::path host_;
  std::string core_;
};

// Kind and operation of a failure, without the file name and detail, which
// differ in form between the double and the real platform.
std::string kindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const IOError& e) {
    return e.operation() + ": " + std::string(kindText(e.kind()));
  }
  return "ok";
}

// A creation that reports an existing name as that kind, to compare it in
// the same table as the failures.
void create(platform::FileSystem& p, const std::string& path) {
  if (!p.createDirectory(path)) {
    throw IOError(IOErrorKind::AlreadyExists, "createDirectory", path, "");
  }
}

struct Contract {
  const char* label;
  std::function<void(platform::FileSystem&, const std::string& dir)> call;
  const char* outcome;
};

const Contract kContracts[] = {
    {"create a directory", [](auto& p, auto& d) { create(p, d + "\\new"); }, "ok"},
    {"create an existing directory", [](auto& p, auto& d) { create(p, d + "\\sub"); },
     "createDirectory: already exists"},
    {"create where a file is", [](auto& p, auto& d) { create(p, d + "\\file"); },
     "createDirectory: already exists"},
    {"create below a missing directory", [](auto& p, auto& d) { create(p, d + "\\none\\x"); },
     "createDirectory: does not exist"},
    {"create below a file", [](auto& p, auto& d) { create(p, d + "\\file\\x"); },
     "createDirectory: does not exist"},
    {"read a missing file", [](auto& p, auto& d) { p.readTextFile(d + "\\none"); },
     "openFile: does not exist"},
    {"read below a file", [](auto& p, auto& d) { p.readTextFile(d + "\\file\\x"); },
     "openFile: does not exist"},
    {"read the empty path", [](auto& p, auto&) { p.readTextFile(""); }, "openFile: does not exist"},
    {"write below a missing directory",
     [](auto& p, auto& d) { p.writeTextFile(d + "\\none\\x", "t", platform::WriteMode::Buffered); },
     "openFile: does not exist"},
    {"list a missing directory", [](auto& p, auto& d) { p.listDirectory(d + "\\none"); },
     "getDirectoryContents: does not exist"},
    {"list a file", [](auto& p, auto& d) { p.listDirectory(d + "\\file"); },
     "getDirectoryContents: inappropriate type"},
    {"require a missing file writable", [](auto& p, auto& d) { p.requireWritable(d + "\\none"); },
     "ok"},
    {"require a file writable", [](auto& p, auto& d) { p.requireWritable(d + "\\file"); }, "ok"},
    {"remove a missing file", [](auto& p, auto& d) { p.removeFile(d + "\\none"); },
     "removeFile: does not exist"},
};

void seedFake(testing::FakePlatform& fake, const std::string& dir) {
  for (std::string d = dir;; d = PathUtils::dirname(d)) {
    fake.directories.insert(d);
    if (PathUtils::dirname(d) == d || PathUtils::dirname(d) == ".") break;
  }
  fake.directories.insert(dir + "\\sub");
  fake.files[dir + "\\file"] = "x";
}

TEST(PlatformContract, DoubleAndRealPlatformAgree) {
  for (const Contract& c : kContracts) {
    std::string real, fake;
    {
      TempDir dir;
      fs::create_directory(dir.host() / "sub");
      std::ofstream(dir.host() / "file") << "x";
      real = kindOf([&] { c.call(platform::fileSystem(), dir.core()); });
    }
    {
      testing::FakePlatform double_;
      seedFake(double_, "C:\\t");
      fake = kindOf([&] { c.call(double_, "C:\\t"); });
    }
    EXPECT_EQ(real, c.outcome) << c.label;
    EXPECT_EQ(fake, c.outcome) << c.label;
  }
}

// Whether a name holds a text, so that a writer may leave it alone: only a
// regular file of its own with exactly those bytes does.
TEST(PlatformContract, HoldsTextOnlyForTheFileItselfWithTheSameBytes) {
  const struct {
    const char* name;
    const char* text;
    bool holds;
  } cases[] = {
      {"file", "x", true}, {"file", "y", false}, {"file", "x\n", false},
      {"file", "", false}, {"none", "", false},  {"sub", "", false},
  };
  TempDir dir;
  fs::create_directory(dir.host() / "sub");
  std::ofstream(dir.host() / "file") << "x";
  for (const auto& c : cases) {
    EXPECT_EQ(platform::fileSystem().holdsText(dir.core() + "\\" + c.name, c.text), c.holds)
        << c.name << " " << c.text;
  }
  {
    testing::FakePlatform double_;  // the current platform while it lives
    seedFake(double_, "C:\\t");
    for (const auto& c : cases) {
      EXPECT_EQ(double_.holdsText(std::string("C:\\t\\") + c.name, c.text), c.holds)
          << c.name << " " << c.text;
    }
  }
  // Lines as text mode writes them; a link or a second name never holds.
  platform::FileSystem& p = platform::fileSystem();
  p.writeTextFile(dir.core() + "\\lines", "a\nb\n", platform::WriteMode::Buffered);
  EXPECT_TRUE(p.holdsText(dir.core() + "\\lines", "a\nb\n"));
  EXPECT_FALSE(p.holdsText(dir.core() + "\\lines", "a\r\nb\r\n"));
  std::error_code linked;
  fs::create_symlink(dir.host() / "file", dir.host() / "link", linked);
  if (!linked) {
    EXPECT_FALSE(p.holdsText(dir.core() + "\\link", "x"));
  }
  fs::create_hard_link(dir.host() / "lines", dir.host() / "second", linked);
  if (!linked) {
    EXPECT_FALSE(p.holdsText(dir.core() + "\\second", "a\nb\n"));
  }
}

// A new file only where no name stands: an existing file, a directory or
// a link (even one to nothing) is left as it was.
TEST(PlatformContract, CreateTextFileOnlyWhereNothingStands) {
  TempDir dir;
  fs::create_directory(dir.host() / "sub");
  std::ofstream(dir.host() / "file") << "x";
  platform::FileSystem& p = platform::fileSystem();
  EXPECT_TRUE(p.createTextFile(dir.core() + "\\new", "a\nb\n"));
  EXPECT_TRUE(p.holdsText(dir.core() + "\\new", "a\nb\n"));
  EXPECT_FALSE(p.createTextFile(dir.core() + "\\file", "y"));
  EXPECT_TRUE(p.holdsText(dir.core() + "\\file", "x"));
  EXPECT_FALSE(p.createTextFile(dir.core() + "\\sub", "y"));
  EXPECT_EQ(kindOf([&] { p.createTextFile(dir.core() + "\\none\\x", "y"); }),
            "openFile: does not exist");
  std::error_code linked;
  fs::create_symlink(dir.host() / "target", dir.host() / "link", linked);
  if (!linked) {
    EXPECT_FALSE(p.createTextFile(dir.core() + "\\link", "y"));
    EXPECT_FALSE(fs::exists(dir.host() / "target"));
  }
  testing::FakePlatform double_;
  seedFake(double_, "C:\\t");
  EXPECT_TRUE(double_.createTextFile("C:\\t\\new", "y"));
  EXPECT_EQ(double_.files["C:\\t\\new"], "y");
  EXPECT_FALSE(double_.createTextFile("C:\\t\\file", "y"));
  EXPECT_EQ(double_.files["C:\\t\\file"], "x");
  EXPECT_FALSE(double_.createTextFile("C:\\t\\sub", "y"));
  EXPECT_EQ(kindOf([&] { double_.createTextFile("C:\\t\\none\\x", "y"); }),
            "openFile: does not exist");
}

// A file of pieces holds the text pieces as text mode writes them and the
// pieces of bytes as they are, on the disk and in the double alike; a
// name taken is left as it was.
TEST(PlatformContract, AFileOfPiecesKeepsItsBytesAndWritesItsText) {
  const std::vector<platform::FileSystem::FilePiece> pieces = {
      {"a\nb", true}, {"\r\nc,1\r\nd\r\r\n", false}, {"\ne\n", true}};
  const std::string bytes = "a\r\nb\r\nc,1\r\nd\r\r\n\r\ne\r\n";
  TempDir dir;
  std::ofstream(dir.host() / "file") << "x";
  platform::FileSystem& p = platform::fileSystem();
  EXPECT_TRUE(p.createFileOfPieces(dir.core() + "\\new", pieces, platform::WriteMode::Durable));
  std::ifstream in(dir.host() / "new", std::ios::binary);
  std::ostringstream held;
  held << in.rdbuf();
  EXPECT_EQ(held.str(), bytes);
  EXPECT_FALSE(p.createFileOfPieces(dir.core() + "\\file", pieces, platform::WriteMode::Buffered));
  EXPECT_TRUE(p.holdsText(dir.core() + "\\file", "x"));
  testing::FakePlatform double_;
  seedFake(double_, "C:\\t");
  EXPECT_TRUE(double_.createFileOfPieces("C:\\t\\new", pieces, platform::WriteMode::Durable));
  EXPECT_EQ(double_.files["C:\\t\\new"], "a\nb\nc,1\nd\r\n\ne\n");  // text of those bytes
  EXPECT_FALSE(double_.createFileOfPieces("C:\\t\\file", pieces, platform::WriteMode::Buffered));
  EXPECT_EQ(double_.files["C:\\t\\file"], "x");
}

// A write fails either before it opens the file, which keeps its text, or
// after it truncated it, where the file holds what got written and the
// failure is a WriteFailure, so that a writer knows what to clean up.
// The real platform's faults: a link at the name, and a file size limit.
TEST(PlatformContract, WriteFaultsBeforeAndAfterTruncation) {
  // What a write of "abcdefgh" over "x" left: the failure and the bytes.
  const auto outcome = [](platform::FileSystem& p, const std::string& path,
                          const std::function<std::string()>& bytes) {
    std::string failure = "ok";
    try {
      p.writeTextFile(path, "abcdefgh", platform::WriteMode::Buffered);
    } catch (const platform::WriteFailure& e) {
      failure = "after the open, " + e.operation() + ": " + std::string(kindText(e.kind()));
    } catch (const IOError& e) {
      failure = "before the open, " + e.operation() + ": " + std::string(kindText(e.kind()));
    }
    return failure + ", left " + bytes();
  };
  const std::string before = "before the open, openFile: inappropriate type, left x";
  const std::string after =
      "after the open, writeFile: " + std::string(kindText(kindFromErrno(EFBIG))) + ", left abcd";
  {
    testing::FakePlatform fake;
    seedFake(fake, "C:\\t");
    fake.links.insert("C:\\t\\link");
    EXPECT_EQ(outcome(fake, "C:\\t\\link", [&] { return fake.files["C:\\t\\file"]; }), before);
    fake.writeFaults["C:\\t\\file"] = {4, EFBIG};
    EXPECT_EQ(outcome(fake, "C:\\t\\file", [&] { return fake.files["C:\\t\\file"]; }), after);
  }
  TempDir dir;
  const auto held = [&] {
    std::ifstream in(dir.host() / "file", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  std::ofstream(dir.host() / "file") << "x";
  std::error_code linked;
  fs::create_symlink(dir.host() / "file", dir.host() / "link", linked);
  if (!linked) {
    EXPECT_EQ(outcome(platform::fileSystem(), dir.core() + "\\link", held), before);
  }
#ifndef _WIN32
  // A file may grow to 4 bytes: the write past them fails with EFBIG.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string real = outcome(platform::fileSystem(), dir.core() + "\\file", held);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(real, after);
#endif
}

TEST(RealPlatform, TextModeRoundTripAndReadingADirectory) {
  TempDir dir;
  platform::FileSystem& p = platform::fileSystem();
  const std::string file = dir.core() + "\\t";
  p.writeTextFile(file, "a\nb\rc\n", platform::WriteMode::Durable);
  std::ifstream in(dir.host() / "t", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "a\r\nb\rc\r\n");
  EXPECT_EQ(p.readTextFile(file), "a\nb\rc\n");
#ifdef _WIN32
  EXPECT_EQ(kindOf([&] { p.readTextFile(dir.core()); }), "openFile: permission denied");
#else
  EXPECT_TRUE(
      throwsIOError([&] { p.readTextFile(dir.core()); },
                    dir.host().string() + ": openFile: inappropriate type (is a directory)"));
#endif
}

#ifdef _WIN32
TEST(RealPlatform, Win32ErrorsWithoutANumberKeepTheSystemsWords) {
  IOError e = platform::win32ErrorRecord("renameFile", "x", ERROR_TIMEOUT);
  EXPECT_EQ(e.kind(), IOErrorKind::OtherError);
  const std::string rendering = e.what();
  EXPECT_EQ(rendering.rfind("x: renameFile: failed (", 0), 0u) << rendering;
  EXPECT_NE(rendering.find("(error code: 5b4))"), std::string::npos) << rendering;
  EXPECT_GT(rendering.size(), std::string("x: renameFile: failed ((error code: 5b4))").size())
      << rendering;
}
#endif

TEST(RealPlatform, EmptyEnvironmentValueIsPresent) {
  platform::Process& p = platform::process();
  EXPECT_EQ(p.getEnv("QUIBBET_SURELY_UNSET_VARIABLE"), std::nullopt);
#ifdef _WIN32
  SetEnvironmentVariableA("QUIBBET_EMPTY_TEST_VARIABLE", "");
#else
  setenv("QUIBBET_EMPTY_TEST_VARIABLE", "", 1);
#endif
  EXPECT_EQ(p.getEnv("QUIBBET_EMPTY_TEST_VARIABLE"), std::string());
#ifndef _WIN32
  // Values come as the host holds them; the store takes its directory
  // into the core's form itself.
  setenv("QUIBBET_SLASH_TEST_VARIABLE", "a/b", 1);
  EXPECT_EQ(p.getEnv("QUIBBET_SLASH_TEST_VARIABLE"), std::string("a/b"));
  const char* saved = std::getenv("QUIBBET_DATADIR");
  const std::optional<std::string> store = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("QUIBBET_DATADIR", "a/b", 1);
  EXPECT_EQ(QuibbetDatabase::quibbetDatabasePrefix(), std::string("a\\b"));
  if (store) {
    setenv("QUIBBET_DATADIR", store->c_str(), 1);
  } else {
    unsetenv("QUIBBET_DATADIR");
  }
#endif
}

// -s takes the index's bytes where they lie, in pieces on several
// threads: it finds what a search of the index's text finds, and the same
// first damaged line, whatever the line ends, the CRs in names and a byte
// 26 that ends the text.
TEST(RealStore, TheIndexSearchFindsWhatItsTextHolds) {
  std::mt19937 random(7);
  const std::string alphabet = "abAB,\r\n\n\n";
  TempDir dir;
  for (int round = 0; round < 6; ++round) {
    // About 300 KB, several pieces of the search's; a byte 26 in some.
    std::string bytes;
    while (bytes.size() < 300000) {
      bytes.push_back(alphabet[random() % alphabet.size()]);
      if (round % 2 == 1 && random() % 200000 == 0) bytes.push_back('\x1A');
    }
    {
      std::ofstream out(dir.host() / "comptable", std::ios::binary);
      out << bytes;
    }
    std::string text = bytes;
    platform::textFromFileBytes(text);
    std::vector<QuibbetDatabase::EntrySpec> specs;
    store::StoreReader::FirstDamage damage;
    store::StoreLayout::forEachIndexEntry(text, 1, damage, [&](const auto& line) {
      specs.push_back({std::string(line.module), std::string(line.name)});
    });
    for (const char* pattern : {"ab", "Ba"}) {
      const std::optional<search::SearchResult> found =
          search::searchIndex(dir.core(), pattern, "", 3);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->found, search::rankedSearch(specs, pattern, "")) << round << " " << pattern;
      ASSERT_EQ(found->damage.has_value(), damage.first().has_value()) << round;
      if (damage.first()) {
        EXPECT_EQ(found->damage->line, damage.first()->line) << round;
      }
    }
  }
}

// The queries over this build's real file system: listings in the
// platform's order, hidden names and "." and ".." never shown, and the
// upper-case rule applied to the encoded names.
TEST(RealStore, QueriesReadWhatTheWriterWrote) {
  using namespace QuibbetDatabase;
  TempDir dir;
  const std::string db = dir.core() + "\\db";
  const std::vector<Entry> entries{
      {{"Text.Util", "splitOn"}, "splitOn s\n"},
      {{"Text.Util", "<+>"}, "(<+>) a\n"},
      {{"Geometry", "area"}, "area\n"},
      {{"lower.case", "x"}, "x\n"},
      {{"utils", "y"}, "y\n"},
      {{"my util", "z"}, "z\n"},
      {{"a_b", "nul"}, "nul\n"},
  };
  for (const Entry& e : entries) putEntry(db, e);
  putIndex(db, entries);
  fs::create_directory(dir.host() / "db" / ".Hidden");

  std::vector<std::string> modules = readModules(db);
  std::sort(modules.begin(), modules.end());
  EXPECT_EQ(modules, (std::vector<std::string>{"Geometry", "Text.Util", "a_b", "lower.case"}));
  std::vector<std::string> names = readModuleFunctions(db, "Text.Util");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"<+>", "splitOn"}));
  EXPECT_EQ(readModuleFunctions(db, "a_b"), std::vector<std::string>{"nul"});
  EXPECT_EQ(readDocument(db, {"a_b", "nul"}), "nul\n");
  EXPECT_EQ(readDocument(db, {"Text.Util", "<+>"}), "(<+>) a\n");
  EXPECT_EQ(readSpecs(db).size(), entries.size());
  EXPECT_EQ(readSpecs(db)[1], (EntrySpec{"Text.Util", "<+>"}));

  // A later run with a duplicate: the index lists it twice, the directory once.
  putEntry(db, entries[2]);
  putEntry(db, entries[2]);
  putIndex(db, {entries[2], entries[2]});
  EXPECT_EQ(readSpecs(db), (std::vector<EntrySpec>{{"Geometry", "area"}, {"Geometry", "area"}}));
  EXPECT_EQ(readModuleFunctions(db, "Geometry"), std::vector<std::string>{"area"});
  EXPECT_EQ(readModules(db).size(), 4u);  // earlier runs' modules stay listed
}

TEST(RealStore, DamagedStoresFailWithARecord) {
  using namespace QuibbetDatabase;
  TempDir dir;
  const std::string db = dir.core() + "\\db";
  EXPECT_EQ(kindOf([&] { readSpecs(db); }), "openFile: does not exist");
  EXPECT_EQ(kindOf([&] { readModules(db); }), "getDirectoryContents: does not exist");
  fs::create_directories(dir.host() / "db");
  std::ofstream(dir.host() / "db" / "Mod") << "not a directory";
  EXPECT_EQ(kindOf([&] { readModuleFunctions(db, "Mod"); }),
            "getDirectoryContents: inappropriate type");
  EXPECT_EQ(kindOf([&] { readDocument(db, {"Mod", "f"}); }), "openFile: does not exist");
  std::ofstream(dir.host() / "db" / "comptable", std::ios::binary)
      << std::string("\x00\x01\xFF", 3);
  EXPECT_TRUE(testing::throwsProgramError([&] { readSpecs(db); }, "Prelude.tail: empty list"));
}

}  // namespace
}  // namespace quibbet
