/*
 * Turns module and entry names into file names and paths of the store, and cuts the index text
 * into lines and pieces. A directory name comes from urlencodeModule, a file name from urlencode
 * or entryFileName, and the isEncoded tests decode a stored name and encode it again to see
 * whether it comes back unchanged. caseTwins tells, over a whole set of entries, which names need
 * entryFileName's longer form. Nothing here touches a file or keeps state between calls.
 */
#include "store/StoreLayout.h"

#include <algorithm>
#include <functional>
#include <tuple>

#include "base/Hex.h"
#include "base/Latin1.h"
#include "support/PathUtils.h"
#include "support/URLEncoding.h"

namespace quibbet::store::StoreLayout {

std::string indexPath(std::string_view dir) { return PathUtils::joinPath(dir, kIndexName); }

std::string temporaryPrefix(std::string_view prefix, unsigned long id) {
  std::string name(prefix);
  name.append(std::to_string(id)).append("-");
  return name;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// "<digits>" or "<digits>-<16 hex digits>", the digits read as the id.
std::optional<unsigned long> ownerOf(std::string_view rest) {
  std::size_t digits = 0;
  while (digits < rest.size() && isDigit(rest[digits])) ++digits;
  if (digits == 0 || digits > 10) return std::nullopt;
  const std::string_view token = rest.substr(digits);
  if (!token.empty()) {
    // The token is whole or absent: 17 is the dash and its 16 digits, so "4120" passes and "4120-"
    // does not.
    if (token.size() != 17 || token[0] != '-') return std::nullopt;
    for (char c : token.substr(1)) {
      if (!isHexDigit(c)) return std::nullopt;
    }
  }
  return std::stoul(std::string(rest.substr(0, digits)));
}

}  // namespace

std::optional<unsigned long> temporaryOwner(std::string_view name) {
  if (name.substr(0, kIndexTemporaryPrefix.size()) == kIndexTemporaryPrefix) {
    return ownerOf(name.substr(kIndexTemporaryPrefix.size()));
  }
  // The ">" leaves at least one character for the id, so the length computed below cannot wrap.
  // ".quibbet-update-77.tmp" has 22 characters, and less 16 and 4 that leaves "77". The lock's
  // name has "." where the prefix ends in "-", so it is no temporary.
  if (name.substr(0, kEntryTemporaryPrefix.size()) == kEntryTemporaryPrefix &&
      name.size() > kEntryTemporaryPrefix.size() + kEntryTemporarySuffix.size() &&
      name.substr(name.size() - kEntryTemporarySuffix.size()) == kEntryTemporarySuffix) {
    return ownerOf(
        name.substr(kEntryTemporaryPrefix.size(),
                    name.size() - kEntryTemporaryPrefix.size() - kEntryTemporarySuffix.size()));
  }
  return std::nullopt;
}

bool hasCapital(std::string_view name) {
  for (char c : name) {
    if (Latin1::isUpper(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

std::string entryFileName(std::string_view name, bool caseTwin) {
  std::string plain = URLEncoding::urlencode(name);
  if (!caseTwin || !hasCapital(name)) return plain;
  std::string out;
  out.reserve(plain.size() + 8);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto c = static_cast<unsigned char>(plain[i]);
    // An escape already made is copied whole: a capital among its hex digits, as the F of "%2F",
    // is no letter of the name, and escaping it would spoil the decoding.
    if (c == '%' && i + 2 < plain.size()) {
      out.append(plain, i, 3);
      i += 2;
    } else if (Latin1::isUpper(c)) {
      Hex::appendEscape(out, '%', c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::vector<bool> caseTwins(const std::vector<NamePair>& pairs) {
  // By a hash of the module and the folded name first: a store of a
  // million entries holds few twins, and only those are compared whole.
  std::vector<std::pair<std::size_t, std::size_t>> keys;  // hash, place
  keys.reserve(pairs.size());
  std::string folded;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    folded = Latin1::folded(pairs[i].name);
    // Equal module and folded name give equal hashes, so twins share a group. A chance collision
    // only makes the group larger, since the strings themselves are compared below.
    const std::size_t h = std::hash<std::string_view>{}(pairs[i].module) * 1000003u ^
                          std::hash<std::string>{}(folded);
    keys.push_back({h, i});
  }
  std::sort(keys.begin(), keys.end());
  std::vector<bool> twins(pairs.size(), false);
  struct Member {
    std::string_view module;
    std::string folded;
    std::string_view name;
    std::size_t place;
  };
  std::vector<Member> group;
  for (std::size_t from = 0; from < keys.size();) {
    std::size_t to = from + 1;
    while (to < keys.size() && keys[to].first == keys[from].first) ++to;
    if (to - from > 1) {
      group.clear();
      for (std::size_t k = from; k < to; ++k) {
        const NamePair& p = pairs[keys[k].second];
        group.push_back({p.module, Latin1::folded(p.name), p.name, keys[k].second});
      }
      // The spelling comes last in the key, so within a run it is enough to compare the first name
      // with the last. "Match", "match", "match" marks all three places; "match" listed twice
      // marks none.
      auto key = [](const Member& m) { return std::tie(m.module, m.folded, m.name); };
      std::sort(group.begin(), group.end(),
                [&](const Member& a, const Member& b) { return key(a) < key(b); });
      // Runs of one module and folded name: twins when they hold two spellings.
      for (std::size_t a = 0; a < group.size();) {
        std::size_t b = a + 1;
        while (b < group.size() && group[b].module == group[a].module &&
               group[b].folded == group[a].folded) {
          ++b;
        }
        if (group[b - 1].name != group[a].name) {
          for (std::size_t m = a; m < b; ++m) twins[group[m].place] = true;
        }
        a = b;
      }
    }
    from = to;
  }
  return twins;
}

bool isIndexName(std::string_view name) {
  if (name.size() != kIndexName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kIndexName[i]) return false;
  }
  return true;
}

std::string urlencodeModule(std::string_view module) {
  std::string out = URLEncoding::urlencode(module);
  // The last character is a letter, kept as it is by urlencode.
  if (isIndexName(module)) Hex::escapeLast(out);
  return out;
}

std::string moduleDirectory(std::string_view dir, std::string_view module) {
  return PathUtils::joinPath(dir, urlencodeModule(module));
}

std::string entryPath(std::string_view dir, std::string_view module, std::string_view name) {
  return PathUtils::joinPath(moduleDirectory(dir, module), URLEncoding::urlencode(name));
}

// A directory stored as "comptable" fails here: it decodes to itself but encodes to "comptabl%65",
// where a lookup would go.
bool isEncodedModule(std::string_view stored) {
  return urlencodeModule(URLEncoding::urldecode(stored)) == stored;
}

// A name alone does not show whether it has a twin, so both forms pass: "Match" and "%4Datch", but
// not "M%61tch".
bool isEncodedName(std::string_view stored) {
  const std::string name = URLEncoding::urldecode(stored);
  return URLEncoding::urlencode(name) == stored || entryFileName(name, true) == stored;
}

std::string_view damageText(LineDamage damage) {
  // Indexed by the enum's value, so the order must stay that of LineDamage.
  constexpr std::string_view kTexts[] = {"", "no comma", "empty module"};
  return kTexts[static_cast<std::size_t>(damage)];
}

IndexLine parseIndexLine(std::string_view line, std::size_t number) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {number, line, {}, {}, LineDamage::NoComma};
  // "M,a,b" gives module "M" and name "a,b"; "M," is an undamaged line with an empty name.
  return {number, line, line.substr(0, comma), line.substr(comma + 1),
          comma == 0 ? LineDamage::EmptyModule : LineDamage::None};
}

std::vector<std::size_t> wholeLinePieces(std::string_view lines, std::size_t pieceBytes) {
  std::vector<std::size_t> cuts{0};
  while (cuts.back() < lines.size()) {
    // At least one byte a piece, so that at - 1 cannot wrap and each cut moves on. The search
    // starts at the piece's last byte, which may itself be the line feed. Three lines of 4 bytes
    // with pieceBytes 5 give 0, 8, 12; empty text gives 0 alone.
    const std::size_t at = cuts.back() + std::max<std::size_t>(pieceBytes, 1);
    const std::size_t lf = at >= lines.size() ? std::string_view::npos : lines.find('\n', at - 1);
    cuts.push_back(lf == std::string_view::npos ? lines.size() : lf + 1);
  }
  return cuts;
}

}  // namespace quibbet::store::StoreLayout
