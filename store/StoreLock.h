// The store's update lock, D\.quibbet-update.lock: one update at a time
// holds it exclusive, and a reader that must not see an update's work half
// done (the check) holds it shared.
#pragma once

#include <memory>
#include <string>

#include "platform/FileSystem.h"

namespace quibbet::store::StoreLock {

// D\.quibbet-update.lock.
std::string lockPath(const std::string& dir);

// The lock in that mode, tried until it is had or `seconds` have passed:
// nullptr then. Throws the IOError of a lock that cannot be taken at all.
std::unique_ptr<platform::FileLock> waitForLock(const std::string& dir, platform::LockMode mode,
                                                double seconds);

}  // namespace quibbet::store::StoreLock
