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
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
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

std::string environmentBlock(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> vars;
  char* block = GetEnvironmentStringsA();
  for (const char* p = block; *p; p += std::strlen(p) + 1) vars.emplace_back(p);
  FreeEnvironmentStringsA(block);
  for (const auto& [name, value] : changes) {
    std::erase_if(vars, [&](const std::string& v) {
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

}  // namespace

RunResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                     const RunOptions& options) {
  char tempDir[MAX_PATH];
  GetTempPathA(MAX_PATH, tempDir);
  char outName[MAX_PATH], errName[MAX_PATH];
  GetTempFileNameA(tempDir, "qo", 0, outName);
  GetTempFileNameA(tempDir, "qe", 0, errName);
  HANDLE out = inheritableFile(outName, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritableFile(errName, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);

  std::string commandLine = quoteArgument(exe);
  for (const std::string& a : args) commandLine.append(" ").append(quoteArgument(a));
  std::string env = environmentBlock(options.env);

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  RunResult result;
  if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, env.data(),
                     options.cwd.empty() ? nullptr : options.cwd.c_str(), &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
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
