// One owner for one system handle (a descriptor, a HANDLE, a FILE*): closed
// once, on every way out, unless it is released to another owner. The
// traits say which value holds nothing and how a handle is closed.
//
// The destructor ignores what closing reports: it runs after a read, where
// the bytes are already in, or on the way out of a failure, which is the
// one to report. A writer, whose close may be the first to see a full
// disk, calls close() and checks it.
#pragma once

#include <utility>

namespace quibbet::platform {

template <typename Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      (void)close();
      handle_ = other.release();
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { (void)close(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return Traits::holds(handle_); }

  // The handle, no longer owned here.
  Handle release() { return std::exchange(handle_, Traits::none()); }

  // Closes the handle now: false when the system reports a failure, with
  // its error where the system leaves it (errno, GetLastError). Holding
  // nothing, true.
  [[nodiscard]] bool close() {
    if (!Traits::holds(handle_)) return true;
    return Traits::close(release());
  }

 private:
  Handle handle_ = Traits::none();
};

}  // namespace quibbet::platform
