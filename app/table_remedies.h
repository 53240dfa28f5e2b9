// What a person is told to do about a table whose file the conversion could not convert:
// a damaged file is taken back from the backup (or repaired), a missing one put in place,
// and the next press of the run button continues the pass with only what it left. The
// backup's copy of a file that the conversion converted none of, or that a repair rebuilt,
// converts once: the records a pass converted carry its marks in their own file
// (docs/record-format.md, "Conversion progress"), and the copy from before it carries none.
#pragma once

#include <string>

#include "catalogue/generated/tables.h"

namespace app {

// The backup's copy of the table's file, in the program's folder, as the texts name it
// ("CopiasREC/Dadm/DCDETALL.VQF").
std::string BackupCopyOf(catalogue::Table table);

// What to do about the table's damaged file: a clause without a capital or a full stop.
std::string RestoreDamagedFile(catalogue::Table table);
// What to do about the table's missing file, likewise.
std::string PutMissingFileInPlace(catalogue::Table table);
// `remedy`, then the press that continues the pass.
std::string ThenContinue(const std::string& remedy);

}  // namespace app
