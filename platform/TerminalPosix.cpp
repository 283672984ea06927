// The terminal on Linux: termios for the keys, a pipe that the window's
// resize signal writes to, and the modes given back on every way out,
// including the signals that end the process and the crashes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "platform/LocaleCharset.h"
#include "platform/OwnedPosix.h"
#include "platform/Terminal.h"

namespace quibbet::platform {

namespace {

// What the signal handlers need to give the terminal back, set before they
// are installed: plain data, written only with the signals blocked out by
// `active` being 0.
struct Restore {
  int screen = -1, keys = -1;
  struct termios saved {};
  std::array<char, 128> leaving{};
  std::size_t leavingSize = 0;
  volatile sig_atomic_t active = 0;
};
Restore restore;
int resizeWriter = -1;

// Safe inside a signal handler: write and tcsetattr only.
void giveBackNow() {
  if (!restore.active) return;
  restore.active = 0;
  std::size_t done = 0;
  while (done < restore.leavingSize) {
    const ssize_t n =
        ::write(restore.screen, restore.leaving.data() + done, restore.leavingSize - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  ::tcsetattr(restore.keys, TCSAFLUSH, &restore.saved);
}

// The signals that end the process (Ctrl-C is a key here, but kill and a
// closed window are not) and the crashes: the terminal is given back, then
// the signal does what it would have done.
constexpr std::array kEnding{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                             SIGBUS,  SIGFPE, SIGILL, SIGABRT};

void onEnding(int signal) {
  const int saved = errno;
  giveBackNow();
  errno = saved;
  ::raise(signal);  // the handler was reset: delivered once this returns
}

void onResize(int) {
  const int saved = errno;
  if (resizeWriter >= 0) (void)!::write(resizeWriter, "r", 1);
  errno = saved;
}

IOError terminalError(const char* operation, int errnum) {
  return ioErrorFromErrno(operation, "/dev/tty", errnum);
}

class PosixTerminal final : public RawTerminal {
 public:
  PosixTerminal(int screen, UniqueFd ownScreen)
      : screen_(screen), ownScreen_(std::move(ownScreen)) {}
  ~PosixTerminal() override { giveBack(); }

  void takeOver(std::string_view entering, std::string_view leaving) override {
    giveBack();
    struct termios saved {};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) throw terminalError("tcgetattr", errno);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) throw terminalError("pipe", errno);
    resizeReader_ = UniqueFd(pipeEnds[0]);
    resizeWriter_ = UniqueFd(pipeEnds[1]);
    for (int end : pipeEnds) {
      ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
      ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    restore.screen = screen_;
    restore.keys = STDIN_FILENO;
    restore.saved = saved;
    restore.leavingSize = std::min(leaving.size(), restore.leaving.size());
    std::memcpy(restore.leaving.data(), leaving.data(), restore.leavingSize);
    resizeWriter = resizeWriter_.get();

    struct sigaction ending {};
    ending.sa_handler = onEnding;
    ending.sa_flags = SA_RESETHAND;
    sigemptyset(&ending.sa_mask);
    for (std::size_t i = 0; i < kEnding.size(); ++i)
      ::sigaction(kEnding[i], &ending, &previous_[i]);
    struct sigaction resize {};
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    ::sigaction(SIGWINCH, &resize, &previousResize_);

    struct termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restore.active = 1;
    taken_ = true;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
      const int errnum = errno;
      giveBack();
      throw terminalError("tcsetattr", errnum);
    }
    write(entering);
  }

  void giveBack() override {
    if (!taken_) return;
    taken_ = false;
    giveBackNow();
    for (std::size_t i = 0; i < kEnding.size(); ++i)
      ::sigaction(kEnding[i], &previous_[i], nullptr);
    ::sigaction(SIGWINCH, &previousResize_, nullptr);
    resizeWriter = -1;
    resizeReader_ = UniqueFd();
    resizeWriter_ = UniqueFd();
  }

  TerminalSize size() override {
    struct winsize size {};
    if (::ioctl(screen_, TIOCGWINSZ, &size) != 0 && ::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0)
      return {};
    return {size.ws_col, size.ws_row};
  }

  TerminalInput read(std::optional<int> milliseconds) override {
    TerminalInput input;
    std::array<struct pollfd, 2> waits{
        {{STDIN_FILENO, POLLIN, 0}, {resizeReader_.get(), POLLIN, 0}}};
    const int ready = ::poll(waits.data(), resizeReader_ ? 2 : 1, milliseconds.value_or(-1));
    if (ready < 0) {
      if (errno == EINTR) return input;  // the resize's byte is read next time
      throw terminalError("poll", errno);
    }
    if (resizeReader_ && (waits[1].revents & POLLIN)) {
      char drained[64];
      while (::read(resizeReader_.get(), drained, sizeof drained) > 0) {
      }
      input.resized = true;
    }
    if (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[4096];
      const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (n < 0 && errno != EINTR && errno != EAGAIN) throw terminalError("read", errno);
      // The terminal went away (its window closed): nobody is left to type.
      if (n == 0) throw terminalError("read", EIO);
      if (n > 0) input.bytes.assign(bytes, static_cast<std::size_t>(n));
      // A terminal of another charset sends its characters: they are
      // taken as UTF-8 where they are, as the keys decode them.
      if (localeCharset() == DisplayText::Charset::Latin1)
        input.bytes = DisplayText::latin1ToUtf8(input.bytes);
    }
    return input;
  }

  void write(std::string_view bytes) override {
    std::string encoded;
    if (localeCharset() == DisplayText::Charset::Latin1) {
      // What Latin-1 cannot hold shows as "?".
      std::u32string characters;
      DisplayText::decodeLine(bytes, characters);
      for (char32_t c : characters) encoded.push_back(c < 0x100 ? static_cast<char>(c) : '?');
      bytes = encoded;
    }
    while (!bytes.empty()) {
      const ssize_t n = ::write(screen_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw terminalError("write", n < 0 ? errno : EIO);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  bool screenIsStandardOutput() const override { return screen_ == STDOUT_FILENO; }

 private:
  int screen_;
  UniqueFd ownScreen_;
  UniqueFd resizeReader_, resizeWriter_;
  bool taken_ = false;
  std::array<struct sigaction, kEnding.size()> previous_{};
  struct sigaction previousResize_ {};
};

}  // namespace

std::unique_ptr<RawTerminal> openSystemTerminal(std::string& refusal) {
  if (!::isatty(STDIN_FILENO)) {
    refusal = "standard input is not a terminal";
    return nullptr;
  }
  if (::isatty(STDOUT_FILENO)) return std::make_unique<PosixTerminal>(STDOUT_FILENO, UniqueFd());
  UniqueFd tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (!tty) {
    refusal = "standard output is not a terminal, and /dev/tty cannot be opened";
    return nullptr;
  }
  const int screen = tty.get();
  return std::make_unique<PosixTerminal>(screen, std::move(tty));
}

}  // namespace quibbet::platform
