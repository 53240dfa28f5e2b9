/*
 * Tests ReadSuiteSettings, which reads the [Sistemas] section of a Sorvane.ini, stores each key
 * into its GLO global and returns an empty string on success or a refusal text that names the
 * fault. Each test writes the file's bytes with Write, reads that path and checks the globals or
 * the refusal. InitGlobals resets the globals in SetUp, and again inside the loops whose cases
 * must not see an earlier case's values. The cases cover values as written, a missing file or
 * missing keys, the Copias range, the Estacion length, and data paths that do not fit, carry an
 * unreadable byte or are written twice with different values.
 */
#include "app/suite_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/data_paths.h"
#include "app/globals.h"
#include "platform/runtime/cp1252.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/test_support.h"

namespace app {
namespace {

using runtime::test::TestFolder;

namespace fs = std::filesystem;

class SuiteSettingsTest : public testing::Test {
 protected:
  // The working directory is saved here and restored in TearDown, so a test that changes it does
  // not carry that change into the next test.
  void SetUp() override {
    InitGlobals();
    home_ = fs::current_path();
  }
  void TearDown() override { fs::current_path(home_); }

  // The bytes are written in binary mode so the \r\n line ends reach the reader unchanged. The
  // temporary stream is closed at the end of the statement, so the file is complete before the
  // path is returned. Every call overwrites the same Sorvane.ini.
  std::string Write(const std::string& bytes) {
    const std::string path = folder_ + "/Sorvane.ini";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path home_;
  TestFolder test_folder_;
  // This member must stay declared after test_folder_, because it is initialised from
  // test_folder_'s path and members are constructed in declaration order.
  const std::string folder_ = test_folder_.path().string();
};

// The RutaDatos=NO in [Otra] must not reach the global, so only [Sistemas] is read. Lower-case key
// names such as tipofactura are still found.
TEST_F(SuiteSettingsTest, EveryKeyGoesToItsGlobalAsWritten) {
  ASSERT_EQ(ReadSuiteSettings(Write("[Otra]\r\nRutaDatos=NO\r\n"
                                    "[Sistemas]\r\n"
                                    "RutaDatos=/SUITE/DADM   \r\n"
                                    "Copias=2\r\n"
                                    "tipofactura=Forma libre\r\n"
                                    "Reportes=D:\\SUITE\\REP\r\n"
                                    "Fotos=D:\\SUITE\\FOTOS\r\n"
                                    "chequefactura=1\r\n"
                                    "RutaTransfer=\\\\servidor\\transfer\r\n"
                                    "RutaDatosNomina=/SUITE/DNOM\r\n"
                                    "RutaDatosContabilidad=/SUITE/DCON01\r\n"
                                    "Estacion=CAJA01\r\n"
                                    "usacaja=1\r\n")),
            "");
  EXPECT_EQ(GLO::RUTADATOS.value(), "/SUITE/DADM");  // GETINI drops the blanks around a value
  EXPECT_EQ(GLO::COPIAS, 2);
  // TIPOFACTURA comes back padded with blanks to 20 characters: "Forma libre" is 11 characters,
  // followed by 9 blanks.
  EXPECT_EQ(GLO::TIPOFACTURA.value(), "Forma libre         ");
  EXPECT_EQ(GLO::REPORTES.value(), "D:\\SUITE\\REP");
  EXPECT_EQ(GLO::FOTOS.value(), "D:\\SUITE\\FOTOS");
  EXPECT_EQ(GLO::CHEQUEFACTURA, 1);
  // The backslashes of a network path come back exactly as written.
  EXPECT_EQ(GLO::RUTATRANSFER.value(), "\\\\servidor\\transfer");
  EXPECT_EQ(GLO::RUTADATOSNOMINA.value(), "/SUITE/DNOM");
  EXPECT_EQ(GLO::RUTADATOSCONTABILIDAD.value(), "/SUITE/DCON01");
  EXPECT_EQ(GLO::ESTACION.value(), "CAJA01");
  EXPECT_EQ(GLO::USACAJA, 1);
}

// A missing file is not a refusal, and it reads the same as a file without the keys. A string key
// then holds one blank, TIPOFACTURA holds 20 blanks, and the number keys hold 0.
TEST_F(SuiteSettingsTest, MissingFileOrKeysReadAsOneBlank) {
  for (const bool file_exists : {false, true}) {
    SCOPED_TRACE(file_exists ? "keys missing" : "file missing");
    // Without this reset, the second pass would find the first pass's values already in place.
    InitGlobals();
    ASSERT_EQ(ReadSuiteSettings(file_exists ? Write("[Sistemas]\r\nEstacion=C1\r\n")
                                            : folder_ + "/none.ini"),
              "");
    EXPECT_EQ(GLO::RUTADATOS.value(), " ");
    EXPECT_EQ(GLO::RUTADATOSNOMINA.value(), " ");
    EXPECT_EQ(GLO::RUTADATOSCONTABILIDAD.value(), " ");
    EXPECT_EQ(GLO::TIPOFACTURA.value(), std::string(20, ' '));
    EXPECT_EQ(GLO::COPIAS, 0);
    EXPECT_EQ(GLO::USACAJA, 0);
    EXPECT_EQ(GLO::ESTACION.value(), file_exists ? "C1" : " ");
  }
}

// COPIAS is a uint8_t. Blanks around the number are dropped (" 7 " gives 7) and so is the fraction
// ("2.9" gives 2). Values outside 0–255, text and an empty value give 0. The globals are not reset
// between cases, so "256" reading 0 right after "2.9" stored 2 shows that the reading itself
// writes the 0.
TEST_F(SuiteSettingsTest, CopiesOutOfRangeReadAsZeroAndALongStationIsCut) {
  struct Case {
    const char* copias;
    uint8_t expected;
  } cases[] = {{"3", 3},   {" 7 ", 7}, {"255", 255}, {"2.9", 2},
               {"256", 0}, {"-1", 0},  {"dos", 0},   {"", 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(ReadSuiteSettings(Write(std::string("[Sistemas]\r\nCopias=") + c.copias + "\r\n")),
              "");
    EXPECT_EQ(GLO::COPIAS, c.expected) << c.copias;
  }

  // Estacion keeps only its first six characters: "CAJA-0001" becomes "CAJA-0".
  ASSERT_EQ(ReadSuiteSettings(Write("[Sistemas]\r\nEstacion=CAJA-0001\r\n")), "");
  EXPECT_EQ(GLO::ESTACION.value(), "CAJA-0");
}

// A data path that does not fit its global is refused by name, never cut into another
// folder's name; so is one with a byte that names no character or a NUL.
TEST_F(SuiteSettingsTest, DataPathThatDoesNotFitIsRefused) {
  // RutaDatos fits at most 124 characters: "/" plus 123 x's is read, and one more x is refused.
  // The relative payroll path is measured with RUTAPROG and a separator in front of it: 18 + 1 +
  // 106 = 125, which is refused. A very long path is shown cut to its first 200 characters
  // followed by an ellipsis.
  struct Case {
    std::string line;
    std::string refusal;  // empty when read
  } cases[] = {
      {"RutaDatos=/" + std::string(123, 'x'), ""},
      {"RutaDatos=/" + std::string(124, 'x'),
       "La ruta RutaDatos de Sorvane.ini es demasiado larga: /" + std::string(124, 'x') +
           " (125 caracteres; caben 124)."},
      // A relative path is counted with the data root in front of it.
      {"RutaDatosNomina=" + std::string(106, 'n'),
       "La ruta RutaDatosNomina de Sorvane.ini es demasiado larga: /suite/programa/.." +
           std::string(1, runtime::kPathSeparator) + std::string(106, 'n') +
           " (125 caracteres; caben 124)."},
      {"RutaDatosContabilidad=/" + std::string(124, 'c'), ""},  // a CSTRING(126)
      // A very long one is shown cut, so that the box stays on the screen.
      {"RutaDatos=/" + std::string(300000, 'x'),
       "La ruta RutaDatos de Sorvane.ini es demasiado larga: /" + std::string(199, 'x') +
           "… (300001 caracteres; caben 124)."},
      {std::string("RutaDatos=/datos/a\0b", 20),
       "La ruta RutaDatos de Sorvane.ini tiene un carácter nulo, que ningún nombre de carpeta lleva, "
       "después de: /datos/a"},
      {"RutaDatos=/datos/a\x81",
       "La ruta RutaDatos de Sorvane.ini tiene un carácter que la página de códigos 1252 no define: /datos/a\u0081"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    InitGlobals();
    // RUTAPROG is set after the reset, because it is the prefix of a relative path and its fixed
    // length is what makes the expected count of 125.
    GLO::RUTAPROG = "/suite/programa/..";
    EXPECT_EQ(ReadSuiteSettings(Write("[Sistemas]\r\n" + c.line + "\r\n")), c.refusal);
    if (!c.refusal.empty()) {  // nothing stored, cut or not: empty, or the blank of a missing key
      EXPECT_LE(GLO::RUTADATOS.value().size(), 1u);
      EXPECT_LE(GLO::RUTADATOSNOMINA.value().size(), 1u);
    }
  }
}

// A data path written on more than one line with different values is refused by name:
// the program would read its first line and the copy scripts their last. The same value
// written again, or another key written twice, is read as before, from the first line.
TEST_F(SuiteSettingsTest, DataPathWrittenTwiceWithDifferentValuesIsRefused) {
  // The refusal names the file by its LongPath form, so the expected text is built with the same
  // call.
  const std::string file = runtime::LongPath(folder_ + "/Sorvane.ini");
  const auto refusal = [&](const char* key, const std::string& lines) {
    return std::string("La clave ") + key +
           " está escrita más de una vez, con valores distintos, en la sección [Sistemas] del archivo "
           "de configuración " +
           file + ":\n" + lines +
           "\nEl programa tomaría la primera línea y los scripts de copia de respaldo la última. Deje "
           "una sola línea " +
           key + " y vuelva a iniciar el programa.";
  };
  // Key names match whatever their case, and values are compared with the blanks and tabs around
  // them dropped. Only the data-path keys are checked this way, so Fotos written twice is read as
  // usual. A repeated [Sistemas] counts as the same section. Line numbers start at 1 on the first
  // line of the file. The message names the first line and the first later line with a different
  // value, so /c is never named. An empty value is shown as "sin valor".
  struct Case {
    const char* name;
    std::string settings;
    std::string refusal;  // empty when read, RutaDatos then /a
  } cases[] = {
      {"the same value", "[Sistemas]\r\nRutaDatos=/a\r\nRUTADATOS= /a \t\r\n", ""},
      {"another key", "[Sistemas]\r\nRutaDatos=/a\r\nFotos=/f\r\nFotos=/g\r\n", ""},
      {"another section", "[Sistemas]\r\nRutaDatos=/a\r\n[Otra]\r\nRutaDatos=/b\r\n", ""},
      {"two folders", "[Sistemas]\r\nRutaDatos=/a\r\nRUTADATOS=/vacia\r\n",
       refusal("RutaDatos", "línea 2: /a\nlínea 3: /vacia")},
      {"the first line that differs",
       "[Sistemas]\r\nRutadatos=/a\r\nRutaDatos=/a\r\nRutaDatos=/b\r\nRutaDatos=/c\r\n",
       refusal("RutaDatos", "línea 2: /a\nlínea 4: /b")},
      {"an empty line of the key", "[Sistemas]\r\nRutaDatos=\r\nRutaDatos=/a\r\n",
       refusal("RutaDatos", "línea 2, sin valor\nlínea 3: /a")},
      {"the section written twice",
       "[Sistemas]\r\nRutaDatos=/a\r\n[Otra]\r\nx=1\r\n[Sistemas]\r\nRutaDatos=/b\r\n",
       refusal("RutaDatos", "línea 2: /a\nlínea 6: /b")},
      {"the payroll path",
       "[Sistemas]\r\nRutaDatos=/a\r\nRutaDatosNomina=/n\r\nRutaDatosNomina=/m\r\n",
       refusal("RutaDatosNomina", "línea 3: /n\nlínea 4: /m")},
      {"a long path", "[Sistemas]\r\nRutaDatos=/a\r\nRutaDatos=/" + std::string(300, 'x') + "\r\n",
       refusal("RutaDatos", "línea 2: /a\nlínea 3: /" + std::string(199, 'x') + "…")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitGlobals();
    EXPECT_EQ(ReadSuiteSettings(Write(c.settings)), c.refusal);
    if (c.refusal.empty()) {
      // In every accepted case the value comes from the first RutaDatos line of [Sistemas].
      EXPECT_EQ(GLO::RUTADATOS.value(), "/a");
    }
  }
}

}  // namespace
}  // namespace app
