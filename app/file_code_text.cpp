/*
 * Turns a file driver code into Spanish words for the application's messages. A code it does not
 * list comes back as its number, so 42 gives "código 42".
 */
#include "app/file_code_text.h"

#include "platform/files/errors.h"

namespace app {

std::string FileCodeText(int code) {
  switch (code) {
    case files::kFileNotFound: return "no se encuentra el archivo";
    case files::kPathNotFound: return "no existe la carpeta";
    case files::kAccessDenied: return "acceso denegado";
    case files::kFileLocked: return "otra estación lo tiene bloqueado";
    case files::kFileSystemError: return "error del sistema de archivos";
    default: return "código " + std::to_string(code);
  }
}

}  // namespace app
