// The files of the site in its directory, and the one policy by which
// they are written. A name the directory did not hold when the export
// began is created anew, which opens nothing standing there. Any other
// file is replaced in one step: written to a hidden temporary file of this
// run, created anew (never opening what stands there), and renamed into
// place, so that a link standing in DIR under the file's name is replaced
// itself and nothing outside DIR is ever written. A file that already
// holds the content, itself and not through a link, is left alone: an
// export over an earlier one writes only what changed.
//
// The site keeps the list of its files in DIR's kManifest. An export
// removes the files the last one listed that it did not write itself (the
// parts of a module that shrank, the pages of a module gone, old chunks),
// and nothing else: no other name in DIR is ever removed or written.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/FileSystem.h"

namespace quibbet::site {

class SiteFiles {
 public:
  inline static constexpr std::string_view kManifest = ".quibbet-site";

  // Makes DIR when it is missing (refused when it is anything else) and
  // notes what it holds.
  explicit SiteFiles(std::string dir);

  // Writes the file `name` of the site; may be called on many threads.
  void write(const std::string& name, std::string_view content);

  // Once every file is written: removes what the last export listed and
  // this one did not write, then lists this export's files.
  void finish();

 private:
  // A hidden name for the temporary file of `name`, not yet taken.
  std::string temporaryName(const std::string& name, int attempt) const;

  std::string dir_;
  std::string run_;  // this run's mark in its temporary names
  std::unordered_map<std::string, platform::FileKind> before_;  // what DIR held
  std::mutex mutex_;
  std::set<std::string> written_;
};

}  // namespace quibbet::site
