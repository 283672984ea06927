// quibbet-lookup: lists, looks up and searches the entries of the store.
#include "cli/Lookup.h"
#include "platform/Platform.h"
#include "report/FailureReport.h"

int main(int argc, char** argv) {
  const std::string program = quibbet::report::programName(argc > 0 ? argv[0] : "quibbet-lookup");
  // Arguments are names and patterns, not paths: they are taken as typed.
  std::vector<std::string> args;
  int status = quibbet::report::runReportingFailures(program, [&] {
    quibbet::platform::takeUnicodeNames();
    args = quibbet::platform::commandLineWords(argc, argv);
  });
  if (status != 0) return status;
  return quibbet::cli::lookupMain(program, args);
}
