// The driver's file codes in the user's words, for the application's own messages (the
// driver's English texts are the record files' own, for the class library's messages).
#pragma once

#include <string>

namespace app {

// "acceso denegado" for 5, and so on; the number itself for a code it does not know.
std::string FileCodeText(int code);

}  // namespace app
