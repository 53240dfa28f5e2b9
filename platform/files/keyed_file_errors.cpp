/*
 * Turns failures of a keyed file instance into a driver code and a Spanish sentence that names the
 * failing file and its cause. The free functions sort SQLite result codes by what Primary returns.
 * Every reporting method of ErrorReport builds its sentence from path_ and its arguments, then
 * ends in Done, which stores the code and detail the instance reports until its next call. FailSql
 * and FailErrno can both pass through to FailCode. path_ is a reference read at each failure, so
 * each sentence names whatever file the instance holds at that moment.
 */
#include "platform/files/keyed_file_errors.h"

#include <sqlite3.h>

#include "platform/files/errors.h"
#include "platform/files/file_header.h"
#include "platform/files/keyed_file_types.h"
#include "platform/files/lock_file.h"
#include "platform/runtime/paths.h"

namespace files {

// Both tests compare Primary(rc), not rc itself, so any rc whose Primary is kCorrupt or kNotADb
// counts as damage.
bool MeansDamage(SqliteCode rc) {
  return Primary(rc) == SqliteCode::kCorrupt || Primary(rc) == SqliteCode::kNotADb;
}

bool MeansRefusal(SqliteCode rc) {
  switch (Primary(rc)) {
    case SqliteCode::kBusy:
    case SqliteCode::kLocked:
    case SqliteCode::kCantOpen:
    case SqliteCode::kPerm:
    case SqliteCode::kReadOnly: return true;
    default: return false;
  }
}

std::string SqlMessage(sqlite3* db, SqliteCode rc) {
  // FailSql passes a null db when the connection could not be made, and then there is no
  // connection to ask. In that case the text comes from the code alone through CodeText.
  return db != nullptr ? sqlite3_errmsg(db) : CodeText(rc);
}

namespace {

// The sentence of a failure on `file`, with the system's or SQLite's account of it when
// there is one.
std::string FileSystemFault(const std::string& file, const std::string& cause) {
  const std::string sentence = "Error de sistema de archivos en " + file;
  return cause.empty() ? sentence : sentence + " (" + cause + ")";
}

}  // namespace

// Done clears record_damaged_ on every call, so a flag set before it would be lost. Returning the
// code lets a caller end with `return errors->Done(...)`.
int ErrorReport::Done(int code, std::string detail) {
  code_ = code;
  detail_ = std::move(detail);
  record_damaged_ = false;
  return code;
}

int ErrorReport::FailCode(int code, const std::string& system_text) {
  switch (code) {
    case kFileNotFound: return Done(code, "No se encuentra el archivo " + path_);
    case kPathNotFound: return Done(code, "No existe la carpeta del archivo " + path_);
    case kAccessDenied: return Done(code, "Acceso denegado al archivo " + path_);
    // Any code other than the three named ones gets the generic sentence. An empty system_text,
    // the default, gives that sentence with no parenthesised cause.
    default: return Done(code, FileSystemFault(path_, system_text));
  }
}

int ErrorReport::FailErrno(int error) {
  // The system error becomes a driver code, using path_ for the mapping. Its text is kept for
  // FailCode's generic case.
  return FailCode(runtime::CodeForSystemError(error, path_), runtime::SystemErrorText(error));
}

int ErrorReport::FailBesideFile(int error, const std::string& file) {
  const std::string folder = runtime::FolderOf(path_);
  // A symbolic-link refusal is checked before the code mapping. It gets its own kAccessDenied
  // sentence, whatever CodeForSystemError would have returned.
  if (runtime::IsLinkRefusal(error)) {
    return Done(kAccessDenied,
                "El archivo de bloqueo " + file + " es un enlace simbólico y no se usa");
  }
  switch (runtime::CodeForSystemError(error, file)) {
    case kFileNotFound:
    // Beside the data file, both not-found codes mean the folder is missing. Both become
    // kPathNotFound, naming the folder rather than the file.
    case kPathNotFound: return Done(kPathNotFound, "No existe la carpeta " + folder);
    case kAccessDenied:
      // On a denial, Env is asked whether the folder itself refuses new files. If so, the folder
      // is named as the cause; otherwise only the file is named.
      if (env_->FolderRefusesNewFile(file, folder)) {
        return Done(kAccessDenied, "No se puede crear el archivo " + file + ": la carpeta " +
                                       folder + " no admite escritura");
      }
      return Done(kAccessDenied, "Acceso denegado al archivo " + file);
    default: return Done(kFileSystemError, FileSystemFault(file, runtime::SystemErrorText(error)));
  }
}

int ErrorReport::FailLockFile(const runtime::File& lock_file) {
  // The sentence names the lock file's path, derived from path_. The cause is the system error the
  // lock file recorded.
  return Done(kFileSystemError, FileSystemFault(LockFilePath(path_),
                                                runtime::SystemErrorText(lock_file.SystemError())));
}

int ErrorReport::FailSql(SqliteCode rc, int system_error, const std::string& cause) {
  switch (Primary(rc)) {
    case SqliteCode::kCorrupt:
    case SqliteCode::kNotADb: return Done(kFileSystemError, DamagedDetail(cause));
    case SqliteCode::kBusy:
    case SqliteCode::kLocked:
      return Done(kFileLocked, "El archivo " + path_ + " está siendo escrito por otra estación");
    case SqliteCode::kCantOpen:
    case SqliteCode::kPerm:
      // A known system error goes through FailErrno, which can report a missing file or folder
      // instead of a blanket access denial.
      if (system_error != 0) return FailErrno(system_error);
      return Done(kAccessDenied, "Acceso denegado al archivo " + path_);
    // The file header's write version, read through Env, picks the read-only sentence.
    case SqliteCode::kReadOnly: return FailReadOnly(WriteVersionOf(env_, path_));
    case SqliteCode::kFull:
      return Done(kFileSystemError,
                  "No queda espacio en el disco del archivo " + path_ + " (" + cause + ")");
    default: return Done(kFileSystemError, FileSystemFault(path_, cause));
  }
}

int ErrorReport::FailSql(SqliteCode rc, sqlite3* db) {
  // With a null db no system errno is read, and SqlMessage falls back to the code's text.
  return FailSql(rc, db != nullptr ? sqlite3_system_errno(db) : 0, SqlMessage(db, rc));
}

std::string ErrorReport::DamagedDetail(const std::string& cause) const {
  return "El archivo " + path_ + " está dañado o no es un archivo de datos (" + cause + ")";
}

// Delegates to the free function with path_, so an instance and a bare path give the same
// sentence.
std::string ErrorReport::IntegrityFaultDetail(const std::string& finding) const {
  return files::IntegrityFaultDetail(path_, finding);
}

std::string IntegrityFaultDetail(const std::string& path, const std::string& finding) {
  return "El archivo " + path + " está dañado: no pasó la comprobación de integridad (" + finding +
         ")";
}

int ErrorReport::FailReadOnly(int write_version) {
  // For example, a write_version of 3 gives the newer-format sentence; 2 or below blames the
  // system's permissions.
  if (write_version > 2) {
    return Done(kAccessDenied, "El archivo " + path_ +
                                   " no admite escritura: su cabecera declara una versión " +
                                   "de formato más nueva, con la que solo puede leerse");
  }
  return Done(kAccessDenied,
              "El sistema solo permite leer el archivo " + path_ + "; no puede escribirse en él");
}

int ErrorReport::Held() {
  return Done(kFileLocked, "El archivo " + path_ +
                               " está tomado por otra estación, que lo mantiene en una escritura");
}

int ErrorReport::RecordChangedSinceRead() {
  return Done(kRecordChanged,
              "El registro cambió o fue eliminado en " + path_ + " desde que se leyó");
}

int ErrorReport::FailLayout(const std::string& difference) {
  return Done(kLayoutMismatch,
              "El archivo " + path_ + " no tiene la estructura declarada (" + difference + ")");
}

int ErrorReport::FailUnorderableKey(const char* key) {
  return Done(kLayoutMismatch,
              std::string("La clave ") + key + " usa un campo que no puede ordenarse");
}

int ErrorReport::DuplicateKey(const char* key) {
  return Done(kDuplicateKey,
              std::string("Ya existe un registro con ese valor de ") + key + " en " + path_);
}

int ErrorReport::OpenSoCannotReplace(int code) {
  return Done(code, "El archivo " + path_ + " está abierto y no puede reemplazarse");
}

int ErrorReport::OpenInAnotherMode(int code) {
  return Done(code, "El archivo " + path_ + " está abierto por otro en un modo que lo impide");
}

int ErrorReport::LockedByAnotherStation(int code) {
  return Done(code, "El archivo " + path_ + " está bloqueado por otra estación");
}

int ErrorReport::BadRecord(int64_t id, size_t size, uint32_t length) {
  // Done runs first because it clears record_damaged_; the flag is set afterwards. The return is
  // code_, which Done has just set to kFileSystemError.
  Done(kFileSystemError, "El registro " + std::to_string(id) + " de " + path_ +
                             " está dañado: tiene " + std::to_string(size) +
                             " bytes y su estructura pide " + std::to_string(length));
  record_damaged_ = true;
  return code_;
}

int ErrorReport::OtherPass(const std::string& pass) {
  return Done(kFileSystemError,
              "El archivo " + path_ + " guarda el avance de otra conversión (" + pass +
                  "), que lo convirtió o lo está convirtiendo; esta no escribió en él");
}

int ErrorReport::RunTakenOver() {
  return Done(kFileLocked, "Otra ejecución de la misma conversión tomó el archivo " + path_ +
                               "; esta dejó de escribir en él");
}

int ErrorReport::TransactionLost() {
  return Done(kFileSystemError, "Se perdieron las escrituras de la transacción en " + path_);
}

std::string ErrorReport::LostWrites(int64_t writes, const std::string& cause) const {
  const std::string error = "error de sistema de archivos en " + path_ + ": " + cause;
  // With 0 writes the detail is only the generic file-system sentence. For 1 and for more than
  // one, only the grammatical number differs: 3 gives "Se perdieron 3 escrituras…". The count
  // leads so that a truncated line still shows it.
  if (writes == 0) return FileSystemFault(path_, cause);
  if (writes == 1) {
    return "Se perdió 1 escritura aún no confirmada: ese registro volvió a su valor anterior (" +
           error + ")";
  }
  return "Se perdieron " + std::to_string(writes) +
         " escrituras aún no confirmadas: esos registros volvieron a sus valores anteriores (" +
         error + ")";
}

int ErrorReport::FailLostWrites(int64_t writes, const std::string& cause) {
  return Done(kFileSystemError, LostWrites(writes, cause));
}

std::string ErrorReport::RollBackFailedDetail() const {
  return "No se pudieron deshacer las escrituras no confirmadas en " + path_ +
         "; cierre el archivo para que se restablezca";
}

}  // namespace files
