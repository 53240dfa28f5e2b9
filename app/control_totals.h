// The control totals of a conversion pass, which the accountant who signs it off checks:
// for each table and money field, the sum of the amounts before and after, the sum of the
// exact quotients (before / the factor), the rounding difference (after - exact), how many
// amounts became 0.01 by the small-amount rule, the records converted and left, and why a
// table was not converted whole.
//
// The run keeps three sums per money field in each table's file, beside the marks of the
// records it wrote and committed with them (KeyedFile::BeginProgress): the amounts before
// and after, in hundredths, and the count of small amounts. The exact quotients need no
// sum of their own: summed before / the factor is exactly their sum.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/amount_conversion.h"
#include "app/conversion_tables.h"
#include "platform/runtime/decimal.h"

namespace app {

// The names of the sums that a table's run keeps, three per money field in field order:
// "DET:IMPORTE before", "DET:IMPORTE after", "DET:IMPORTE small".
std::vector<std::string> TotalNames(const ConvertedTable& t);

// One record's share of its table's sums, in the order of TotalNames.
class RecordTotals {
 public:
  explicit RecordTotals(const ConvertedTable& t) : values_(3 * t.amounts.size()) {}
  // The amount of the table's money field number `field` was converted so.
  void Set(size_t field, const ConvertedAmount& amount) {
    values_[3 * field] = amount.before;
    values_[3 * field + 1] = amount.after;
    values_[3 * field + 2] = amount.small ? 1 : 0;
  }
  std::span<const runtime::Int128> values() const { return values_; }

 private:
  std::vector<runtime::Int128> values_;
};

// What a pass did to one table, as its file records it.
struct TableTotals {
  const ConvertedTable* table = nullptr;
  std::string file;  // the file's name ("DCDETALL.VQF")
  // Records the pass converted; -1 when the file could not be read, and nothing of what
  // the pass did to it is known (the sums are kept in the file).
  int64_t converted = -1;
  int64_t left = -1;                            // records it left unconverted; -1 when not known
  std::map<std::string, runtime::Int128> sums;  // by TotalNames; missing ones are zero
  std::string note;  // why the table was not converted whole; empty when it was
};

// What the pass `pass` did to the table, as its file records it: the records it converted
// and their sums. The records left and the note are the run's to give.
TableTotals ReadTableTotals(const ConvertedTable& t, const std::string& pass);

// Where the totals are written, in the program's folder.
inline constexpr const char* kTotalsPath = "CopiasREC/ReconverTOT.csv";

// The totals file: a heading and one line per table and money field, fields separated by
// ';', decimals with a comma, in UTF-8 (the caller writes it in code page 1252). `factor`
// is the divisor the pass converted by.
std::string TotalsCsv(std::span<const TableTotals> tables, const runtime::Decimal& factor);
// One line per table for the run's log: records, and the table's sums before, after and
// of the rounding differences.
std::vector<std::string> TotalsSummary(std::span<const TableTotals> tables,
                                       const runtime::Decimal& factor);

// Writes `csv` into kTotalsPath in code page 1252, replacing the file of an earlier run;
// false with a sentence for the user in *error when it cannot.
bool WriteTotalsFile(const std::string& csv, std::string* error);

}  // namespace app
