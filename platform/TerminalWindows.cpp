// The terminal on Windows: the console's key events written as the
// sequences a VT terminal sends, and the few sequences the finder draws
// with (the cursor put, a row or the screen cleared, styles, the cursor
// shown or hidden, the screen kept and given back) done by the console's
// own calls: wine's console misplaces text that comes as sequences, and a
// Windows console takes both. Its modes and the screen the user had are
// given back on every way out: the end, a closed window, an abort and a
// crash.
#include <windows.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "platform/OwnedWindows.h"
#include "platform/Terminal.h"
#include "platform/WideText.h"
#include "platform/Win32Error.h"

namespace quibbet::platform {

namespace {

// What the handlers need to give the console back, set before they are
// installed: its modes, and the window's cells, cursor and colours as the
// user had them.
struct Restore {
  HANDLE keys = nullptr, screen = nullptr;
  DWORD keysMode = 0, screenMode = 0;
  std::vector<CHAR_INFO> cells;
  SMALL_RECT window{};
  COORD cursor{};
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursorInfo{};
  bool screenKept = false;
  volatile LONG active = 0;
};
Restore restore;

// The screen as the user had it, put back (the end of the alternate screen).
void putScreenBack() {
  if (!restore.screenKept) return;
  restore.screenKept = false;
  SMALL_RECT area = restore.window;
  const COORD size{static_cast<SHORT>(area.Right - area.Left + 1),
                   static_cast<SHORT>(area.Bottom - area.Top + 1)};
  WriteConsoleOutputW(restore.screen, restore.cells.data(), size, COORD{0, 0}, &area);
  SetConsoleTextAttribute(restore.screen, restore.attributes);
  SetConsoleCursorPosition(restore.screen, restore.cursor);
  SetConsoleCursorInfo(restore.screen, &restore.cursorInfo);
}

void giveBackNow() {
  if (InterlockedExchange(&restore.active, 0) == 0) return;
  putScreenBack();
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
    case VK_UP:
      return cursor('A');
    case VK_DOWN:
      return cursor('B');
    case VK_RIGHT:
      return cursor('C');
    case VK_LEFT:
      return cursor('D');
    case VK_HOME:
      return cursor('H');
    case VK_END:
      return cursor('F');
    case VK_PRIOR:
      return "\x1b[5~";
    case VK_NEXT:
      return "\x1b[6~";
    case VK_DELETE:
      return "\x1b[3~";
    case VK_RETURN:
      return "\r";
    case VK_ESCAPE:
      return "\x1b";
    case VK_BACK:
      return "\x7f";
    default:
      return "";
  }
}

class WindowsTerminal final : public RawTerminal {
 public:
  WindowsTerminal(HANDLE keys, HANDLE screen, UniqueHandle ownScreen, bool standardOutput)
      : keys_(keys),
        screen_(screen),
        ownScreen_(std::move(ownScreen)),
        standardOutput_(standardOutput) {}
  ~WindowsTerminal() override { giveBack(); }

  void takeOver(std::string_view entering, std::string_view leaving) override {
    giveBack();
    DWORD keysMode = 0, screenMode = 0;
    if (!GetConsoleMode(keys_, &keysMode))
      throw win32ErrorRecord("GetConsoleMode", "CONIN$", GetLastError());
    if (!GetConsoleMode(screen_, &screenMode))
      throw win32ErrorRecord("GetConsoleMode", "CONOUT$", GetLastError());
    restore.keys = keys_;
    restore.screen = screen_;
    restore.keysMode = keysMode;
    restore.screenMode = screenMode;
    leaving_ = leaving;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    previousFilter_ = SetUnhandledExceptionFilter(onCrash);
    previousAbort_ = std::signal(SIGABRT, onAbort);
    InterlockedExchange(&restore.active, 1);
    taken_ = true;
    // Keys one by one, Ctrl-C among them, and the window's size changes;
    // the screen written cell by cell, never wrapped or scrolled.
    if (!SetConsoleMode(keys_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS) ||
        !SetConsoleMode(screen_, ENABLE_PROCESSED_OUTPUT)) {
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
    draw(leaving_);
    giveBackNow();
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    SetUnhandledExceptionFilter(previousFilter_);
    std::signal(SIGABRT, previousAbort_ == SIG_ERR ? SIG_DFL : previousAbort_);
  }

  TerminalSize size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return {};
    return {info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1};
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

  void write(std::string_view bytes) override { draw(bytes); }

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

  // The bytes done by the console's calls: text where the cursor is, and
  // ESC [ row ; column H, ESC [ 2 K, ESC [ 2 J, ESC [ ... m, ESC [ ? 25 h
  // or l, ESC [ ? 1049 h or l. Nothing else is ever written here.
  void draw(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (bytes[at] != '\x1b') {
        const std::size_t end = std::min(bytes.find('\x1b', at), bytes.size());
        text(bytes.substr(at, end - at));
        at = end;
        continue;
      }
      std::size_t end = at + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      if (end >= bytes.size()) break;
      sequence(bytes.substr(at + 2, end - at - 2), bytes[end]);
      at = end + 1;
    }
  }

