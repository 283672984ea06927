#include "support/ReplaceFile.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

#include "base/Failure.h"
#include "base/Hex.h"
#include "support/PathUtils.h"

namespace quibbet::support::ReplaceFile {

void removeQuietly(const std::string& path) {
  try {
    // Called while another error is being handled: an IOError escaping from here would take that
    // error's place.
    platform::fileSystem().removeFile(path);
  } catch (const IOError&) {
  }
}

void replaceFile(const std::string& target, const std::string& temporary, std::string_view text,
                 platform::WriteMode mode, const std::function<void()>& beforeRename) {
  platform::FileSystem& fs = platform::fileSystem();
  try {
    fs.writeTextFile(temporary, text, mode);
    if (beforeRename) beforeRename();
    fs.renameFile(temporary, target);
  } catch (...) {
    // Also reached when beforeRename throws, so a caller can still call the replacement off there.
    removeQuietly(temporary);
    throw;
  }
}

namespace {

// 16 hexadecimal digits that no other run can foresee.
std::string randomToken() {
  static std::random_device device;
  static std::mt19937_64 numbers(
      (std::uint64_t{device()} << 32) ^ device() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static std::mutex guard;
  std::uint64_t n;
  {
    const std::lock_guard<std::mutex> lock(guard);
    n = numbers();
  }
  std::string token;
  for (int shift = 60; shift >= 0; shift -= 4) token.push_back(Hex::kLower[(n >> shift) & 15]);
  return token;
}

}  // namespace

namespace {

// createTemporary with `create` making the file under a name, false when
// the name is taken.
template <typename Create>
std::string createTemporaryBy(const std::string& dir, std::string_view prefix,
                              std::string_view suffix, Create&& create) {
  // Sixteen names taken one after the other is no chance but a directory
  // filled on purpose: the last failure says so.
  for (int attempt = 1;; ++attempt) {
    std::string name(prefix);
    name.append(randomToken()).append(suffix);
    const std::string path = PathUtils::joinPath(dir, name);
    try {
      if (create(path)) return path;
    } catch (const platform::WriteFailure&) {
      removeQuietly(path);  // made by this call and not whole
      throw;
    }
    if (attempt == 16) {
      throw IOError(IOErrorKind::AlreadyExists, "openFile", path,
                    "every temporary name tried is taken");
    }
  }
}

}  // namespace

std::string createTemporary(const std::string& dir, std::string_view prefix,
                            std::string_view suffix, std::string_view text,
                            platform::WriteMode mode) {
  return createTemporaryBy(dir, prefix, suffix, [&](const std::string& path) {
    return platform::fileSystem().createTextFile(path, text, mode);
  });
}

std::string createTemporary(const std::string& dir, std::string_view prefix,
                            std::string_view suffix,
                            const std::vector<platform::FileSystem::FilePiece>& pieces,
                            platform::WriteMode mode) {
  return createTemporaryBy(dir, prefix, suffix, [&](const std::string& path) {
    return platform::fileSystem().createFileOfPieces(path, pieces, mode);
  });
}

bool createAnew(const std::string& path, std::string_view text) {
  try {
    return platform::fileSystem().createTextFile(path, text);
  } catch (const platform::WriteFailure&) {
    // Made by this call and not whole (a full disk, say): it goes.
    removeQuietly(path);
    throw;
  }
}

bool replaceFileAnew(const std::string& target, const std::string& temporary,
                     std::string_view text) {
  // Kept outside the try: when this returns false or throws, the file under the temporary name may
  // not be this call's, and the handler below would remove it.
  if (!createAnew(temporary, text)) return false;
  try {
    platform::fileSystem().renameFile(temporary, target);
  } catch (...) {
    removeQuietly(temporary);
    throw;
  }
  return true;
}

}  // namespace quibbet::support::ReplaceFile
