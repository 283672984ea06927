// quibbet-lookup: lists, looks up and searches the entries of the store.
#include "import/FailureReport.h"
#include "lookup/Lookup.h"

int main(int argc, char** argv) {
  const std::string program = quibbet::Main::programName(argc > 0 ? argv[0] : "quibbet-lookup");
  // Arguments are names and patterns, not paths: they are taken as they are.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return quibbet::Lookup::lookupMain(program, args);
}
