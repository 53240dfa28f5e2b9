/*
 * Builds the fixed list of tables the conversion run walks and the helpers that turn a raw record
 * buffer into the texts its status and log lines show. Each row pairs a key, a log header, whether
 * that header also goes to the status line, the money fields to convert, and two plain function
 * pointers: one for the progress text and one for the record's text in a failed write's log line.
 * The helpers read a field straight from the buffer at the offset and size its FieldRef gives, as
 * a C string, a byte or 32-bit integer, or a decimal amount. ConvertedTables hands the rows out in
 * their declared order, and TableDescription names a row by its header.
 */
#include "app/conversion_tables.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "catalogue/generated/fields.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/text.h"

namespace app {
namespace {

using namespace catalogue;

// Reads at most f.size bytes from the field's offset as a C string; this unclipped form is what
// the progress lines show.
std::string Text(const uint8_t* record, const FieldRef& f) {
  return runtime::ReadCStringField(record + f.offset, f.size);
}
// Differs from Text only by passing through runtime::Clip; most rows use it for the record text of
// a failed write, while their progress text stays unclipped.
std::string Clipped(const uint8_t* record, const FieldRef& f) {
  return std::string(runtime::Clip(Text(record, f)));
}
// A Byte field gives its one unsigned byte, so 200 reads as 200 and not -56; every other field
// type is read as four bytes in host order. The memcpy lets the offset be unaligned.
int64_t Integer(const uint8_t* record, const FieldRef& f) {
  if (f.type == files::FieldType::Byte) return record[f.offset];
  int32_t value;
  std::memcpy(&value, record + f.offset, sizeof value);
  return value;
}
// Decimal text with no padding, so a month of 7 shows as "7", not "07"; a negative value keeps its
// minus sign.
std::string Number(const uint8_t* record, const FieldRef& f) {
  return std::to_string(Integer(record, f));
}
// An amount as the text of its real value, as the progress lines of the histories show it.
std::string Real(const uint8_t* record, const FieldRef& f) {
  // The field is decoded with its own digit and decimal-place counts; a value that cannot be
  // loaded shows as 0 instead of stopping the progress line.
  const std::optional<double> value =
      runtime::LoadDecimalFieldAsDouble(record + f.offset, f.digits, f.places);
  return runtime::RealToText(value.value_or(0));
}
// Has the record_text signature, for a row whose failed-write line carries no record text.
std::string None(const uint8_t*) { return ""; }

// The fields of each array are converted in this order. Across all sixteen rows there are 126
// fields; the test pins both counts, so adding or dropping a field means updating it.
constexpr FieldRef kBancosAmounts[] = {BAN::SALANTCON, BAN::SALACTLIB, BAN::SALDISPO, BAN::DEBDIF,
                                       BAN::CREDIF,    BAN::SALDOEDO,  BAN::MONTOIDB};
constexpr FieldRef kCajaDAmounts[] = {CAM1::MONTOCOBRADO};
constexpr FieldRef kCajaHAmounts[] = {CAH::MONTOEFE};
constexpr FieldRef kCajaMAmounts[] = {CAM::MONTOCOBRADO};
constexpr FieldRef kConbancoAmounts[] = {CON::DEBITOS, CON::CREDITOS};
constexpr FieldRef kCpdocuMLAmounts[] = {
    CPD::MONTOBRU,    CPD::MONTODES,       CPD::MONTOSUB,       CPD::MONTOIMP,
    CPD::MONTOPAG,    CPD::MONTOTOT,       CPD::MONTOSAL,       CPD::MONTOEFE,
    CPD::MONTOCHE,    CPD::MONTOTAR,       CPD::MONTOPAGF,      CPD::MONTOCOS,
    CPD::CAMBIO,      CPD::MONTORET,       CPD::MONTOPA,        CPD::COMISVEN,
    CPD::COMISCOB,    CPD::MONTODESCUENTO, CPD::MONTOMANEJO,    CPD::MONTOINTERES,
    CPD::MONTOGIROS,  CPD::TOTALEXENTAS,   CPD::BASEIMPONIBLE,  CPD::BASEIMPONIBLEIVA,
    CPD::MONTORETIMP, CPD::MONTOINSTRU1,   CPD::MONTOINSTRU2,   CPD::MONTOIMP2,
    CPD::MONTOIMP3,   CPD::MONTOFLETE,     CPD::MONTOAPAGARPAC, CPD::MONTONCTRANSITO};
constexpr FieldRef kDetMovMLAmounts[] = {
    DET::PRECOSUNI,     DET::COSTOACT,  DET::COSTOPRO,  DET::MONTOIMP,
    DET::TOTAL,         DET::PRECIO1,   DET::PRECIO2,   DET::PRECIO3,
    DET::MONTOCOS,      DET::COMISVEN,  DET::COMISCOB,  DET::MONTODESCUENTO,
    DET::MONTOCOMISION, DET::MONTOIMP2, DET::MONTOIMP3, DET::MONTORETTAR};
constexpr FieldRef kHisProAmounts[] = {
    HPR::MONTOINVINICIAL, HPR::MONTOCOMPRA,   HPR::MONTOVENTA,       HPR::MONTODEVCOMPRA,
    HPR::MONTODEVVENTA,   HPR::MONTOCARGOS,   HPR::MONTODESCARGOS,   HPR::MONTOAJUSTESP,
    HPR::MONTOAJUSTESN,   HPR::MONTONECOMPRA, HPR::MONTONEDEVCOMPRA, HPR::MONTONEVENTA,
    HPR::MONTONEDEVVENTA};
constexpr FieldRef kHisProCLiAmounts[] = {
    HPC::CONTADO,    HPC::CREDITO,      HPC::IMPUESTO,        HPC::COBPAG,
    HPC::DESCUENTOS, HPC::DEVOLUCIONES, HPC::COSTOSMERCANCIA, HPC::COSTOSMERCANCIADEV};
constexpr FieldRef kHisResumenAmounts[] = {
    HRE::CONTADO,    HRE::CREDITO,      HRE::IMPUESTO,        HRE::COBPAG,
    HRE::DESCUENTOS, HRE::DEVOLUCIONES, HRE::COSTOSMERCANCIA, HRE::COSTOSMERCANCIADEV};
constexpr FieldRef kInventMLAmounts[] = {INV::COSTOACT,      INV::COSTOPRO,    INV::PRECIO1,
                                         INV::PRECIO2,       INV::PRECIO3,     INV::COSTOANT,
                                         INV::MONTOCOMISION, INV::COSTOPROANT, INV::MONTOCOM1,
                                         INV::MONTOCOM2,     INV::MONTOCOM3};
constexpr FieldRef kMovbancoAmounts[] = {MOV::DEBITOS, MOV::CREDITOS, MOV::MONEFE,
                                         MOV::MONCHE,  MOV::MONTAR,   MOV::MONTOIDB};
constexpr FieldRef kProCliMLAmounts[] = {PRO::MONTODEB, PRO::MONTOCRE, PRO::LIMITECRE,
                                         PRO::ANTICIPOS};
constexpr FieldRef kProProAmounts[] = {RPP::PRECOSUNI};
constexpr FieldRef kSaldoBancosAmounts[] = {
    SAB::SALDOCONANT, SAB::DEPOCON,     SAB::NCCON,   SAB::CHCON, SAB::NDCON,
    SAB::SALDOCONACT, SAB::SALDOEDOCTA, SAB::DEPOTRA, SAB::NCTRA, SAB::CHTRA,
    SAB::NDTRA,       SAB::SALLIBROACT, SAB::IDBCON,  SAB::IDBTRA};
constexpr FieldRef kServidoresAmounts[] = {SVD::MONTOCOMISION};

// PRO:TIPREG 0 is a client, 1 a supplier; any other value shows a blank.
std::string ClientOrSupplier(const uint8_t* r) {
  // Reads the one byte at the field's offset whatever its declared type: 0 gives "C", 1 gives "P",
  // and 2 or any other value gives " ".
  const uint8_t kind = r[PRO::TIPREG.offset];
  return kind == 0 ? "C" : kind == 1 ? "P" : " ";
}

// Row order is walk order, and the test reaches the clients and suppliers row by index 12, so
// inserting or moving a row shifts it. Only the Bancos row keeps its header off the status line.
// The prefixes and separators differ in trailing blanks (" |", "|", " ") and are joined as they
// stand, so they must be edited one by one.
constexpr ConvertedTable kTables[] = {
    {BAN::KEYBAN01, "+Convirtiendo Bancos", false, kBancosAmounts,
     [](const uint8_t* r) { return Text(r, BAN::NOMBRE); }, "**** Ha ocurrido un error para banco:",
     [](const uint8_t* r) { return Clipped(r, BAN::NOMBRE); }, " |"},
    {CAM1::KEYCAJD01, "+Convirtiendo Movimiento Caja", true, kCajaDAmounts,
     [](const uint8_t* r) { return Text(r, CAM1::CODCAJA) + " " + Text(r, CAM1::NUMREF); },
     "**** Ha ocurrido un error para detalles de Caja:",
     [](const uint8_t* r) { return Text(r, CAM1::CODCAJA); }, " |"},
    {CAH::KEYCAJ01, "+Convirtiendo Cabecera Caja", true, kCajaHAmounts,
     [](const uint8_t* r) { return Text(r, CAH::CODCAJA); },
     "**** Ha ocurrido un error para cabeceras de Caja:",
     [](const uint8_t* r) { return Text(r, CAH::CODCAJA); }, " |"},
    {CAM::KEYCAJM01, "+Convirtiendo movimientos Caja", true, kCajaMAmounts,
     [](const uint8_t* r) { return Text(r, CAM::CODCAJA) + " " + Text(r, CAM::NUMREF); },
     "**** Ha ocurrido un error para movimientos de Caja: ",
     [](const uint8_t* r) { return Text(r, CAM::CODCAJA); }, " |"},
    {CON::KEYCON01, "+Convirtiendo contabilidad banco", true, kConbancoAmounts,
     [](const uint8_t* r) { return Text(r, CON::DESCRIP1); },
     "**** Ha ocurrido un error para contabilidad bancos: ",
     [](const uint8_t* r) { return Clipped(r, CON::DESCRIP1); }, "|"},
    {CPD::KEYCPD01, "+Convirtiendo documentos", true, kCpdocuMLAmounts,
     [](const uint8_t* r) { return Text(r, CPD::DESCRIP1); },
     "**** Ha ocurrido un error para documentos: ",
     [](const uint8_t* r) { return Text(r, CPD::CONTROL); }, "|"},
    {DET::KEYDET01, "+Convirtiendo detalle documentos", true, kDetMovMLAmounts,
     [](const uint8_t* r) { return Text(r, DET::DESCRIP1); },
     "**** Ha ocurrido un error para detalles de movimientos: ",
     [](const uint8_t* r) { return Clipped(r, DET::DESCRIP1); }, "|"},
    {HPR::KEYHPR01, "+Convirtiendo historico productos", true, kHisProAmounts,
     [](const uint8_t* r) {
       // Year, month and product code, for example ANIOH 2023 and MESH 7 give "2023 7 " followed
       // by the code's text.
       return Number(r, HPR::ANIOH) + " " + Number(r, HPR::MESH) + " " + Text(r, HPR::CODPRO);
     },
     "**** Ha ocurrido un error para histórico de productos: ",
     [](const uint8_t* r) { return Clipped(r, HPR::CODPRO); }, "|"},
    {HPC::KEYHPC01, "+Convirtiendo historico clientes", true, kHisProCLiAmounts,
     [](const uint8_t* r) {
       // The CONTADO amount shown here is also one of this row's converted fields, so the status
       // line shows the value the buffer holds when the line is drawn. Unlike the other rows, this
       // row's separator is a single blank.
       return Number(r, HPC::ANIOH) + " " + Number(r, HPC::MESH) + " " + Real(r, HPC::CONTADO);
     },
     "**** Ha ocurrido un error para estadísticas de clientes: ",
     [](const uint8_t* r) { return Clipped(r, HPC::CODIGO); }, " "},
    {HRE::KEYRHPC01, "+Convirtiendo historico resumen", true, kHisResumenAmounts,
     [](const uint8_t* r) {
       // With None as record text, a failed write logs the prefix, an empty text, "|" and the
       // error text.
       return Number(r, HRE::ANIOH) + " " + Number(r, HRE::MESH) + " " + Real(r, HRE::CONTADO);
     },
     "**** Ha ocurrido un error para histórico resumen: ", None, "|"},
    {INV::KEYINV01, "+Convirtiendo inventario", true, kInventMLAmounts,
     [](const uint8_t* r) { return Text(r, INV::DESCRIP1); },
     "**** Ha ocurrido un error convirtiendo inventario: ",
     [](const uint8_t* r) { return Clipped(r, INV::DESCRIP1); }, "|"},
    {MOV::KEYMOV01, "+Convirtiendo movimiento bancos", true, kMovbancoAmounts,
     [](const uint8_t* r) { return Text(r, MOV::TIPOREF) + " " + Text(r, MOV::REFEREN); },
     "**** Ha ocurrido un error movimiento bancos: ",
     [](const uint8_t* r) { return Clipped(r, MOV::REFEREN); }, "|"},
    {PRO::KEYPRO03, "+Convirtiendo clientes y proveedores", true, kProCliMLAmounts,
     [](const uint8_t* r) {
       // For code "000123", kind 0 and name "Pérez" this gives "000123 C Pérez", as the test
       // checks.
       return Text(r, PRO::CODIGO) + " " + ClientOrSupplier(r) + " " + Text(r, PRO::NOMBRE);
     },
     "**** Ha ocurrido un error en clientes y proveedores: ",
     [](const uint8_t* r) { return Clipped(r, PRO::NOMBRE); }, "|"},
    {RPP::KEYRPP01, "+Convirtiendo componentes", true, kProProAmounts,
     [](const uint8_t* r) { return Text(r, RPP::CODPRO) + " " + Text(r, RPP::CODPROPRO); },
     "**** Ha ocurrido un error en componentes: ",
     [](const uint8_t* r) { return Clipped(r, RPP::CODPROPRO); }, "|"},
    {SAB::KEYSAB01, "+Convirtiendo saldos bancos", true, kSaldoBancosAmounts,
     [](const uint8_t* r) {
       // FECHACON is read as an integer, narrowed to int32 and formatted with the picture "d06".
       return Text(r, SAB::CODIGO) + " " +
              runtime::FormatDate(static_cast<int32_t>(Integer(r, SAB::FECHACON)), "d06");
     },
     "**** Ha ocurrido un error en saldos bancos: ",
     [](const uint8_t* r) { return Clipped(r, SAB::CODIGO); }, "|"},
    {SVD::KEYSVD01, "+Convirtiendo servidores", true, kServidoresAmounts,
     [](const uint8_t* r) { return Text(r, SVD::NOMBRE); },
     "**** Ha ocurrido un error en servidores: ",
     [](const uint8_t* r) { return Clipped(r, SVD::NOMBRE); }, "|"},
};

}  // namespace

// The span views a static array, so it and any row reference stay valid for the whole run.
std::span<const ConvertedTable> ConvertedTables() { return kTables; }

std::string TableDescription(const ConvertedTable& t) {
  constexpr std::string_view kVerb = "+Convirtiendo ";
  const std::string_view header = t.header;
  // "+Convirtiendo detalle documentos" gives "detalle documentos"; the prefix match is
  // case-sensitive, and a header without the prefix is returned whole.
  return std::string(header.starts_with(kVerb) ? header.substr(kVerb.size()) : header);
}

}  // namespace app
