// The files of the site in its directory, and the one policy by which
// they are written. A name the directory did not hold when the export
// began is created anew, which opens nothing standing there. Any other
// file is replaced in one step (ReplaceFile): written to a hidden
// temporary file in DIR and renamed into place, so that a link standing in
// DIR under the file's name is replaced itself and nothing outside DIR is
// ever written. A file that already holds the content, itself and not
// through a link, is left alone: an export over an earlier one writes
// only what changed.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace quibbet::Lookup {

class SiteFiles {
 public:
  // Makes DIR when it is missing (refused when it is anything else), and
  // removes what stands under this run's temporary names (".<file>-<id>"),
  // a link left there above all, which would be written through.
  explicit SiteFiles(std::string dir);

  // Writes the file `name` of the site; may be called on many threads.
  void write(const std::string& name, std::string_view content) const;

 private:
  std::string temporaryName(const std::string& name) const;

  std::string dir_;
  std::string suffix_;                      // "-<id>" of this run's temporary names
  std::unordered_set<std::string> before_;  // the names DIR held
};

}  // namespace quibbet::Lookup
