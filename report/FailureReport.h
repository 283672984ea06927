// The program entry's side of every failure, shared by both programs: the
// report on standard error and the exit status.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quibbet::report {

// argv[0] with everything up to its last "\" or "/" removed.
std::string programName(std::string_view invocation);

// Runs `body`. Returns 0 when it returns; otherwise flushes the standard
// streams and reports what reached it:
//   ExitRequest(n)  nothing more, status n;
//   ProgramError    "<program>: <message>\n", status 1;
//   IOError         "<program>: <rendering>\n\n", status 1.
// Any other exception is reported like a program error.
int runReportingFailures(const std::string& program, const std::function<void()>& body);

}  // namespace quibbet::report
