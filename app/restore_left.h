// What a restore cut short left in the data folders, and the ways on from it.
//
// Before its script runs, a restore records which file each live name it is to replace
// names (its identity), in RESTAURACION.LST beside the suite's hold. The script copies
// every file beside the one it replaces (NAME.rest) and, only once every copy is made,
// puts the copies in place by renames, which give the live name another file. So after a
// restore cut short, a name whose file changed was replaced, and the others were not;
// once one was replaced, every other has its whole copy beside it.
#pragma once

#include <string>
#include <vector>

#include "app/backup_areas.h"

namespace app {

// Records the live files a restore's `copies` replace. A restore that repeats one left
// unfinished keeps what that one recorded, since its files may be replaced already: the
// record then only gains the files it lacked, and there is none to gain when the first
// left none. Empty when done; else why not.
std::string RecordRestoreTargets(const std::vector<PlannedCopy>& copies, bool repeating);
// The restore ended (or what it left was settled): its record goes.
void ForgetRestoreTargets();

struct RestoreLeft {
  bool known = false;                 // the record of its files was found
  std::vector<std::string> replaced;  // live files it replaced
  std::vector<std::string> waiting;   // live files it had not replaced
};

// What the restore whose record is there left.
RestoreLeft ReadRestoreLeft();

// True when every waiting file has its copy beside it, whole (a record file that passes
// the check).
bool CopiesBesideReady(const RestoreLeft& left);

// "3 de los 40 archivos de datos (CFPARAME.VQF, ...)": which of the data files were
// replaced, for the texts that tell the mix.
std::string ReplacedWords(const RestoreLeft& left);

// Puts the copies beside the data in place of the waiting files. Empty when done; else
// what failed.
std::string FinishWithCopiesBeside(const RestoreLeft& left);
// Removes the copies a restore left beside the data.
void RemoveCopiesBeside(const RestoreLeft& left);

}  // namespace app
