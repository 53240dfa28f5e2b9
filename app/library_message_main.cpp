// The program as the screen tests run it to see a message of the class library on the
// screen: the whole start-up and shutdown with real windows, around a main window that
// reads the parameters record through the table's file manager without opening it first.
// The class library reports that through the program's error manager, and start-up has
// given the manager the window layer's boxes; the program ends once the box is answered.
#include "app/program_run.h"
#include "catalogue/catalogue.h"
#include "catalogue/generated/fields.h"
#include "catalogue/table_managers.h"
#include "platform/ui/fltk/fltk_backend.h"

namespace {

void ReadsBeforeOpening() {
  catalogue::FileManagerOf(catalogue::Table::ParameML)->TryFetch(catalogue::PAR::KEYPAR01.index);
}

}  // namespace

int main() {
  ui::FltkBackend screen;
  return app::RunProgram(&ReadsBeforeOpening);
}
