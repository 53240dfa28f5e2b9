// The suite's parameters record (ParameML, the one whose PAR:CONTROL is 1), read in this one
// place, on the table's file directly: the main window reads the company's name from it,
// the conversion window whether the data hold the new currency, and the conversion run
// writes the new factor and currency name into it. The factor is the one the run divides
// by (GLO:FACTORC), handed in, so that the record names the division the data went through.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"

namespace app {

// The currency a finished conversion leaves in the parameters record.
inline constexpr std::string_view kNewCurrency = "BsS";

// The parameters table's file name, as messages name it.
std::string ParametersFileName();
// `name` beside the parameters table's file: in the administrative data folder, which every
// station that converts shares (the program folders may be one per station).
std::string BesideParameters(const std::string& name);

// "la moneda BsS y el factor 100000", as the messages about the parameters say it.
std::string NewCurrencyText(const runtime::Decimal& factor);

// Opens the parameters table's file when it is not open yet (the main window keeps it
// open); the file's code, 0 also when it was open already.
int OpenParametersFile();

// PAR:CONTROL 1 into the table's record buffer and the record read by PAR:KEYPAR01; the
// file must be open. The file's code: its Text() and Detail() say what failed.
int ReadParameters();

// The parameters record already holds the new currency and `factor`: a run now would
// divide the converted amounts once more. False also when it cannot be read.
bool HoldsNewCurrency(const runtime::Decimal& factor);

// PAR:RECONVERSION 0, PAR:FACTORCONVERSION `factor` and PAR:NOMBREMONEDA kNewCurrency
// into the record buffer; false when the factor cannot be stored.
[[nodiscard]] bool SetNewCurrency(const runtime::Decimal& factor);

}  // namespace app
