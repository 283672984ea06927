#include "cli/finder/FinderRun.h"

#include "cli/Pager.h"
#include "cli/finder/Finder.h"
#include "cli/terminal/Terminal.h"
#include "platform/Platform.h"
#include "pool/WorkPool.h"
#include "store/ShownName.h"

namespace quibbet::cli::finder {

namespace {

// How often a running search of the texts is looked at while no key comes.
constexpr int kTextsPollMilliseconds = 10;

// Enter: the entry to the pager, as MODULE NAME pages it, and back; where
// no pager can show it (none is set, or standard output is not the
// screen), the finder shows it whole itself.
void page(Finder& finder, FinderSearch& search, terminal::Terminal& screen,
          const Options& options) {
  const std::optional<EntrySpec> spec = finder.selected();
  if (!spec) return;
  const std::optional<std::string> pager = finderPager(options);
  if (!pager || !screen.screenIsStandardOutput()) {
    finder.read();
    return;
  }
  const FinderSearch::Text text = search.textOf(*spec);
  if (!text.found) {
    finder.tell(text.text);
    return;
  }
  screen.close();
  const std::optional<std::string> failure = platform::console().runPager(*pager, text.text, {});
  screen.open();
  if (failure) {
    finder.tell("the pager '" + *pager + "' failed (" + *failure + ")");
    finder.read();
  }
}

}  // namespace

int runFinder(store::StoreView& store, std::unique_ptr<platform::RawTerminal> raw,
              const Options& options, bool colour) {
  FinderSearch search(store, pool::workerThreads());
  std::string query = options.interactive ? *options.interactive : "";
  if (options.modulePattern)
    query = "m:" + *options.modulePattern + (query.empty() ? "" : " " + query);
  Finder finder(search, query);
  terminal::Terminal screen(std::move(raw), colour);
  screen.open();
  for (;;) {
    finder.refresh();
    finder.takeTexts();
    const terminal::Size size = screen.size();
    screen.draw(finder.frame(size));
    std::optional<terminal::KeyPress> key = screen.nextKey(
        finder.searchingTexts() ? std::optional<int>(kTextsPollMilliseconds) : std::nullopt);
    if (!key) continue;
    // The keys typed together, all applied before the next search.
    Finder::Action action = finder.press(*key, size);
    while (action == Finder::Action::None) {
      key = screen.nextKey(0);
      if (!key) break;
      action = finder.press(*key, size);
    }
    switch (action) {
      case Finder::Action::None:
        break;
      case Finder::Action::Page:
        page(finder, search, screen, options);
        break;
      case Finder::Action::Print: {
        const std::optional<EntrySpec> spec = finder.selected();
        screen.close();
        platform::console().writeStandardOutput(store::shown(*spec) + "\n", {});
        return 0;
      }
      case Finder::Action::Quit:
        screen.close();
        return 1;
    }
  }
}

}  // namespace quibbet::cli::finder
