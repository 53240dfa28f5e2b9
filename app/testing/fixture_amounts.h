// For the tests: the money fields of each converted table as the suite's dictionary lists
// them, read from the fixture that tools/converted_fields_fixture.py writes
// (app/testdata/converted_fields.txt) and found in the table's layout by name, so that the
// conversion and the backups are checked against a list made apart from the run's own.
#pragma once

#include <vector>

#include "catalogue/generated/tables.h"
#include "platform/files/layout.h"

namespace app::test {

const std::vector<files::FieldDecl>& FixtureAmounts(catalogue::Table table);

}  // namespace app::test