  void text(std::string_view utf8) {
    const std::wstring wide = wideFrom(CP_UTF8, utf8);
    if (wide.empty()) return;
    DWORD done = 0;
    const COORD where = cell(cursor_);
    if (!WriteConsoleOutputCharacterW(screen_, wide.data(), static_cast<DWORD>(wide.size()), where,
                                      &done))
      throw win32ErrorRecord("WriteConsoleOutputCharacter", "CONOUT$", GetLastError());
    const DWORD columns = static_cast<DWORD>(DisplayText::columnsOf(utf8));
    FillConsoleOutputAttribute(screen_, attributes_, columns, where, &done);
    cursor_.X = static_cast<SHORT>(cursor_.X + columns);
  }

  void sequence(std::string_view parameters, char final) {
    std::vector<int> numbers{0};
    for (char c : parameters) {
      if (c == ';') numbers.push_back(0);
      if (c >= '0' && c <= '9') numbers.back() = numbers.back() * 10 + (c - '0');
    }
    const bool privateMode = !parameters.empty() && parameters[0] == '?';
    const TerminalSize window = size();
    DWORD done = 0;
    if (final == 'H') {
      cursor_ = {static_cast<SHORT>(std::max(numbers.size() > 1 ? numbers[1] : 1, 1) - 1),
                 static_cast<SHORT>(std::max(numbers[0], 1) - 1)};
    } else if (final == 'K' || final == 'J') {
      const COORD from = final == 'K' ? cell({0, cursor_.Y}) : cell({0, 0});
      const DWORD cells = static_cast<DWORD>(window.columns) * (final == 'K' ? 1 : window.rows);
      FillConsoleOutputCharacterW(screen_, L' ', cells, from, &done);
      FillConsoleOutputAttribute(screen_, plain_, cells, from, &done);
    } else if (final == 'm') {
      style(numbers);
    } else if (privateMode && numbers[0] == 25) {
      CONSOLE_CURSOR_INFO info = restore.cursorInfo;
      info.bVisible = final == 'h';
      if (info.dwSize == 0) info.dwSize = 25;
      SetConsoleCursorInfo(screen_, &info);
      if (final == 'h') SetConsoleCursorPosition(screen_, cell(cursor_));
    } else if (privateMode && numbers[0] == 1049) {
      if (final == 'h') {
        keepScreen();
      } else {
        putScreenBack();
      }
    }
  }

  // SGR: 0 plain, 1 bold, 2 faint, 4 underlined, 7 reversed, 31 red.
  void style(const std::vector<int>& numbers) {
    for (int n : numbers) {
      if (n == 0) attributes_ = plain_;
      if (n == 1) attributes_ |= FOREGROUND_INTENSITY;
      if (n == 2) attributes_ = static_cast<WORD>((attributes_ & ~0x0F) | FOREGROUND_INTENSITY);
      if (n == 4) attributes_ |= COMMON_LVB_UNDERSCORE;
      if (n == 31)
        attributes_ =
            static_cast<WORD>((attributes_ & ~0x0F) | FOREGROUND_RED | FOREGROUND_INTENSITY);
      if (n == 7) {
        attributes_ = static_cast<WORD>((attributes_ & ~0xFF) | ((attributes_ & 0x0F) << 4) |
                                        ((attributes_ >> 4) & 0x0F));
      }
    }
  }

  // The window's cells, cursor and colours, kept for giveBack.
  void keepScreen() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
    restore.window = info.srWindow;
    restore.cursor = info.dwCursorPosition;
    restore.attributes = info.wAttributes;
    GetConsoleCursorInfo(screen_, &restore.cursorInfo);
    const COORD size{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                     static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
    restore.cells.assign(static_cast<std::size_t>(size.X) * static_cast<std::size_t>(size.Y),
                         CHAR_INFO{});
    SMALL_RECT area = info.srWindow;
    restore.screenKept =
        ReadConsoleOutputW(screen_, restore.cells.data(), size, COORD{0, 0}, &area) != 0;
    plain_ = attributes_ = info.wAttributes;
    top_ = info.srWindow.Top;
    left_ = info.srWindow.Left;
  }

  // A place of the window as a cell of the console's buffer.
  COORD cell(COORD place) const {
    return {static_cast<SHORT>(left_ + place.X), static_cast<SHORT>(top_ + place.Y)};
  }

  HANDLE keys_, screen_;
  UniqueHandle ownScreen_;
  std::string leaving_;
  COORD cursor_{};
  SHORT top_ = 0, left_ = 0;
  WORD plain_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE, attributes_ = plain_;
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
  UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
  if (!console) {
    refusal = "standard output is not a console, and CONOUT$ cannot be opened";
    return nullptr;
  }
  HANDLE screen = console.get();
  return std::make_unique<WindowsTerminal>(keys, screen, std::move(console), false);
}

}  // namespace quibbet::platform
