// The terminal on Windows: the console in virtual-terminal mode for the
// screen, its key events written as the sequences a VT terminal sends,
// and its modes given back on every way out: the end, a closed window, an
// abort and a crash.
#include <windows.h>

#include <array>
#include <csignal>
#include <string>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "platform/OwnedWindows.h"
#include "platform/Terminal.h"
#include "platform/Win32Error.h"

namespace quibbet::platform {

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
#endif

// What the handlers need to give the console back, set before they are
// installed.
struct Restore {
  HANDLE keys = nullptr, screen = nullptr;
  DWORD keysMode = 0, screenMode = 0;
  std::array<wchar_t, 128> leaving{};
  DWORD leavingSize = 0;
  volatile LONG active = 0;
};
Restore restore;

void giveBackNow() {
  if (InterlockedExchange(&restore.active, 0) == 0) return;
  DWORD written = 0;
  WriteConsoleW(restore.screen, restore.leaving.data(), restore.leavingSize, &written, nullptr);
  SetConsoleMode(restore.keys, restore.keysMode);
  SetConsoleMode(restore.screen, restore.screenMode);
}

BOOL WINAPI onConsoleEvent(DWORD) {
  giveBackNow();
  return FALSE;  // the default handling follows: the process ends
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  giveBackNow();
  return EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int) { giveBackNow(); }

std::wstring wideOf(std::string_view utf8) {
  std::wstring wide;
  if (utf8.empty()) return wide;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return wide;
  wide.resize(static_cast<std::size_t>(n));
  if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n) != n)
    wide.clear();
  return wide;
}

// The sequence a VT terminal sends for a key the console names by its
// virtual-key code, with xterm's modifier number (2 Shift, 3 Alt, 5 Ctrl).
std::string sequenceOf(WORD key, DWORD state) {
  int modifier = 1;
  if (state & SHIFT_PRESSED) modifier += 1;
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) modifier += 2;
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) modifier += 4;
  auto cursor = [&](char final) {
    return modifier == 1 ? std::string("\x1b[") + final
                         : "\x1b[1;" + std::to_string(modifier) + final;
  };
  switch (key) {
    case VK_UP: return cursor('A');
    case VK_DOWN: return cursor('B');
    case VK_RIGHT: return cursor('C');
    case VK_LEFT: return cursor('D');
    case VK_HOME: return cursor('H');
    case VK_END: return cursor('F');
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_DELETE: return "\x1b[3~";
    case VK_RETURN: return "\r";
    case VK_ESCAPE: return "\x1b";
    case VK_BACK: return "\x7f";
    default: return "";
  }
}

class WindowsTerminal final : public RawTerminal {
 public:
  WindowsTerminal(HANDLE keys, HANDLE screen, UniqueHandle ownScreen, bool standardOutput)
      : keys_(keys), screen_(screen), ownScreen_(std::move(ownScreen)), standardOutput_(standardOutput) {}
  ~WindowsTerminal() override { giveBack(); }

  void takeOver(std::string_view entering, std::string_view leaving) override {
    giveBack();
    DWORD keysMode = 0, screenMode = 0;
    if (!GetConsoleMode(keys_, &keysMode)) throw win32ErrorRecord("GetConsoleMode", "CONIN$", GetLastError());
    if (!GetConsoleMode(screen_, &screenMode))
      throw win32ErrorRecord("GetConsoleMode", "CONOUT$", GetLastError());
    restore.keys = keys_;
    restore.screen = screen_;
    restore.keysMode = keysMode;
    restore.screenMode = screenMode;
    const std::wstring wide = wideOf(leaving);
    restore.leavingSize = static_cast<DWORD>(std::min(wide.size(), restore.leaving.size()));
    std::copy_n(wide.begin(), restore.leavingSize, restore.leaving.begin());
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    previousFilter_ = SetUnhandledExceptionFilter(onCrash);
    previousAbort_ = std::signal(SIGABRT, onAbort);
    InterlockedExchange(&restore.active, 1);
    taken_ = true;
    // Keys one by one, Ctrl-C among them, and the window's size changes;
    // the screen takes VT sequences.
    if (!SetConsoleMode(keys_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) ||
        !SetConsoleMode(screen_, screenMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      const DWORD code = GetLastError();
      giveBack();
      throw win32ErrorRecord("SetConsoleMode", "CONOUT$", code);
    }
    lastSize_ = size();
    write(entering);
  }

  void giveBack() override {
    if (!taken_) return;
    taken_ = false;
    giveBackNow();
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    SetUnhandledExceptionFilter(previousFilter_);
    std::signal(SIGABRT, previousAbort_ == SIG_ERR ? SIG_DFL : previousAbort_);
  }

  TerminalSize size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return {};
    return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
  }

