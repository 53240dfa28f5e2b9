/*
 * Reads the fixture's pairs of table label and field name on the first call only, keeping each
 * pair whose name matches a field of a converted table's layout; a call returns that table's
 * fields in fixture order, or an empty list.
 */
#include "app/testing/fixture_amounts.h"

#include <fstream>
#include <map>
#include <string>

#include "app/conversion_tables.h"
#include "catalogue/modules.h"

namespace app::test {

const std::vector<files::FieldDecl>& FixtureAmounts(catalogue::Table table) {
  static const std::map<std::string, std::vector<files::FieldDecl>> by_label = [] {
    std::map<std::string, std::vector<files::FieldDecl>> fields;
    std::ifstream fixture(DINARVEX_SOURCE_DIR "/app/testdata/converted_fields.txt");
    std::string label, name;
    // A missing or unreadable fixture ends this loop at once, so every table gets no fields.
    while (fixture >> label >> name) {
      for (const ConvertedTable& t : ConvertedTables()) {
        if (label != catalogue::Def(t.key.table).label) continue;
        for (const files::FieldDecl& f : catalogue::Def(t.key.table).layout.fields) {
          if (f.name == name) fields[label].push_back(f);
        }
      }
    }
    return fields;
  }();
  const auto found = by_label.find(catalogue::Def(table).label);
  // Static, so the returned reference outlives the call.
  static const std::vector<files::FieldDecl> none;
  return found == by_label.end() ? none : found->second;
}

}  // namespace app::test
