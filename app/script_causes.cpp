/*
 * Reads a copy script's log in one pass, tracking which area's section the latest header line
 * opened. Lines naming an area's failure become sentences for the user, and each marks its area as
 * explained. A staging folder that could not be emptied marks all three areas. Missing data-path
 * keys are gathered over the whole log and said in one sentence put before the others, and only
 * for areas with planned copies. A restore's closing line saying nothing was replaced sets
 * nothing_replaced.
 */
#include "app/script_causes.h"

#include <string_view>

namespace app {
namespace {

// The areas as the scripts' logs title them, the keys of Sorvane.ini that name their
// data folders, and how a sentence names them.
struct AreaNames {
  const char* title;
  const char* key;
  const char* name;
};
// The order fixes the area index: PlannedCopy::area and ScriptCauses::explained both index this
// array.
constexpr AreaNames kAreas[] = {{"Administrativo", "RutaDatos", "administrativa"},
                                {"Contabilidad", "RutaDatosContabilidad", "contable"},
                                {"Nomina", "RutaDatosNomina", "de nómina"}};
constexpr size_t kAreaCount = std::size(kAreas);

// The lines the scripts write for an area they could not copy, and the one a restore
// ends with when it replaced nothing.
constexpr std::string_view kNoPath = "Ruta de datos no definida en Sorvane.ini";
// Matched whole, as the scripts write it, without accents.
constexpr std::string_view kRepeatedPath =
    "Ruta de datos escrita mas de una vez en Sorvane.ini, con valores distintos";
constexpr std::string_view kNoSource = "No existe la carpeta de origen: ";
constexpr std::string_view kNoTarget = "No existe la carpeta de destino: ";
constexpr std::string_view kNotEmptied = "No se pudo vaciar la carpeta ";
// Only a restore's log can set nothing_replaced from this line.
constexpr std::string_view kNothingReplaced = "Los datos quedan como estaban.";

// "a", "a y b", "a, b y c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // For three items, i=1 adds ", " and i=2 adds " y ", giving "a, b y c". With one item no
    // separator is added, and with none the result is empty.
    if (i > 0) text += i + 1 == items.size() ? " y " : ", ";
    text += items[i];
  }
  return text;
}

// The area whose section the line opens ("Copiando archivos de Contabilidad"), or
// kAreaCount.
size_t SectionOf(std::string_view line) {
  for (size_t area = 0; area < kAreaCount; ++area) {
    // Matched by its ending, so both the "Copiando" and "Restaurando" headers open a section.
    if (line.ends_with(std::string(" archivos de ") + kAreas[area].title)) return area;
  }
  return kAreaCount;
}

}  // namespace

ScriptCauses CausesInLog(Direction direction, const std::string& script, const std::string& again,
                         const std::vector<std::string>& log,
                         const std::vector<PlannedCopy>& copies) {
  const bool backup = direction == Direction::Backup;
  const std::string copied = backup ? "copió" : "restauró";
  // Each copy.area indexes this array directly, so it must be below kAreaCount.
  bool planned[kAreaCount] = {};
  for (const PlannedCopy& copy : copies) planned[copy.area] = true;

  ScriptCauses causes;
  std::vector<std::string> without_path_keys, without_path_names;
  // kAreaCount means no section has opened yet. Area lines before the first header are skipped,
  // but the not-emptied line is still read.
  size_t area = kAreaCount;
  for (const std::string& line : log) {
    if (const size_t opened = SectionOf(line); opened < kAreaCount) {
      area = opened;
      continue;
    }
    // In a backup this line leaves the flag false.
    if (line == kNothingReplaced) causes.nothing_replaced = !backup;
    if (line.starts_with(kNotEmptied)) {
      causes.sentences.push_back(
          "ATENCIÓN: " + script + " no pudo vaciar la carpeta " + line.substr(kNotEmptied.size()) +
          " y no copió nada. Compruebe que se puede escribir en ella y " + again);
      // Holds whatever section is open, since nothing was copied for any area.
      for (bool& explained : causes.explained) explained = true;
    }
    if (area == kAreaCount) continue;
    const AreaNames& names = kAreas[area];
    // A missing key in an area where nothing was planned is neither said nor explained.
    if (line == kNoPath && planned[area]) {
      without_path_keys.push_back(names.key);
      without_path_names.push_back(names.name);
      causes.explained[area] = true;
    }
    if (line == kRepeatedPath) {
      causes.sentences.push_back("ATENCIÓN: " + script + " encontró la clave " + names.key +
                                 " escrita más de una vez, con valores distintos, en la sección "
                                 "[Sistemas] de Sorvane.ini, y no " +
                                 copied + " el área " + names.name + ". Deje una sola línea " +
                                 names.key + " en Sorvane.ini y " + again);
      causes.explained[area] = true;
    }
    const bool no_source = line.starts_with(kNoSource);
    if (!no_source && !line.starts_with(kNoTarget)) continue;
    // The folder is whatever follows the prefix, to the line's end.
    const std::string folder = line.substr(no_source ? kNoSource.size() : kNoTarget.size());
    // A backup copies from the data folder, a restore into it.
    if (no_source == backup) {
      causes.sentences.push_back(
          "ATENCIÓN: No existe la carpeta de datos " + folder + " del área " + names.name +
          ", que nombra la clave " + names.key + " de Sorvane.ini, y " + script + " no " + copied +
          " esa área. Corrija la clave o devuelva la carpeta a su lugar, y " + again);
    } else {
      causes.sentences.push_back(
          "ATENCIÓN: No existe la carpeta " + folder + " de la copia de respaldo, y " + script +
          " no " + copied + " el área " + names.name +
          ". Compruebe que se puede escribir en la carpeta CopiasREC y " + again);
    }
    // Reached only by the two folder lines, since every other line took the continue above.
    causes.explained[area] = true;
  }
  if (!without_path_keys.empty()) {
    // With one key, for example RutaDatos, this reads "la clave RutaDatos", "el área
    // administrativa" and "Escríbala". With two it uses "las claves ... y ...".
    const bool one = without_path_keys.size() == 1;
    // Inserted at the front, so it comes before causes found earlier in the log.
    causes.sentences.insert(
        causes.sentences.begin(),
        "ATENCIÓN: " + script + " no encontró " + (one ? "la clave " : "las claves ") +
            Listed(without_path_keys) + " en la sección [Sistemas] de Sorvane.ini, y no " + copied +
            (one ? " el área " : " las áreas ") + Listed(without_path_names) + ". Escríba" +
            (one ? "la" : "las") +
            " en Sorvane.ini, guardado como texto ANSI con fines de línea CR LF, y " + again);
  }
  return causes;
}

}  // namespace app
