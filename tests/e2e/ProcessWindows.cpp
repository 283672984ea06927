/*
 * Runs a child process with its standard output and error sent to temporary files, which are read
 * back once it has exited. Because the output goes to files rather than pipes, the parent can wait
 * first and read afterwards without the child stalling on a full pipe. runProcess builds the
 * command line and the environment block, then starts the child through the ANSI or the wide call,
 * as the options ask.
 */
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "e2e/Process.h"

namespace quibbet::e2e {

namespace {

// Quotes an argument the way the C runtime's parser undoes it; arguments
// without blanks or quotes stay bare so that wildcards reach the child.
std::string quoteArgument(const std::string& arg) {
  // An empty argument has to be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    // Backslashes are literal unless a quote follows them, so they are held back until the next
    // character decides.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three: two for the backslash itself, one to escape the
    // quote.
    if (c == '"')
      quoted.append(backslashes * 2 + 1, '\\');
    else
      quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

bool sameName(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
         CSTR_EQUAL;
}

// Each changed name is first erased from the inherited variables and then added if it has a value,
// so a set replaces instead of duplicating. The block is a run of NUL-ended strings closed by one
// more NUL.
std::string environmentBlock(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> vars;
  char* block = GetEnvironmentStringsA();
  for (const char* p = block; *p; p += std::strlen(p) + 1) vars.emplace_back(p);
  FreeEnvironmentStringsA(block);
  for (const auto& [name, value] : changes) {
    std::erase_if(vars, [&](const std::string& v) {
      // The search starts at 1 because Windows keeps per-drive directories under names that begin
      // with an equals sign, such as =C:.
      std::size_t eq = v.find('=', 1);
      return eq != std::string::npos && sameName(v.substr(0, eq), name);
    });
    if (value) vars.push_back(name + "=" + *value);
  }
  std::string result;
  for (const std::string& v : vars) result.append(v).push_back('\0');
  result.push_back('\0');
  return result;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted, and empty text gives an empty string.
std::wstring wideFromUtf8(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::wstring wideFromAnsi(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// The ANSI block with every string widened, the changed values read as UTF-8.
std::wstring wideEnvironmentBlock(
    const std::map<std::string, std::optional<std::string>>& changes) {
  // Mapping every changed name to nullopt strips them all from the ANSI block, so the new values
  // never pass through the ANSI code page.
  std::map<std::string, std::optional<std::string>> unchanged;
  for (const auto& [name, value] : changes) unchanged[name] = std::nullopt;
  std::string ansi = environmentBlock(unchanged);
  std::wstring block;
  for (const char* p = ansi.c_str(); *p; p += std::strlen(p) + 1) {
    block.append(wideFromAnsi(p)).push_back(L'\0');
  }
  for (const auto& [name, value] : changes) {
    if (value) block.append(wideFromUtf8(name + "=" + *value)).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

}  // namespace

RunResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                     const RunOptions& options) {
  char tempDir[MAX_PATH];
  GetTempPathA(MAX_PATH, tempDir);
  char outName[MAX_PATH], errName[MAX_PATH];
  GetTempFileNameA(tempDir, "qo", 0, outName);
  GetTempFileNameA(tempDir, "qe", 0, errName);
  // GetTempFileNameA has already created the file to reserve its name, hence CREATE_ALWAYS.
  HANDLE out = inheritableFile(outName, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritableFile(errName, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);

  std::string commandLine = quoteArgument(exe);
  for (const std::string& a : args) commandLine.append(" ").append(quoteArgument(a));
  std::string env = environmentBlock(options.env);

  // The child's standard handles, in either form of the start-up record.
  auto startup = [&](auto& si) {
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
  };
  STARTUPINFOA si{};
  startup(si);
  PROCESS_INFORMATION pi{};
  RunResult result;
  bool started = false;
  // Under wine a start can fail now and then under load: two more tries,
  // so that only a program that cannot start at all gives -1.
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(100);
    if (options.wide) {
      std::wstring wideLine = wideFromUtf8(commandLine);
      std::wstring wideEnv = wideEnvironmentBlock(options.env);
      std::wstring wideExe = wideFromAnsi(exe), wideCwd = wideFromAnsi(options.cwd);
      STARTUPINFOW siw{};
      startup(siw);
      // TRUE lets the child inherit the three standard handles, and the flag marks the environment
      // block as wide. An empty cwd means the parent's directory.
      started = CreateProcessW(wideExe.c_str(), wideLine.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT, wideEnv.data(),
                               options.cwd.empty() ? nullptr : wideCwd.c_str(), &siw, &pi);
    } else {
      started =
          CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, env.data(),
                         options.cwd.empty() ? nullptr : options.cwd.c_str(), &si, &pi);
    }
  }
  if (started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    // Codes above INT_MAX turn negative: 0xC0000005 becomes -1073741819.
    result.status = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  // The handles were opened without delete sharing, so DeleteFileA below would fail while they are
  // open.
  CloseHandle(out);
  CloseHandle(err);
  CloseHandle(in);
  result.out = slurp(outName);
  result.err = slurp(errName);
  DeleteFileA(outName);
  DeleteFileA(errName);
  return result;
}

std::string selfDirectory() {
  char buffer[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string path(buffer, n);
  return path.substr(0, path.find_last_of("\\/"));
}

}  // namespace quibbet::e2e
