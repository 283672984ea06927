/*
 * Runs a child process with fork and execv, giving it /dev/null as input and capturing its two
 * output streams through pipes. The start step applies the directory, environment and limits
 * inside the forked child and hands back the pid with the pipes' read ends. The finish step drains
 * those ends until both streams close, then reaps the child and turns its wait status into one
 * number. Each started child needs one finish, which closes the descriptors.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/Process.h"

namespace quibbet::e2e {

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

// Pipes rather than files, so that a file-size limit set for the child does
// not cut its output short.
Child start(const std::string& exe, const std::vector<std::string>& args,
            const RunOptions& options) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : options.env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (options.fileSizeLimit >= 0) {
      // An ignored signal stays ignored across execv, so a write past the limit fails with EFBIG
      // instead of killing the program.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.openFileLimit >= 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.openFileLimit);
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.addressSpaceLimit >= 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.addressSpaceLimit);
      setrlimit(RLIMIT_AS, &limit);
    }
    int devnull = ::open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Uses _exit, not exit, so the parent's buffered output copied by fork is not flushed a second
    // time.
    _exit(127);
  }
  // The reader sees end of file once no process holds a write end, so the parent must drop its
  // own.
  close(outPipe[1]);
  close(errPipe[1]);
  return {pid, outPipe[0], errPipe[0]};
}

RunResult finish(const Child& child) {
  RunResult result;
  pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    // Waits on both pipes at once: draining one to its end first could deadlock with a child
    // blocked on the other, full one.
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor, so the finished stream drops out while the other goes
        // on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int wstatus = 0;
  waitpid(child.pid, &wstatus, 0);
  // An exit code of 2 gives 2; death by SIGKILL, signal 9, gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

}  // namespace

RunResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                     const RunOptions& options) {
  return finish(start(exe, args, options));
}

std::pair<RunResult, RunResult> runTogether(const std::string& exe,
                                            const std::vector<std::string>& argsA,
                                            const std::vector<std::string>& argsB,
                                            const RunOptions& options) {
  Child a = start(exe, argsA, options);
  Child b = start(exe, argsB, options);
  RunResult resultA = finish(a);
  return {resultA, finish(b)};
}

std::string selfDirectory() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

}  // namespace quibbet::e2e
