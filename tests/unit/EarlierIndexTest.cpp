// An update's reading of the earlier index: cut in pieces anywhere and read
// on several threads, it finds the same stretches and damaged lines as in
// one piece.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "update/EarlierIndex.h"

namespace quibbet::update {
namespace {

struct Found {
  std::vector<std::tuple<std::string, std::size_t, std::size_t, bool>> stretches;
  std::vector<std::tuple<std::size_t, std::string, int>> damaged;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* out) {
  for (const auto& [module, begin, end, bytes] : f.stretches) {
    *out << module << " [" << begin << ", " << end << ")" << (bytes ? "" : " text") << "; ";
  }
  for (const auto& [number, text, damage] : f.damaged) {
    *out << "damaged " << number << " " << text << " " << damage << "; ";
  }
}

Found found(std::string_view bytes, std::size_t chunk, std::size_t threads) {
  struct Noted final : store::StoreLayout::IndexReporter {
    void damaged(const store::StoreLayout::IndexLine& line) override {
      lines.emplace_back(line.number, std::string(line.text), static_cast<int>(line.damage));
    }
    std::vector<std::tuple<std::size_t, std::string, int>> lines;
  } noted;
  Found f;
  for (const EarlierIndex::Stretch& s : stretchesOf(bytes, noted, chunk, threads)) {
    f.stretches.emplace_back(std::string(s.module), s.begin, s.end, s.bytes);
  }
  f.damaged = noted.lines;
  return f;
}

TEST(EarlierIndex, AnyPiecesGiveTheSameStretchesAndDamage) {
  const std::string cases[] = {
      "",
      "a,1",
      "a,1\r\na,2\r\nb,1\r\nb,2\r\n",
      "a,1\r\nno comma\r\na,2\r\n,empty\r\na,3\r\n",
      "a,1\na,2\r\na,x\r\r\nab,1\r\na,\r\n\r\n",
      "m,1\r\nm,2\r\nm,3\r\nn,1\nm,4\r\nm,5",
      "a,1\r\nno comma\r\na,2\x1A\r\nno comma\r\nb,1\r\n\x1A",
  };
  for (const std::string& bytes : cases) {
    const Found whole = found(bytes, bytes.size() + 1, 1);
    for (std::size_t chunk = 1; chunk <= bytes.size(); ++chunk) {
      EXPECT_EQ(found(bytes, chunk, 3), whole) << bytes << " in pieces of " << chunk;
    }
  }
  // What one piece finds: stretches of CR LF lines, a line ended otherwise
  // on its own as its text, each damaged line with its number.
  EXPECT_EQ(found(cases[3], 100, 1),
            (Found{{{"a", 0, 5, true}, {"a", 15, 20, true}, {"a", 28, 33, true}},
                   {{2, "no comma", 1}, {4, ",empty", 2}}}));
  EXPECT_EQ(
      found(cases[4], 100, 1),
      (Found{{{"a", 0, 3, false}, {"a", 4, 15, true}, {"ab", 15, 21, true}, {"a", 21, 25, true}},
             {{6, "", 1}}}));
  // A byte 26 ends the text: the line it cuts is a line's text, and what
  // follows it is not read.
  EXPECT_EQ(found(cases[6], 100, 1),
            (Found{{{"a", 0, 5, true}, {"a", 15, 18, false}}, {{2, "no comma", 1}}}));
}

}  // namespace
}  // namespace quibbet::update
