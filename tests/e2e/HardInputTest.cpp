// Hard inputs on the native build: big files, long lines, many entries, many
// files, names and paths beyond the file system's limits, and two imports
// at once against one store.
#ifndef _WIN32

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "e2e/Harness.h"

namespace quibbet::e2e {
namespace {

namespace fs = std::filesystem;

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(HardInput, A200MegabyteFileAndA20MegabyteLine) {
  Sandbox box;
  std::string text;
  const std::string body = "    " + std::string(1 << 20, 'x') + "\n";
  text.reserve(200 * (body.size() + 16));
  for (int i = 0; i < 200; ++i) text += "entry" + std::to_string(i) + "\n" + body;
  text += "long " + std::string(20 << 20, 'y') + "\n";
  box.write("Big", text);
  text.clear();
  expectSuccess(box.run({"Big"}));
  EXPECT_EQ(lineCount(box.read("db/comptable")), 201u);
  EXPECT_EQ(fs::file_size(box.root() / "db/Big/entry199"), 9 + body.size() + 2);
  EXPECT_EQ(fs::file_size(box.root() / "db/Big/long"), 5 + (20u << 20) + 2);
}

// Under an address-space limit that holds the 150 MB input but not its
// converted copy: the old entry file stays whole and the report names it.
TEST(HardInput, OutOfMemoryLeavesTheEntryFileWhole) {
  Sandbox box;
  box.write("M", "big x\n  old\n");
  expectSuccess(box.run({"M"}));
  std::string text = "big x\n";
  const std::string line = "    " + std::string(1000, 'y') + "\n";
  while (text.size() < (150u << 20)) text += line;
  box.write("M", text);
  text.clear();
  RunOptions options;
  options.addressSpaceLimit = 240ll << 20;
  expectFailure(box.runWith({"M"}, options),
                ioErrorReport("db/M/big: writeFile: resource exhausted (out of memory)"));
  EXPECT_EQ(box.read("db/M/big"), "big x\r\n  old\r\n");
  EXPECT_EQ(box.read("db/comptable"), "M,big\r\n");
}

TEST(HardInput, OneMillionEntries) {
  Sandbox box;
  std::string text;
  for (int i = 0; i < 1000000; ++i) text += "same\n \n";
  box.write("M", text);
  // Every entry rewrites one file: in memory where the system has a file
  // system there (a disk file system may flush each rewrite), so that the
  // test measures the importer, not the disk.
  std::string store = "db";
  if (fs::is_directory("/dev/shm")) {
    store = "/dev/shm/quibbet-million-" + std::to_string(::getpid());
    fs::create_symlink(store, box.root() / "db");
  }
  struct Removed {
    std::string dir;
    ~Removed() {
      std::error_code ignored;
      if (dir != "db") fs::remove_all(dir, ignored);
    }
  } removed{store};
  expectSuccess(box.run({"M"}, {{"QUIBBET_DATADIR", store}}));
  const std::string index = box.read("db/comptable");
  EXPECT_EQ(index.size(), 1000000u * 8);
  EXPECT_EQ(index.substr(0, 16), "M,same\r\nM,same\r\n");
  EXPECT_EQ(lineCount(index), 1000000u);
  // The lookup reads the million lines back and shows the entry once.
  RunResult found = box.lookup({"--search", "sam"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, "M.same\n");
}

TEST(HardInput, ThreeThousandFilesWithFewOpenFilesAllowed) {
  Sandbox box;
  std::vector<std::string> args;
  for (int i = 0; i < 3000; ++i) {
    args.push_back("docs/F" + std::to_string(i));
    box.write(args.back(), "f\n");
  }
  RunOptions options;
  options.openFileLimit = 64;
  expectSuccess(box.runWith(args, options));
  EXPECT_EQ(lineCount(box.read("db/comptable")), 3000u);
  EXPECT_EQ(box.read("db/F2999/f"), "f\r\n");
}

TEST(HardInput, NamesAndPathsBeyondTheLimits) {
  Sandbox box;
  const std::string operators(100, '+');  // 300 characters encoded
  box.write("M", "(" + operators + ")\n");
  std::string encoded;
  for (int i = 0; i < 100; ++i) encoded += "%2B";
  expectFailure(box.run({"M"}), ioErrorReport(errnoRendering("db/M/" + encoded, "openFile",
                                                             "invalid argument", ENAMETOOLONG)));
  std::string deep = "db";
  while (deep.size() < 5000) deep += "/level";
  RunResult r = box.run({}, {{"QUIBBET_DATADIR", deep}});
  expectFailure(
      r, ioErrorReport(errnoRendering(deep, "createDirectory", "invalid argument", ENAMETOOLONG)));
}

TEST(HardInput, TwoImportsAtOnceLeaveOneWholeIndex) {
  Sandbox box;
  std::string a, b, indexA, indexB;
  for (int i = 0; i < 50; ++i) {
    a += "a" + std::to_string(i) + "\n\n";
    b += "b" + std::to_string(i) + "\n\n";
    indexA += "A,a" + std::to_string(i) + "\r\n";
    indexB += "B,b" + std::to_string(i) + "\r\n";
  }
  box.write("A", a);
  box.write("B", b);
  RunOptions options;
  options.cwd = box.root().string();
  options.env["QUIBBET_DATADIR"] = "db";
  for (int round = 0; round < 40; ++round) {
    auto [ra, rb] = runTogether(programPath(), {"A"}, {"B"}, options);
    for (const RunResult* r : {&ra, &rb}) {
      EXPECT_TRUE(r->status == 0 || (r->status == 1 && r->err.rfind("quibbet: ", 0) == 0))
          << r->status << " " << r->err;
      if (r->status == 0) {
        EXPECT_EQ(r->err, "");
      }
    }
    const std::string index = box.read("db/comptable");
    EXPECT_TRUE(index == indexA || index == indexB) << "round " << round;
  }
  for (const auto& entry : fs::directory_iterator(box.root() / "db")) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

}  // namespace
}  // namespace quibbet::e2e

#endif
