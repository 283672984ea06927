// quibbet: imports documentation files into the reference store.
#include "import/ImportRun.h"
#include "platform/Platform.h"
#include "report/FailureReport.h"

int main(int argc, char** argv) {
  const std::string program = quibbet::report::programName(argc > 0 ? argv[0] : "quibbet");
  return quibbet::report::runReportingFailures(program, [argc, argv] {
    // Inside the report: an argument the platform refuses ends the run
    // before anything is opened.
    quibbet::Main::importRun(quibbet::platform::commandLineArguments(argc, argv));
  });
}
