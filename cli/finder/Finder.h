// The finder's model: the query being typed, what it finds, the entry
// selected and its preview. A key changes the model; the screen is made
// from the model alone (frame), so that a resize is one redraw.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/finder/FinderSearch.h"
#include "cli/terminal/Keys.h"
#include "cli/terminal/Screen.h"
#include "cli/terminal/Terminal.h"
#include "search/FoldedWord.h"

namespace quibbet::cli::finder {

using terminal::Frame;
using terminal::KeyPress;
using terminal::Size;

class Finder {
 public:
  Finder(FinderSearch& search, std::string query);

  // What a key asks of the program beyond the model.
  enum class Action { None, Page, Print, Quit };
  Action press(const KeyPress& key, Size size);

  // Searches for the query typed since the last call: the names at once,
  // the texts started. Keys that come together are applied first, so
  // that a query typed past is never searched.
  void refresh();

  // Takes the texts once they are found; true when that changed the model.
  bool takeTexts();
  bool searchingTexts() const { return searching_; }

  Frame frame(Size size);

  // The entry selected, if any.
  std::optional<EntrySpec> selected() const;
  const std::string& query() const { return query_; }

  // The entry selected, shown whole on the screen until Escape: Enter
  // where no pager can show it.
  void read();

  // A message for the status line, until the next key.
  void tell(std::string message) { note_ = std::move(message); }

 private:
  struct Preview {
    EntrySpec spec;
    std::vector<std::string> lines;  // as stored, each without its line feed
    std::size_t first = 0;           // the first line that holds a word of the query
    bool found = false;
  };

  std::size_t itemCount() const { return names_.best.size() + texts_.size(); }
  EntrySpec itemAt(std::size_t i) const;
  std::string summaryAt(std::size_t i);
  void edit(const KeyPress& key);
  void moveSelection(long by);
  Preview& preview();
  void previewRows(std::vector<terminal::Row>& rows, std::size_t height, int width,
                   bool whole = false);
  void listRows(std::vector<terminal::Row>& rows, std::size_t height, int width);
  terminal::Row statusRow(int width) const;
  terminal::Row promptRow(int width, int& cursorColumn) const;
  std::size_t listHeight(Size size) const;

  FinderSearch& search_;
  std::string query_;
  std::size_t cursor_;  // a byte of query_, at a character's start
  bool changed_ = true;
  Query searched_;
  FinderSearch::Names names_;
  std::vector<AproposHit> texts_;
  std::size_t textCount_ = 0;
  bool searching_ = false;
  std::vector<search::FoldedWord> words_;
  std::size_t selection_ = 0, listTop_ = 0;
  long previewScroll_ = 0;
  std::optional<Preview> preview_;
  bool reading_ = false;
  long readingTop_ = 0;
  std::string note_;
};

}  // namespace quibbet::cli::finder
