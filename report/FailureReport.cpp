/*
 * Runs a program's body and turns the exceptions it catches into a message on standard error and
 * an exit status.
 */
#include "report/FailureReport.h"

#include <exception>

#include "base/Failure.h"
#include "platform/Platform.h"

namespace quibbet::report {

std::string programName(std::string_view invocation) {
  std::size_t cut = invocation.find_last_of("\\/");
  // The later separator of either kind cuts, so "C:\bin/tool.exe" gives "tool.exe", extension
  // kept.
  return std::string(cut == std::string_view::npos ? invocation : invocation.substr(cut + 1));
}

int runReportingFailures(const std::string& program, const std::function<void()>& body) {
  platform::Console& host = platform::console();
  auto report = [&](std::string_view text, std::string_view ending) {
    // Flushed first, so that output the body left buffered comes before the message.
    host.flushStandardStreams();
    std::string line = program;
    line.append(": ").append(text).append(ending);
    host.writeStandardError(line);
    host.flushStandardStreams();
    return 1;
  };
  try {
    body();
  } catch (const ExitRequest& e) {
    host.flushStandardStreams();
    return e.status();
  } catch (const IOError& e) {
    return report(e.what(), "\n\n");
  } catch (const ProgramError& e) {
    return report(e.message(), "\n");
  } catch (const std::exception& e) {
    // Handlers are tried in order, so this general one must stay last.
    return report(e.what(), "\n");
  }
  host.flushStandardStreams();
  return 0;
}

}  // namespace quibbet::report
