/*
 * Writes a demonstration data suite to disk: folders for the three data areas and the program, a
 * settings file that points at them, and keyed table files filled with made-up records.
 * WriteDemoSuite drives it, calling WriteTable for the users, the parameters and each converted
 * table. WriteTable primes a record and lets a fill callback set its fields before adding it. Each
 * failure comes back as text, the first one stops the tables after it, and the catalogue is shut
 * down either way.
 */
#include "tools/demo_suite.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "app/conversion_tables.h"
#include "app/login_rights.h"
#include "catalogue/catalogue.h"
#include "catalogue/disk_names.h"
#include "catalogue/generated/fields.h"
#include "catalogue/modules.h"
#include "catalogue/record.h"
#include "catalogue/table_managers.h"
#include "platform/files/errors.h"
#include "platform/library/error_manager.h"
#include "platform/library/field_value.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/env.h"
#include "platform/runtime/paths.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using catalogue::Table;

// Creates the table's file at `path` and adds one record for each call of `fill`; a
// record whose unique key an earlier one holds is left out.
template <class Fill>
std::string WriteTable(Table table, const fs::path& path, int records, Fill fill) {
  files::KeyedFile& file = *catalogue::FileOf(table);
  // A failed create or open returns at once, with no record written and no close.
  if (file.Create(path.string()) != 0 || file.Open(path.string()) != 0) return file.Detail();
  for (int i = 0; i < records; ++i) {
    catalogue::FileManagerOf(table)->PrimeRecord();
    // The fields must be set after PrimeRecord and before Add, so each callback fills a freshly
    // primed record.
    fill(i);
    // Records that repeat a unique key are skipped without error; any other failed add ends the
    // table.
    if (file.Add() != 0 && file.Code() != files::kDuplicateKey) return file.Detail();
  }
  if (file.Close() != 0) return file.Detail();
  return "";
}

// Old amounts, in turn: negative, under 1000 (they become 0.01), and large. A field too
// small for one takes the next that fits.
constexpr const char* kDemoAmounts[] = {
    "-1500.00",  "-250.75",   "0.00",       "0.50",        "999.99",       "1000.00",     "1500.00",
    "234500.00", "150000.00", "7654321.89", "12345678.90", "876543210.00", "-98765432.10"};

void StoreDemoAmount(uint8_t* record, const catalogue::FieldRef& f, int turn) {
  // Tries every amount once, starting at index turn modulo 13, and keeps the first that the
  // field's digits and places can hold. For example, turn 14 starts at "-250.75", then "0.00". If
  // none fits, nothing is stored.
  for (size_t k = 0; k < std::size(kDemoAmounts); ++k) {
    const char* amount = kDemoAmounts[(turn + k) % std::size(kDemoAmounts)];
    if (runtime::StoreDecimalField(record + f.offset, f.digits, f.places,
                                   *runtime::Decimal::Parse(amount)))
      return;
  }
}

// Record i of a converted table: every number i + 1, every text "Demostración" and the
// number (only the number's last digits where the field is short), the amounts in turn.
void FillDemoRecord(const app::ConvertedTable& t, int i, uint8_t* record) {
  // Drops the leading 1 to give five digits: i = 0 gives "00001", and i = 41 gives "00042".
  const std::string number = std::to_string(100000 + i + 1).substr(1);
  for (const files::FieldDecl& f : catalogue::Def(t.key.table).layout.fields) {
    switch (f.type) {
      case files::FieldType::Long:
      // Wraps every 30000 records, so i = 30000 stores 1 again.
      case files::FieldType::Short: library::SetFieldNumber(f, record, (i % 30000) + 1); break;
      case files::FieldType::CString:
      case files::FieldType::String: {
        // A CString keeps one byte for its terminator.
        const size_t room = f.type == files::FieldType::CString ? f.size - 1 : f.size;
        const std::string text = "Demostración " + number;
        const std::string last_digits =
            number.substr(number.size() - std::min(room, number.size()));
        // The full text is used only when its bytes fit. For example, with room 3, record 0 gets
        // "001".
        library::SetFieldText(f, record, text.size() <= room ? text : last_digits);
        break;
      }
      default: break;
    }
  }
  // Amount k starts its turn at i + k, so the amounts differ both across the fields of one record
  // and from one record to the next.
  for (size_t k = 0; k < t.amounts.size(); ++k)
    StoreDemoAmount(record, t.amounts[k], i + static_cast<int>(k));
}

