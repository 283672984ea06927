/*
 * Polls the platform's tryLock on the store's lock file until it gives a lock or the deadline
 * passes; the caller owns the lock from then on.
 */
#include "store/StoreLock.h"

#include <chrono>
#include <thread>

#include "store/StoreLayout.h"
#include "support/PathUtils.h"

namespace quibbet::store::StoreLock {

std::string lockPath(const std::string& dir) {
  return PathUtils::joinPath(dir, StoreLayout::kUpdateLockName);
}

std::unique_ptr<platform::FileLock> waitForLock(const std::string& dir, platform::LockMode mode,
                                                double seconds) {
  const std::string path = lockPath(dir);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (std::unique_ptr<platform::FileLock> lock = platform::fileSystem().tryLock(path, mode)) {
      return lock;
    }
    // Tested after the try, so zero seconds still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quibbet::store::StoreLock
