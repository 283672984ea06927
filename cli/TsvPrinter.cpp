// --format=tsv: one result per line, fields split by tabs and escaped by
// tsvField, so that a record is always one line.
#include <initializer_list>

#include "base/DisplayText.h"
#include "cli/Printer.h"

namespace quibbet::cli {

namespace {

// A record's fields; on a terminal each decoded by the one rule on its
// own, line by line, so that a Latin-1 field leaves a UTF-8 one be (the
// terminal would otherwise take the record as one line). A display form
// comes decoded already: its module and name may differ.
std::string tsvLine(std::initializer_list<std::string_view> fields, bool terminal) {
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) line.push_back('\t');
    first = false;
    line.append(terminal ? tsvField(DisplayText::linesToUtf8(field)) : tsvField(field));
  }
  line.push_back('\n');
  return line;
}

class TsvPrinter final : public Printer {
 public:
  explicit TsvPrinter(bool terminal) : terminal_(terminal) {}

  std::string names(const std::vector<std::string>& names) const override {
    std::string out;
    for (const std::string& name : names) out.append(tsvLine({name}));
    return out;
  }

  bool summaries() const override { return true; }

  std::string results(const std::vector<EntrySpec>& specs,
                      const std::vector<std::string>& summaries) const override {
    std::string out;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      const EntrySpec& spec = specs[i];
      out.append(tsvLine({spec.specModule, spec.specFunction, shown(spec), summaries[i]}));
    }
    return out;
  }

  std::string matches(const std::vector<AproposHit>& hits,
                      DisplayText::Highlights&) const override {
    std::string out;
    for (const AproposHit& hit : hits) {
      const EntrySpec& spec = hit.spec;
      out.append(tsvLine({spec.specModule, spec.specFunction, shown(spec), hit.line, hit.summary}));
    }
    return out;
  }

  std::string entry(const EntrySpec& spec, std::string_view text) const override {
    return tsvLine({spec.specModule, spec.specFunction, text});
  }

  // kind, module, name, and for an index line its number.
  std::string findings(const std::vector<Finding>& findings) const override {
    std::string out;
    for (const Finding& f : findings) {
      const std::string_view kind = store::kindName(f.kind);
      const bool index = f.kind == store::FindingKind::Index;
      for (const EntrySpec& spec : findingRecords(f)) {
        if (index) {
          out.append(tsvLine({kind, "", spec.specFunction, std::to_string(f.line)}));
        } else {
          out.append(tsvLine({kind, spec.specModule, spec.specFunction}));
        }
      }
    }
    return out;
  }

  std::string site(const std::string& indexPage, std::size_t) const override {
    return tsvLine({indexPage});
  }

  std::optional<std::string> help(std::string_view) const override { return std::nullopt; }

 private:
  // On a terminal, as characters (decoded per part); else the stored bytes.
  std::string shown(const EntrySpec& spec) const {
    return terminal_ ? shownAsCharacters(spec) : store::shown(spec);
  }

  std::string tsvLine(std::initializer_list<std::string_view> fields) const {
    return cli::tsvLine(fields, terminal_);
  }

  bool terminal_;
};

}  // namespace

// Named in the table of formats (Printer.cpp).
std::unique_ptr<Printer> makeTsvPrinter(const PrintStyle& style) {
  return std::make_unique<TsvPrinter>(style.terminal);
}

}  // namespace quibbet::cli