// The table's file name in the administrative area.
const char* DiskFileOf(Table table) {
  for (const catalogue::DiskFile& disk : catalogue::DiskFiles()) {
    if (disk.table == table) return disk.file;
  }
  // Returns nullptr when no disk file names the table.
  return nullptr;
}

}  // namespace

// The default suite has one user with every right and one without.
DemoSuite StandardDemo(std::string folder) {
  return {.folder = std::move(folder),
          .users = {{"DEMO", "demo123", "Usuario de demostración", true},
                    {"CONSULTA", "consulta", "Usuario sin todos los permisos", false}},
          .parameters_record = true,
          .company = "Comercial Ejemplo, C.A."};
}

std::string WriteDemoSuite(const DemoSuite& suite) {
  // Below the current folder when relative; an absolute folder stands for itself.
  const fs::path root = runtime::PathOf(runtime::CurrentFolder()) / runtime::PathOf(suite.folder);
  // "Dinarvex" is created below as well, beside the three areas, and the settings file goes in the
  // root.
  const fs::path admin = root / "Dadm", accounting = root / "DCon01", payroll = root / "DNom";
  runtime::Env* const env = runtime::Env::Default();
  for (const fs::path& folder : {admin, accounting, payroll, root / "Dinarvex"}) {
    if (runtime::MakeFolders(env, folder.string()) != runtime::kNoError) {
      return "No se pudo crear la carpeta " + folder.string();
    }
  }
  // "Rutadatos" as the suite writes it: the backup scripts match the key case-sensitively.
  const std::string settings = "[Sistemas]\r\nRutadatos=" + admin.string() +
                               "\r\nRutaDatosNomina=" + payroll.string() +
                               "\r\nRutaDatosContabilidad=" + accounting.string() + "\r\n";
  if (runtime::WriteFileBytes(env, (root / "Sorvane.ini").string(), settings, nullptr) !=
      runtime::kNoError) {
    return "No se pudo escribir " + (root / "Sorvane.ini").string();
  }

  library::ErrorManager errors;
  catalogue::CatalogInit(errors);
  std::string error;
  // With no users, no user file is written at all.
  if (!suite.users.empty()) {
    error = WriteTable(Table::SecUsuML, admin / "CFUSUARI.VQF",
                       static_cast<int>(suite.users.size()), [&](int i) {
                         const DemoUser& user = suite.users[i];
                         catalogue::SetText(catalogue::SEC::CODUSER, user.code);
                         catalogue::SetText(catalogue::SEC::CLAVE, user.password);
                         catalogue::SetText(catalogue::SEC::DESCRIP, user.name);
                         for (const catalogue::FieldRef& right : app::kLoginRights) {
                           catalogue::SetText(right, "1");
                         }
                         // A user without all rights is first given every login right, then loses
                         // only the eighth.
                         if (!user.all_rights) catalogue::SetText(app::kLoginRights[7], "0");
                       });
  }
  if (error.empty()) {
    // The parameters file is created even when it gets no record.
    error = WriteTable(Table::ParameML, admin / "CFPARAME.VQF", suite.parameters_record ? 1 : 0,
                       [&](int) {
                         catalogue::SetText(catalogue::PAR::CONTROL, "1");
                         catalogue::SetText(catalogue::PAR::NOMBRE, suite.company);
                       });
  }
  for (const app::ConvertedTable& t : app::ConvertedTables()) {
    // A records_per_table of 0 leaves out every converted table.
    if (!error.empty() || suite.records_per_table == 0) break;
    // The record buffer is fetched once per table, and FillDemoRecord writes into it for every
    // record.
    uint8_t* record = catalogue::RecordOf(t.key.table);
    error = WriteTable(t.key.table, admin / DiskFileOf(t.key.table), suite.records_per_table,
                       [&](int i) { FillDemoRecord(t, i, record); });
  }
  // Runs after an error too, and only once every table has been written or skipped.
  catalogue::CatalogKill();
  return error;
}

}  // namespace tools
