/*
 * Reads and writes the ParameML parameters record through the catalogue's file and record buffer
 * for that table. OpenParametersFile opens the file shared, ReadParameters loads the record keyed
 * by CONTROL 1 into the buffer, and HoldsNewCurrency chains the two before comparing fields.
 * SetNewCurrency only edits the buffer and does not write the file.
 */
#include "app/parameters_record.h"

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/generated/fields.h"
#include "catalogue/record.h"
#include "platform/files/errors.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/text.h"

namespace app {

using catalogue::PAR::FACTORCONVERSION;
using catalogue::PAR::NOMBREMONEDA;

int OpenParametersFile() {
  files::KeyedFile& file = *catalogue::FileOf(catalogue::Table::ParameML);
  const int opened =
      file.Open(catalogue::DiskName(catalogue::Table::ParameML), files::kReadWriteDenyNone);
  // The already-open code counts as success, so repeated calls do not fail.
  return opened == files::kFileAlreadyOpen ? files::kNoError : opened;
}

int ReadParameters() {
  catalogue::SetText(catalogue::PAR::CONTROL, "1");
  // Get reads by key KEYPAR01 from the value just placed in the buffer; without setting CONTROL
  // first it would search for whatever the buffer held.
  return catalogue::FileOf(catalogue::Table::ParameML)->Get(catalogue::PAR::KEYPAR01.index);
}

bool HoldsNewCurrency(const runtime::Decimal& factor) {
  if (OpenParametersFile() != files::kNoError || ReadParameters() != files::kNoError) return false;
  const uint8_t* record = catalogue::RecordOf(catalogue::Table::ParameML);
  const std::string currency =
      runtime::ReadCStringField(record + NOMBREMONEDA.offset, NOMBREMONEDA.size);
  // Clip drops the trailing blanks, so a stored "BsS   " still matches; both the currency and the
  // exact factor must match.
  return runtime::Clip(currency) == kNewCurrency &&
         catalogue::GetDecimal(FACTORCONVERSION) == factor;
}

std::string ParametersFileName() {
  return runtime::FileNameOf(catalogue::DiskName(catalogue::Table::ParameML));
}

std::string BesideParameters(const std::string& name) {
  const std::string parameters = catalogue::DiskName(catalogue::Table::ParameML);
  // Keeps the disk name up to where its file name begins, then appends name:
  // "/d/Dadm/CFPARAME.VQF" (20 characters) less "CFPARAME.VQF" (12) keeps "/d/Dadm/".
  return parameters.substr(0, parameters.size() - runtime::FileNameOf(parameters).size()) + name;
}

std::string NewCurrencyText(const runtime::Decimal& factor) {
  return "la moneda " + std::string(kNewCurrency) + " y el factor " + factor.ToText();
}

bool SetNewCurrency(const runtime::Decimal& factor) {
  uint8_t* record = catalogue::RecordOf(catalogue::Table::ParameML);
  // The factor is stored before the currency name, and the name is written even when storing the
  // factor fails.
  record[catalogue::PAR::RECONVERSION.offset] = 0;
  const bool stored = catalogue::SetDecimal(FACTORCONVERSION, factor);
  runtime::WriteCStringField(record + NOMBREMONEDA.offset, NOMBREMONEDA.size, kNewCurrency);
  return stored;
}

}  // namespace app