  TerminalInput read(std::optional<int> milliseconds) override {
    TerminalInput input;
    // The wait goes in slices: a console that reports no size event for a
    // resized window is still seen resized within one.
    constexpr int kSlice = 200;
    int left = milliseconds.value_or(-1);
    while (input.bytes.empty() && !input.resized) {
      const int slice = left < 0 ? kSlice : std::min(left, kSlice);
      const DWORD waited = WaitForSingleObject(keys_, static_cast<DWORD>(slice));
      if (waited == WAIT_OBJECT_0) {
        readEvents(input);
      } else if (waited != WAIT_TIMEOUT) {
        throw win32ErrorRecord("WaitForSingleObject", "CONIN$", GetLastError());
      }
      const TerminalSize now = size();
      if (now.columns != lastSize_.columns || now.rows != lastSize_.rows) {
        lastSize_ = now;
        input.resized = true;
      }
      if (left >= 0) {
        left -= slice;
        if (left <= 0) break;
      }
    }
    return input;
  }

  void write(std::string_view bytes) override {
    const std::wstring wide = wideOf(bytes);
    const wchar_t* p = wide.data();
    std::size_t remaining = wide.size();
    while (remaining > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(remaining, 16384));
      if (!WriteConsoleW(screen_, p, chunk, &written, nullptr) || written == 0)
        throw win32ErrorRecord("WriteConsole", "CONOUT$", GetLastError());
      p += written;
      remaining -= written;
    }
  }

  bool screenIsStandardOutput() const override { return standardOutput_; }

 private:
  void readEvents(TerminalInput& input) {
    std::array<INPUT_RECORD, 64> records{};
    DWORD count = 0;
    if (!ReadConsoleInputW(keys_, records.data(), static_cast<DWORD>(records.size()), &count))
      throw win32ErrorRecord("ReadConsoleInput", "CONIN$", GetLastError());
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        lastSize_ = size();
        input.resized = true;
        continue;
      }
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      std::string typed = sequenceOf(key.wVirtualKeyCode, key.dwControlKeyState);
      if (typed.empty()) {
        const wchar_t c = key.uChar.UnicodeChar;
        if (c == 0) continue;  // a key alone: Shift, Ctrl, Alt
        if (c >= 0xD800 && c < 0xDC00) {
          highSurrogate_ = c;
          continue;
        }
        char32_t code = c;
        if (c >= 0xDC00 && c < 0xE000) {
          if (highSurrogate_ == 0) continue;
          code = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (c - 0xDC00);
        }
        highSurrogate_ = 0;
        DisplayText::appendUtf8(code, typed);
      }
      for (WORD r = 0; r < std::max<WORD>(key.wRepeatCount, 1); ++r) input.bytes.append(typed);
    }
  }

  HANDLE keys_, screen_;
  UniqueHandle ownScreen_;
  bool standardOutput_;
  bool taken_ = false;
  TerminalSize lastSize_;
  wchar_t highSurrogate_ = 0;
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter_ = nullptr;
  void (*previousAbort_)(int) = SIG_DFL;
};

}  // namespace

std::unique_ptr<RawTerminal> openSystemTerminal(std::string& refusal) {
  HANDLE keys = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (keys == nullptr || keys == INVALID_HANDLE_VALUE || !GetConsoleMode(keys, &mode)) {
    refusal = "standard input is not a console";
    return nullptr;
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode))
    return std::make_unique<WindowsTerminal>(keys, out, UniqueHandle(), true);
  UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
  if (!console) {
    refusal = "standard output is not a console, and CONOUT$ cannot be opened";
    return nullptr;
  }
  HANDLE screen = console.get();
  return std::make_unique<WindowsTerminal>(keys, screen, std::move(console), false);
}

}  // namespace quibbet::platform
