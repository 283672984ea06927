// --format=tsv: one result per line, fields split by tabs and escaped by
// tsvField, so that a record is always one line.
#include <initializer_list>

#include "cli/Printer.h"

namespace quibbet::Lookup {

namespace {

std::string tsvLine(std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) line.push_back('\t');
    first = false;
    line.append(tsvField(field));
  }
  line.push_back('\n');
  return line;
}

class TsvPrinter final : public Printer {
 public:
  std::string names(const std::vector<std::string>& names) const override {
    std::string out;
    for (const std::string& name : names) out.append(tsvLine({name}));
    return out;
  }

  std::string results(const std::vector<EntrySpec>& specs) const override {
    std::string out;
    for (const EntrySpec& spec : specs) {
      out.append(tsvLine({spec.specModule, spec.specFunction, QuibbetDatabase::show(spec)}));
    }
    return out;
  }

  std::string matches(const std::vector<AproposHit>& hits,
                      DisplayText::Highlights&) const override {
    std::string out;
    for (const AproposHit& hit : hits) {
      const EntrySpec& spec = hit.spec;
      out.append(tsvLine(
          {spec.specModule, spec.specFunction, QuibbetDatabase::show(spec), hit.excerpt.line}));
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
      const std::string_view kind = Store::kindName(f.kind);
      const bool index = f.kind == Store::FindingKind::Index;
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
};

}  // namespace

std::unique_ptr<Printer> makeTsvPrinter(const PrintStyle&) {
  return std::make_unique<TsvPrinter>();
}

}  // namespace quibbet::Lookup
