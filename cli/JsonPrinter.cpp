// --format=json: one JSON document for every form, stored bytes decoded
// line by line (UTF-8 where valid, else Latin-1), so it always parses.
#include <nlohmann/json.hpp>

#include "base/DisplayText.h"
#include "cli/Printer.h"

namespace quibbet::cli {

namespace {

using Json = nlohmann::ordered_json;

// Decoded line by line: one Latin-1 line leaves the UTF-8 lines around it be.
Json text(std::string_view bytes) { return Json(DisplayText::linesToUtf8(bytes)); }

// dump() throws on a string that is not valid UTF-8, so stored bytes must pass through text()
// before they get here.
std::string document(const Json& json) { return json.dump() + "\n"; }

// The ordered Json type keeps these keys in the order written, and callers append their own after
// them.
Json record(const EntrySpec& spec) {
  return {{"module", text(spec.specModule)},
          {"name", text(spec.specFunction)},
          {"shown", shownAsCharacters(spec)}};
}

// Keeps no state: each method builds one value and returns it as a complete document on one line.
class JsonPrinter final : public Printer {
 public:
  std::string names(const std::vector<std::string>& names) const override {
    // An explicit array, because a default Json is null and an empty list would print as null
    // instead of [].
    Json array = Json::array();
    for (const std::string& name : names) array.push_back(text(name));
    return document(array);
  }

  // Makes the caller work out the summaries that results() reads.
  bool summaries() const override { return true; }

  std::string results(const std::vector<EntrySpec>& specs,
                      const std::vector<std::string>& summaries) const override {
    Json array = Json::array();
    for (std::size_t i = 0; i < specs.size(); ++i) {
      Json r = record(specs[i]);
      // Read by position, so `summaries` must have an element for each of `specs`.
      r["summary"] = text(summaries[i]);
      array.push_back(std::move(r));
    }
    return document(array);
  }

  // The spans are left unfilled, so nothing in the JSON gets highlighted.
  std::string matches(const std::vector<AproposHit>& hits,
                      DisplayText::Highlights&) const override {
    Json array = Json::array();
    for (const AproposHit& hit : hits) {
      Json r = record(hit.spec);
      r["line"] = text(hit.line);
      r["summary"] = text(hit.summary);
      array.push_back(std::move(r));
    }
    return document(array);
  }

  std::string entry(const EntrySpec& spec, std::string_view body) const override {
    return document(Json{{"module", text(spec.specModule)},
                         {"name", text(spec.specFunction)},
                         {"text", text(body)}});
  }

  std::string findings(const std::vector<Finding>& findings) const override {
    Json array = Json::array();
    for (const Finding& f : findings) {
      const bool index = f.kind == store::FindingKind::Index;
      // A finding with several records yields one object for each, with the kind repeated.
      for (const EntrySpec& spec : findingRecords(f)) {
        Json r{{"kind", store::kindName(f.kind)},
               {"module", text(index ? "" : spec.specModule)},
               {"name", text(spec.specFunction)}};
        // Only index findings carry a line number; the others lack the key.
        if (index) r["line"] = f.line;
        array.push_back(std::move(r));
      }
    }
    return document(array);
  }

  std::string site(const std::string& indexPage, std::size_t modules) const override {
    return document(Json{{"index", text(indexPage)}, {"modules", modules}});
  }

  // No text makes the caller refuse --help and --version in this format as a usage error.
  std::optional<std::string> help(std::string_view) const override { return std::nullopt; }

  // A check without findings therefore still prints [], which a reader can parse.
  bool listsEmpty() const override { return true; }
};

}  // namespace

// Named in the table of formats (Printer.cpp).
std::unique_ptr<Printer> makeJsonPrinter(const PrintStyle&) {
  return std::make_unique<JsonPrinter>();
}

}  // namespace quibbet::cli
