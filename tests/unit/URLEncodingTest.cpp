/*
 * Checks that names become file names and come back unchanged, whatever bytes they hold. The
 * tables pin exact encodings, because a store's files are found by them. Encoding escapes every
 * byte outside the kept set, plus the last character of names that would otherwise mean something
 * special, and one plain decoder undoes both.
 */
#include <gtest/gtest.h>

#include "store/StoreLayout.h"
#include "support/URLEncoding.h"

namespace quibbet::URLEncoding {
namespace {

// Takes ints, since a list of chars would not accept 0xE9 where char is signed, and puts a zero
// byte into the string, where a C string would end at it.
std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

TEST(URLEncoding, EncodeTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"map", "map"},
      {">>=", "%3E%3E%3D"},
      {"a b", "a%20b"},
      {"foo'", "foo%27"},
      {"(+)", "%28%2B%29"},
      {"!!", "%21%21"},
      {"a.b", "a%2Eb"},
      {"a_b", "a%5Fb"},
      {"a-b", "a%2Db"},
      {"x~y", "x%7Ey"},
      {"%", "%25"},
      {"\\", "%5C"},
      {"/", "%2F"},
      {":", "%3A"},
      {"", ""},
      {"\t", "%09"},
      {bytes({0}), "%00"},
      {bytes({0x7F}), "%7F"},
      {bytes({0x80}), "%80"},
      {bytes({0xA0}), "%A0"},
      {bytes({0xD7}), "%D7"},
      {bytes({0xB2}), bytes({0xB2})},
      {bytes({0xE9}), bytes({0xE9})},
      {bytes({0xFF}), bytes({0xFF})},
  };
  for (const auto& [name, encoded] : cases) EXPECT_EQ(urlencode(name), encoded) << name;
}

// The 62 ASCII letters and digits leave 71 kept codes from 0x80 up. The samples stand at the edges
// of the runs, such as 0xD6 and 0xD8 around the escaped 0xD7, so errors that cancel out in the
// count can still show.
TEST(URLEncoding, KeptSetHas133Codes) {
  int kept = 0;
  for (int c = 0; c < 256; ++c) kept += isAlphaNum(static_cast<unsigned char>(c));
  EXPECT_EQ(kept, 133);
  for (int c : {0xAA, 0xB5, 0xBA, 0xBC, 0xBE, 0xC0, 0xD6, 0xD8, 0xF6, 0xF8}) {
    EXPECT_TRUE(isAlphaNum(static_cast<unsigned char>(c))) << c;
  }
  for (int c : {0xA9, 0xAB, 0xB1, 0xB4, 0xB6, 0xB8, 0xBB, 0xBF, 0xD7, 0xF7, int{'_'}, int{'\''}}) {
    EXPECT_FALSE(isAlphaNum(static_cast<unsigned char>(c))) << c;
  }
}

// A module's encoding must differ from the index's file name in any letter case, so its last
// letter is escaped: e is 0x65, E is 0x45. One letter more or fewer needs nothing.
TEST(URLEncoding, ModuleNamesNeverTakeTheIndexsPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {"comptable", "comptabl%65"},
      {"Comptable", "Comptabl%65"},
      {"COMPTABLE", "COMPTABL%45"},
      {"comptables", "comptables"},
      {"comptabl", "comptabl"},
      {"Text.Util", "Text%2EUtil"},
      {"nul", "nu%6C"},
  };
  for (const auto& [module, encoded] : cases) {
    EXPECT_EQ(store::StoreLayout::urlencodeModule(module), encoded) << module;
    EXPECT_EQ(urldecode(encoded), module) << module;
  }
  // An entry's file lies in its module's directory, where it cannot meet the index.
  EXPECT_EQ(urlencode("comptable"), "comptable");  // an entry name stays as it is
}

// A percent sign without two hex digits after it stays, and reading goes on at the very next
// character: in %%41 the first sign stays and %41 gives A.
TEST(URLEncoding, DecodeTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"%3E%3E%3D", ">>="}, {"%3e%3E", ">>"}, {"%2e%2E", ".."}, {"map", "map"}, {"", ""},
      {"%", "%"},           {"abc%", "abc%"}, {"%4", "%4"},     {"%G1", "%G1"}, {"%4G", "%4G"},
      {"%%", "%%"},         {"%%41", "%A"},   {"a+b", "a+b"},   {"%41", "A"},   {"%00", bytes({0})},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(urldecode(text), decoded) << text;
}

// Windows reserves these names in any letter case, and takes the superscript digits 0xB9, 0xB2 and
// 0xB3 as 1, 2 and 3.
TEST(URLEncoding, DeviceNamesGetTheirLastCharacterEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"nul", "nu%6C"},
      {"COM1", "COM%31"},
      {"Aux", "Au%78"},
      {"con", "co%6E"},
      {"PRN", "PR%4E"},
      {"lpt0", "lpt%30"},
      {"LPT9", "LPT%39"},
      {"com" + bytes({0xB9}), "com%B9"},
      {"COM" + bytes({0xB2}), "COM%B2"},
      {"LpT" + bytes({0xB3}), "LpT%B3"},
      // Not devices: other lengths, other suffixes, or escaped anyway.
      {"nul1", "nul1"},
      {"COM", "COM"},
      {"COM10", "COM10"},
      {"COMA", "COMA"},
      {"nu", "nu"},
      {"nul.txt", "nul%2Etxt"},
      {"COM" + bytes({0xB5}), "COM" + bytes({0xB5})},
  };
  for (const auto& [name, encoded] : cases) {
    EXPECT_EQ(urlencode(name), encoded) << name;
    EXPECT_EQ(urldecode(encoded), name) << name;
  }
}

TEST(URLEncoding, DecodingAnEncodingGivesTheNameBack) {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(urldecode(urlencode(all)), all);
  // Alone, each byte is first and last at once, with no neighbour beside its escape.
  for (int c = 0; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    EXPECT_EQ(urldecode(urlencode(one)), one) << c;
  }
}

}  // namespace
}  // namespace quibbet::URLEncoding
