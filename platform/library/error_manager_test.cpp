/*
 * Tests ErrorManager through a display that records each message. One test checks that message ids
 * fill in the current field and a file name, that each id returns its level, and that every shown
 * message lands in History. Another checks that a value that itself looks like a placeholder is
 * inserted once and not filled again. A third checks that procedure names are pushed and popped
 * per thread.
 */
#include "platform/library/error_manager.h"

#include <gtest/gtest.h>

#include <thread>

namespace library {
namespace {

// Keeps every call to Show in call order, so a test can read titles and texts after the errors
// have been thrown.
struct RecordingDisplay : MessageDisplay {
  struct Shown {
    int level;
    std::string title, text;
  };
  std::vector<Shown> shown;
  void Show(int level, std::string_view title, std::string_view text) override {
    shown.push_back({level, std::string(title), std::string(text)});
  }
};

// The two field messages take the name given to SetField. ThrowFile's second argument fills the
// file name and its third the error detail. Only the create failure returns the fatal level; the
// other three return notify.
TEST(ErrorManager, FillsPlaceholdersAndReturnsTheMessageLevel) {
  ErrorManager errors;
  RecordingDisplay display;
  errors.SetDisplay(&display);
  errors.SetField("Zoom por defecto en los reportes");
  EXPECT_EQ(errors.ThrowMessage(kMsgOutOfRange, "1 .. 400"), kLevelNotify);
  errors.SetField("Precio Menor");
  EXPECT_EQ(errors.ThrowMessage(kMsgNotInList, "'1','2','3'"), kLevelNotify);
  EXPECT_EQ(errors.ThrowFile(kMsgDeleteRestricted, "SaldoBancos", ""), kLevelNotify);
  EXPECT_EQ(errors.ThrowFile(kMsgCreateFailed, "C:\\datos\\BANCOS.VQF", "Access Denied"),
            kLevelFatal);

  ASSERT_EQ(display.shown.size(), 4u);
  EXPECT_EQ(display.shown[0].title, "Error de rango");
  EXPECT_EQ(display.shown[0].text,
            "El valor del campo: Zoom por defecto en los reportes debe estar entre 1 .. 400.");
  EXPECT_EQ(display.shown[1].title, "Error en Valor");
  EXPECT_EQ(display.shown[1].text,
            "El valor del campo Precio Menor debe estar en la lista: '1','2','3'.");
  EXPECT_EQ(display.shown[2].title, "Error de eliminación: registros dependientes");
  EXPECT_EQ(display.shown[2].text,
            "Este registro es referenciado por SaldoBancos. Este registro no puede ser "
            "eliminado mientras exista la referencia.");
  EXPECT_EQ(display.shown[3].text,
            "No se pudo crear el archivo C:\\datos\\BANCOS.VQF. Error: Access Denied.");
  EXPECT_EQ(errors.History().size(), 4u);
}

// "%Message" is given as the field name. The expected text keeps it as it stands, so a value
// inserted into a message is not scanned again for placeholders.
TEST(ErrorManager, AValueHoldingAPlaceholderIsNotFilledAgain) {
  ErrorManager errors;
  errors.SetField("%Message");
  errors.ThrowMessage(kMsgNotInFile, "Clases");
  EXPECT_EQ(errors.History().back().text,
            "El valor del campo %Message debe hallarse en el archivo Clases.");
}

// The pushes made by the other thread do not reach the main thread's stack. A pop, given as an
// empty name with true, brings back the name underneath. When the stack is already empty, a pop
// leaves the name empty.
TEST(ErrorManager, ProcedureNamesStackPerThread) {
  ErrorManager errors;
  errors.SetProcedureName("Main", false);
  errors.SetProcedureName("EjecutaProceso", false);
  std::thread other([&] {
    errors.SetProcedureName("Otro", false);
    errors.ThrowMessage(kMsgNotInList, "x");
  });
  other.join();
  errors.ThrowMessage(kMsgNotInList, "x");
  errors.SetProcedureName("", true);
  errors.ThrowMessage(kMsgNotInList, "x");
  errors.SetProcedureName("", true);
  errors.SetProcedureName("", true);  // one more pop than pushes is harmless
  errors.ThrowMessage(kMsgNotInList, "x");
  // The other thread's message comes first because that thread is joined before the main thread
  // throws anything.
  std::vector<ShownMessage> history = errors.History();
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[0].procedure, "Otro");
  EXPECT_EQ(history[1].procedure, "EjecutaProceso");
  EXPECT_EQ(history[2].procedure, "Main");
  EXPECT_EQ(history[3].procedure, "");
}

}  // namespace
}  // namespace library
