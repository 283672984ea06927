#include "store/StoreReader.h"

#include "base/Failure.h"
#include "platform/Platform.h"
#include "support/URLEncoding.h"
#include "support/Utils.h"

namespace quibbet::StoreReader {

namespace {

// f's result, or nullopt when it failed because a file or directory does
// not exist (or, with `wrongTypeIsMissing`, is of the wrong type).
template <typename F>
auto unlessMissing(F f, bool wrongTypeIsMissing = false) -> std::optional<decltype(f())> {
  try {
    return f();
  } catch (const IOError& e) {
    if (e.kind() == IOErrorKind::NoSuchThing) return std::nullopt;
    if (wrongTypeIsMissing && e.kind() == IOErrorKind::InappropriateType) return std::nullopt;
    throw;
  }
}

}  // namespace

bool readIndex(const std::string& dir, const std::function<void(const IndexPiece&)>& piece) {
  std::size_t next = 1;
  return unlessMissing([&] {
           platform::current().readTextFileInPieces(StoreLayout::indexPath(dir),
                                                    [&](std::string_view lines) {
                                                      const IndexPiece p{lines, next};
                                                      // Counted before the piece is handed on: its
                                                      // lines are numbered whatever the receiver
                                                      // does with them.
                                                      std::size_t count = 0;
                                                      for (char c : lines) count += c == '\n';
                                                      if (!lines.empty() && lines.back() != '\n')
                                                        ++count;
                                                      next += count;
                                                      piece(p);
                                                    });
           return true;
         })
      .has_value();
}

std::string readIndexText(const std::string& dir) {
  return platform::current().readTextFile(StoreLayout::indexPath(dir));
}

std::vector<StoredName> storeDirectory(const std::string& dir) {
  std::vector<StoredName> names;
  for (std::string& name : Utils::dirEntries(dir)) {
    if (name == StoreLayout::kIndexName) continue;
    std::string module = URLEncoding::urldecode(name);
    names.push_back({std::move(name), std::move(module)});
  }
  return names;
}

std::optional<std::vector<StoredName>> storeDirectoryIfAny(const std::string& dir) {
  return unlessMissing([&] { return storeDirectory(dir); }, true);
}

std::vector<std::string> moduleNames(const std::string& dir, std::string_view module) {
  std::vector<std::string> names = Utils::dirEntries(StoreLayout::moduleDirectory(dir, module));
  for (std::string& name : names) name = URLEncoding::urldecode(name);
  return names;
}

std::optional<std::vector<std::string>> moduleNamesIfAny(const std::string& dir,
                                                         std::string_view module) {
  return unlessMissing([&] { return moduleNames(dir, module); }, true);
}

std::string entryText(const std::string& dir, const EntrySpec& spec) {
  return platform::current().readTextFile(QuibbetDatabase::entryPath(dir, spec));
}

std::optional<std::string> entryTextIfAny(const std::string& dir, const EntrySpec& spec) {
  return unlessMissing([&] { return entryText(dir, spec); });
}

}  // namespace quibbet::StoreReader
