// quibbet: imports documentation files into the reference store.
#include "import/FailureReport.h"
#include "import/ImportRun.h"
#include "platform/Platform.h"

#ifdef _WIN32
// Ask the mingw-w64 start-up code to expand wildcard arguments, as the
// Windows C runtime's setargv does.
extern "C" {
int _dowildcard = -1;
}
#endif

int main(int argc, char** argv) {
  const std::string program = quibbet::Main::programName(argc > 0 ? argv[0] : "quibbet");
  const std::vector<std::string> paths = quibbet::platform::commandLineArguments(argc, argv);
  return quibbet::Main::runReportingFailures(program,
                                             [&paths] { quibbet::Main::importRun(paths); });
}
