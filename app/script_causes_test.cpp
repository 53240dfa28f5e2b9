// The causes read from a copy script's log: each said once, in the right order, for the
// area whose section of the log names it, and only where the job planned copies.
#include "app/script_causes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace app {
namespace {

// Each expected sentence below ends with the ending that matches its case's direction.
constexpr const char* kBackupAgain = "repita la copia de respaldo.";
constexpr const char* kRestoreAgain = "repita la restauración.";

// One log and what CausesInLog must make of it. Sentences are compared in order, and explained
// flags area by area in the order Administrativo, Contabilidad, Nomina.
struct CausesCase {
  const char* name;
  Direction direction;
  std::vector<std::string> log;
  // Each index becomes one PlannedCopy in that area. Only whether an area has any copy counts.
  std::vector<size_t> planned;  // the areas the job planned copies in
  std::vector<std::string> sentences;
  // Three entries, one per area, to match the fixed array in ScriptCauses.
  std::vector<bool> explained;  // for each area
  // Stays false unless a case sets it. The backup case with the same line checks that a backup
  // never sets it.
  bool nothing_replaced = false;
};

// gtest prints a parameter through this, so a failure names the case instead of dumping its
// contents.
void PrintTo(const CausesCase& c, std::ostream* os) { *os << c.name; }

// Each CausesCase below runs as its own instance of the one test.
class ScriptCausesTest : public testing::TestWithParam<CausesCase> {};

TEST_P(ScriptCausesTest, EachCauseIsSaidOnceForItsArea) {
  const CausesCase& c = GetParam();
  const bool backup = c.direction == Direction::Backup;
  std::vector<PlannedCopy> copies;
  // The causes read only the area, so source and target are placeholders.
  for (size_t area : c.planned) copies.push_back({.source = "a", .target = "b", .area = area});
  // The script name and the ending follow the direction. Expected sentences therefore differ
  // between directions only in these and in the verb copió or restauró.
  const ScriptCauses causes = CausesInLog(c.direction, backup ? "RESBACK.sh" : "RESREST.sh",
                                          backup ? kBackupAgain : kRestoreAgain, c.log, copies);
  EXPECT_EQ(causes.sentences, c.sentences);
  // explained is a plain array, so it is copied into a vector to be compared with the expected
  // flags and printed on failure.
  EXPECT_EQ(std::vector<bool>(std::begin(causes.explained), std::end(causes.explained)),
            c.explained);
  EXPECT_EQ(causes.nothing_replaced, c.nothing_replaced);
}

// Test names come from each case's name through PrintTo, so names must be distinct and use only
// letters, digits and underscores. In the first case the Administrativo source line comes first in
// the log, yet the missing-keys sentence is expected first. The Administrativo area is explained
// by its folder line, the other two by their keys.
INSTANTIATE_TEST_SUITE_P(
    Logs, ScriptCausesTest,
    testing::Values(
        // Two keys missing are one sentence, said before any other cause.
        CausesCase{
            "TwoKeysMissingAreOneSentenceFirst",
            Direction::Backup,
            {"Copiando archivos de Administrativo", "No existe la carpeta de origen: /datos/adm",
             "Copiando archivos de Contabilidad", "Ruta de datos no definida en Sorvane.ini",
             "Copiando archivos de Nomina", "Ruta de datos no definida en Sorvane.ini"},
            {0, 1, 2},
            {"ATENCIÓN: RESBACK.sh no encontró las claves RutaDatosContabilidad y "
             "RutaDatosNomina en la sección [Sistemas] de Sorvane.ini, y no copió las áreas "
             "contable y de nómina. Escríbalas en Sorvane.ini, guardado como texto ANSI con "
             "fines de línea CR LF, y repita la copia de respaldo.",
             "ATENCIÓN: No existe la carpeta de datos /datos/adm del área administrativa, "
             "que nombra la clave RutaDatos de Sorvane.ini, y RESBACK.sh no copió esa área. "
             "Corrija la clave o devuelva la carpeta a su lugar, y repita la copia de "
             "respaldo."},
            {true, true, true}},
        // An area the program planned nothing in may well have no data path.
        CausesCase{"KeyMissingWhereNothingWasPlannedIsNoFault",
                   Direction::Backup,
                   {"Copiando archivos de Nomina", "Ruta de datos no definida en Sorvane.ini"},
                   {0},
                   {},
                   {false, false, false}},
        // A restore copies into the data folder: a missing target is the data's.
        CausesCase{
            "RestoreIntoAMissingDataFolder",
            Direction::Restore,
            {"Restaurando archivos de Contabilidad", "No existe la carpeta de destino: /datos/con"},
            {1},
            {"ATENCIÓN: No existe la carpeta de datos /datos/con del área contable, que "
             "nombra la clave RutaDatosContabilidad de Sorvane.ini, y RESREST.sh no "
             "restauró esa área. Corrija la clave o devuelva la carpeta a su lugar, y "
             "repita la restauración."},
            {false, true, false}},
        // ... and a missing source is the backup's.
        CausesCase{"RestoreFromAMissingBackupFolder",
                   Direction::Restore,
                   {"Restaurando archivos de Nomina",
                    "No existe la carpeta de origen: /prog/CopiasREC/DNom"},
                   {2},
                   {"ATENCIÓN: No existe la carpeta /prog/CopiasREC/DNom de la copia de respaldo, "
                    "y RESREST.sh no restauró el área de nómina. Compruebe que se puede escribir "
                    "en la carpeta CopiasREC y repita la restauración."},
                   {false, false, true}},
        CausesCase{"AKeyWrittenTwice",
                   Direction::Restore,
                   {"Restaurando archivos de Administrativo",
                    "Ruta de datos escrita mas de una vez en Sorvane.ini, con valores distintos"},
                   {0},
                   {"ATENCIÓN: RESREST.sh encontró la clave RutaDatos escrita más de una vez, con "
                    "valores distintos, en la sección [Sistemas] de Sorvane.ini, y no restauró el "
                    "área administrativa. Deje una sola línea RutaDatos en Sorvane.ini y repita la "
                    "restauración."},
                   {true, false, false}},
        // A staging folder that could not be emptied stops every area.
        CausesCase{"AFolderNotEmptiedExplainsEveryArea",
                   Direction::Backup,
                   {"No se pudo vaciar la carpeta /prog/CopiasREC/.nueva"},
                   {0, 1, 2},
                   {"ATENCIÓN: RESBACK.sh no pudo vaciar la carpeta /prog/CopiasREC/.nueva y no "
                    "copió nada. Compruebe que se puede escribir en ella y repita la copia de "
                    "respaldo."},
                   {true, true, true}},
        // A line about a folder before any area's section belongs to none.
        CausesCase{"ALineBeforeAnySectionBelongsToNoArea",
                   Direction::Backup,
                   {"No existe la carpeta de origen: /datos/adm"},
                   {0},
                   {},
                   {false, false, false}},
        CausesCase{"ARestoreThatReplacedNothingSaysSo",
                   Direction::Restore,
                   {"Restaurando archivos de Administrativo", "Los datos quedan como estaban."},
                   {0},
                   {},
                   {false, false, false},
                   true},
        CausesCase{"ABackupReplacesNoData",
                   Direction::Backup,
                   {"Copiando archivos de Administrativo", "Los datos quedan como estaban."},
                   {0},
                   {},
                   {false, false, false}}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace app
