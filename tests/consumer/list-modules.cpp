// Lists the modules of a store, laid out in lines of at most 60 characters.
#include <cstdio>
#include <exception>

#include "store/QuibbetDatabase.h"
#include "support/Utils.h"

int main(int argc, char** argv) {
  using namespace quibbet;
  try {
    const std::string dir = argc > 1 ? argv[1] : QuibbetDatabase::quibbetDatabasePrefix();
    std::fputs(Utils::packList(60, QuibbetDatabase::readModules(dir)).c_str(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "list-modules: %s\n", e.what());
    return 1;
  }
  return 0;
}
