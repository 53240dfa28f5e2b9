// The main window in a suite of its own, run through the whole program with a person's
// actions played by the headless screen.
#include "app/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "app/program_run.h"
#include "catalogue/modules.h"
#include "platform/files/keyed_file.h"
#include "platform/runtime/paths.h"
#include "platform/runtime/test_support.h"
#include "platform/ui/headless/headless_backend.h"
#include "platform/ui/window.h"
#include "tools/demo_suite.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The name under which the headless screen records the main window; Shown and History look the
// window up by it.
constexpr const char* kModule = "Dinarvex$Dinvx001";
// The status text once a login succeeds.
constexpr const char* kLoggedIn = "Opcione una operación debajo";

// A test queues a person's actions on screen_ first, then calls Run, which writes the suite and
// runs the program while the screen plays them; assertions read what the screen recorded.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    suite_ = tools::StandardDemo(folder_.path().string());
    // Added to the demo users: a ten-letter code for the cut-to-ten case and a user stored in
    // capitals for the case-insensitive case.
    suite_.users.push_back({"ABCDEFGHIJ", "LARGA", "Código de diez letras", true});
    suite_.users.push_back({"MAYUS", "SECRETO", "Clave en mayúsculas", true});
    fs::create_directories(fs::path(suite_.folder) / "run");
    // Points the program's runtime files, such as its single-instance lock, into this test's own
    // folder.
    runtime::test::SetEnvironment("XDG_RUNTIME_DIR", (fs::path(suite_.folder) / "run").string());
    // Run changes the working folder, so the earlier one is kept for TearDown to restore.
    previous_folder_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(previous_folder_);
    runtime::test::UnsetEnvironment("XDG_RUNTIME_DIR");
  }

  // Writes the suite, then runs the program from its folder with the script played.
  void Run(const std::function<void()>& while_running = {}) {
    // An empty string means the suite was written; otherwise ASSERT returns from Run before the
    // program starts.
    ASSERT_EQ(tools::WriteDemoSuite(suite_), "");
    fs::current_path(fs::path(suite_.folder) / "Dinarvex");
    // Runs after the suite is on disk and before the program starts, so a test can hold files the
    // program will open.
    if (while_running) while_running();
    EXPECT_EQ(RunProgram(&Main), 0);
  }

  // Leaves each field with Tab, since the window checks a field as it is left.
  void Login(const std::string& user, const std::string& password) {
    screen_.Type("?GLO:CODUSER", user)
        .Tab()
        .Type("?LOC:CLAVE", password)
        .Tab()
        .Click("?BTN_INICIAR");
  }

  // Dereferences without a check, so it is called only after Run has shown the main window.
  const ui::ShownWindow& shown() const { return *screen_.Shown(kModule); }
  std::string Status() const { return shown().Control("?LOC:MENSAJE").text; }
  // Every text the status line took during the run, not only the last.
  std::vector<std::string> StatusHistory() const {
    return screen_.History(kModule, "?LOC:MENSAJE");
  }

  const runtime::test::TestFolder folder_;
  tools::DemoSuite suite_;
  fs::path previous_folder_;
  ui::HeadlessBackend screen_;
};

TEST_F(MainWindowTest, WindowShowsVersionFactorCompanyAndSuiteFolder) {
  Run();
  const ui::ShownWindow& w = shown();
  EXPECT_EQ(w.Control("?DCT:VERSION").text, "9.0.3");
  EXPECT_EQ(w.Control("?GLO:FACTORC").text, "         100,000.00");
  EXPECT_EQ(w.Control("?LOC:EMPRESA").text, "Comercial Ejemplo, C.A.");
  // Compared with the canonical path, since the window shows the resolved suite folder.
  EXPECT_EQ(w.Control("?GLO:RUTAPROGLONG").text, fs::canonical(suite_.folder).string());
  EXPECT_FALSE(w.Control("?BTN_INICIAR").enabled);
  EXPECT_FALSE(w.Control("?INFOSTRING").visible);
  EXPECT_FALSE(w.Control("?BTN_BACKUP").visible);
  EXPECT_FALSE(w.Control("?BTN_PROCESO").visible);
}

struct LoginCase {
  const char* what;
  const char* user;
  const char* password;
};

class LoginFormsTest : public MainWindowTest, public testing::WithParamInterface<LoginCase> {};

// Passwords compare without regard to case or trailing blanks; user codes without regard
// to case, cut to ten characters.
TEST_P(LoginFormsTest, UserLogsInAndLoginIsGoneForGood) {
  // The later click on the user code is queued too; that control is hidden by then, so the screen
  // records an error, checked below.
  Login(GetParam().user, GetParam().password);
  screen_.Click("?GLO:CODUSER");  // no longer reachable once logged in
  Run();
  EXPECT_EQ(Status(), kLoggedIn);
  EXPECT_FALSE(shown().Control("?GLO:CODUSER").visible);
  EXPECT_FALSE(shown().Control("?LOC:CLAVE").visible);
  EXPECT_TRUE(shown().Control("?BTN_BACKUP").enabled);
  EXPECT_TRUE(shown().Control("?BTN_PROCESO").enabled);
  EXPECT_TRUE(shown().Control("?INFOSTRING").visible);
  // Control 20 is the backup button.
  EXPECT_EQ(shown().focus, 20);
  // The only error is that late click on the hidden user code.
  EXPECT_THAT(screen_.errors(), ElementsAre(HasSubstr("?GLO:CODUSER")));
  // IsSupersetOf, as the status line may take other texts between these steps.
  EXPECT_THAT(StatusHistory(), testing::IsSupersetOf({"Usuario registrado exitosamente",
                                                      "Pulse \"Iniciar sesión\" para validar",
                                                      "Inicio de sesión activado", kLoggedIn}));
  // A single wait-then-normal cursor pair for the whole run.
  EXPECT_THAT(screen_.cursors(), ElementsAre(ui::Cursor::Wait, ui::Cursor::Normal));
}

// Each case is named by its what field; the four cases cover the rules stated above the test.
INSTANTIATE_TEST_SUITE_P(
    Forms, LoginFormsTest,
    testing::Values(LoginCase{"UpperAgainstLower", "DEMO", "DEMO123"},
                    LoginCase{"LowerAgainstUpperUserInOtherCase", "mayus", "secreto"},
                    LoginCase{"TrailingBlanks", "demo", "demo123   "},
                    LoginCase{"UserCodeCutToTen", "abcdefghijKLMN", "larga"}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.what); });

TEST_F(MainWindowTest, UnknownUserNeverLogsInEvenAfterAKnownOne) {
  // DEMO is found first; then an unknown code is typed, and DEMO's password must not pass.
  screen_.Type("?GLO:CODUSER", "DEMO")
      .Tab()
      .Click("?GLO:CODUSER")
      .Type("?GLO:CODUSER", "NADIE")
      .Tab();
  // DEMO's password, typed after NADIE was rejected, must be judged against no user at all.
  screen_.Type("?LOC:CLAVE", "demo123").Tab().Click("?BTN_INICIAR");
  Run();
  // Every beep is the exclamation sound, however many there were.
  EXPECT_THAT(screen_.beeps(), testing::Each(ui::Sound::Exclamation));
  EXPECT_THAT(StatusHistory(), testing::Not(testing::Contains("Inicio de sesión activado")));
  EXPECT_THAT(StatusHistory(), testing::Contains("Ud. no está registrado como usuario"));
  // The last status says the password was checked and refused, not skipped.
  EXPECT_EQ(Status(), "La clave es incorrecta. Inténtelo de nuevo");
  EXPECT_FALSE(shown().Control("?BTN_BACKUP").visible);
}

// Leaving an unknown user code is enough: no password and no click are queued.
TEST_F(MainWindowTest, UnknownUserClearsBothFieldsAndReturnsToTheUserCode) {
  screen_.Type("?GLO:CODUSER", "NADIE").Tab();
  Run();
  EXPECT_EQ(Status(), "Ud. no está registrado como usuario");
  // Control 12 is the user code field.
  EXPECT_EQ(shown().focus, 12);
  EXPECT_EQ(shown().Control("?GLO:CODUSER").text, "");
  EXPECT_FALSE(shown().Control("?BTN_INICIAR").enabled);
}

// CONSULTA has a valid password but lacks one of the rights, so login is refused after the
// password check.
TEST_F(MainWindowTest, UserWithoutOneRightIsNotAuthorised) {
  Login("CONSULTA", "consulta");
  Run();
  EXPECT_EQ(Status(), "Inicio de sesión no autorizado");
  EXPECT_EQ(shown().focus, 12);
  EXPECT_EQ(shown().Control("?GLO:CODUSER").text, "");
  EXPECT_EQ(shown().Control("?LOC:CLAVE").text, "");
  EXPECT_FALSE(shown().Control("?BTN_INICIAR").enabled);
  EXPECT_FALSE(shown().Control("?BTN_BACKUP").visible);
}

// Two attempts in one run; the user found before the first still stands for the second.
TEST_F(MainWindowTest, AWrongPasswordIsSaidSoAndTheRightOneThenLogsIn) {
  screen_.Type("?GLO:CODUSER", "DEMO").Tab().Type("?LOC:CLAVE", "otra").Tab().Click("?BTN_INICIAR");
  screen_.Type("?LOC:CLAVE", "demo123").Tab().Click("?BTN_INICIAR");
  Run();
  EXPECT_THAT(StatusHistory(), testing::Contains("La clave es incorrecta. Inténtelo de nuevo"));
  EXPECT_EQ(Status(), kLoggedIn);
}

// One way back to the user code: the queued script and the status text expected after it.
struct GoingBackCase {
  const char* what;
  // A plain function pointer, so each case's script is a captureless lambda.
  void (*script)(ui::HeadlessBackend&);
  const char* status;
};

class GoingBackTest : public MainWindowTest, public testing::WithParamInterface<GoingBackCase> {};

// Back in the user code, by a click or by Shift+Tab, the window waits for the user code:
// the focus stays where the person put it, both fields are empty and "Iniciar sesión" is
// off. The status line keeps what the last step said: a password typed and left by a click
// was taken first, and asked for the button.
TEST_P(GoingBackTest, FocusStaysInTheUserCodeAndTheWindowWaitsForIt) {
  GetParam().script(screen_);
  Run();
  EXPECT_EQ(shown().focus, 12);
  EXPECT_EQ(shown().Control("?GLO:CODUSER").text, "");
  EXPECT_EQ(shown().Control("?LOC:CLAVE").text, "");
  EXPECT_FALSE(shown().Control("?BTN_INICIAR").enabled);
  EXPECT_EQ(Status(), GetParam().status);
  // Unlike the login cases, no queued action reaches a hidden control here.
  EXPECT_TRUE(screen_.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GoingBackTest,
    testing::Values(
        GoingBackCase{"ClickAfterAWrongPassword",
                      [](ui::HeadlessBackend& s) {
                        s.Type("?GLO:CODUSER", "DEMO").Tab().Type("?LOC:CLAVE", "otra").Tab();
                        // The click comes after the refused login, with the wrong password still
                        // typed.
                        s.Click("?BTN_INICIAR").Click("?GLO:CODUSER");
                      },
                      "La clave es incorrecta. Inténtelo de nuevo"},
        GoingBackCase{"ShiftTabFromThePasswordAfterAFoundUser",
                      [](ui::HeadlessBackend& s) {
                        // Shift+Tab leaves the password field backwards, right after the user was
                        // found.
                        s.Type("?GLO:CODUSER", "DEMO").Tab().Keys({ui::key::ShiftTab});
                      },
                      "Usuario registrado exitosamente"},
        GoingBackCase{"ClickRightAfterTypingAPassword",
                      [](ui::HeadlessBackend& s) {
                        s.Type("?GLO:CODUSER", "DEMO").Tab().Type("?LOC:CLAVE", "demo123");
                        // No Tab after the password: the click alone leaves the field.
                        s.Click("?GLO:CODUSER");
                      },
                      "Pulse \"Iniciar sesión\" para validar"}),
    [](const testing::TestParamInfo<GoingBackCase>& info) { return std::string(info.param.what); });

TEST_F(MainWindowTest, EnterMovesOnInTheFieldsAndPressesTheButton) {
  // The third Return logs in because leaving the password moved the focus to the login button.
  screen_.Type("?GLO:CODUSER", "DEMO").Enter().Type("?LOC:CLAVE", "demo123").Enter().Enter();
  Run();
  EXPECT_EQ(Status(), kLoggedIn);
}

// A second Return typed at the backup button before the first opened the backup window is
// not kept for the main window: once the backup window closes, the main window takes the
// next action (the exit), and the backup window does not open again.
TEST_F(MainWindowTest, AReturnTypedAheadDoesNotOpenTheBackupWindowAgain) {
  // After login the focus is on the backup button, so both queued Returns aim at it.
  Login("DEMO", "demo123");
  // CloseBox closes the backup window the first Return opened; the click and "Si" then go to the
  // main window's exit question.
  screen_.Keys({ui::key::Enter, ui::key::Enter}).CloseBox().Click("?SALIR").Answer("Si");
  Run();
  EXPECT_THAT(screen_.errors(), testing::IsEmpty());
  ASSERT_NE(screen_.Shown("Dinarvex$Dinvx003"), nullptr);
  // One message box: the exit question was asked once and nothing else appeared.
  ASSERT_EQ(screen_.messages().size(), 1u);
  EXPECT_EQ(screen_.messages()[0].box.text, "¿Seguro desea salir de la aplicación?");
  // Every queued action was consumed, so none was left waiting for a second backup window.
  EXPECT_TRUE(screen_.ScriptDone());
}

TEST_F(MainWindowTest, NoToTheExitQuestionKeepsTheWindowAsItWas) {
  // The user is found, then the exit refused; the password typed afterwards finishes the same
  // login.
  screen_.Type("?GLO:CODUSER", "DEMO").Tab().Click("?SALIR").Answer("No");
  screen_.Type("?LOC:CLAVE", "demo123").Tab().Click("?BTN_INICIAR").Click("?SALIR").Answer("Si");
  Run();
  ASSERT_EQ(screen_.messages().size(), 2u);
  const ui::MessageBox& box = screen_.messages()[0].box;
  EXPECT_EQ(box.text, "¿Seguro desea salir de la aplicación?");
  EXPECT_EQ(box.caption, "Confirmar, por favor...");
  EXPECT_EQ(box.icon, ui::Icon::Question);
  EXPECT_THAT(box.buttons, ElementsAre("&Si", "&No"));
  // Button 2, "No", is the default, so a plain Return answers No.
  EXPECT_EQ(box.default_button, 2);
  EXPECT_EQ(Status(), kLoggedIn);  // the user found before "No" still logs in
  // After "Si" the window is closed, yet the screen's record of it stays readable.
  EXPECT_FALSE(shown().open);
  EXPECT_TRUE(screen_.ScriptDone());
}

TEST_F(MainWindowTest, MissingParametersRecordIsReportedAndTheWindowOpens) {
  suite_.parameters_record = false;
  Run();
  ASSERT_EQ(screen_.messages().size(), 1u);
  EXPECT_EQ(screen_.messages()[0].box.caption, "Problema...");
  // The path is built from the suite folder as given, not canonicalised as in the first test.
  EXPECT_EQ(
      screen_.messages()[0].box.text,
      "Ha ocurrido el error 35\nRecord Not Found: el archivo " +
          (fs::path(suite_.folder) / "Dadm" / "CFPARAME.VQF").string() +
          " no tiene el registro que se busca.\nRestaure el archivo desde una copia de respaldo.");
  EXPECT_EQ(shown().Control("?LOC:EMPRESA").text, "");
}

TEST_F(MainWindowTest, LockedParametersTableIsReportedAndTheWindowOpens) {
  // Another station holds the lock: a file of its own on the same disk file.
  const files::RecordLayout& layout = catalogue::Def(catalogue::Table::ParameML).layout;
  // A zeroed buffer of the table's record length, used as the other station's record area.
  std::vector<uint8_t> record(layout.length);
  files::KeyedFile other_station(layout, record.data());
  // The lock is taken after the suite is written and before the program starts, so the program
  // meets it on its first read.
  Run([&] {
    ASSERT_EQ(other_station.Open((fs::path(suite_.folder) / "Dadm" / "CFPARAME.VQF").string()), 0);
    // ASSERT inside the lambda only leaves the lambda, so Run still starts the program.
    ASSERT_EQ(other_station.Lock(1), 0);
  });
  ASSERT_EQ(screen_.messages().size(), 1u);
  // A lock gives its own message, with no icon and a plain beep, not the error-number text of the
  // missing record.
  EXPECT_EQ(screen_.messages()[0].box.text, "Archivo ParameML ha sido bloqueado por otra estación");
  EXPECT_EQ(screen_.messages()[0].box.caption, "Problema...");
  EXPECT_EQ(screen_.messages()[0].box.icon, ui::Icon::None);
  EXPECT_THAT(screen_.beeps(), ElementsAre(ui::Sound::Beep));
  // The company name stays empty because the record could not be read.
  EXPECT_EQ(shown().Control("?LOC:EMPRESA").text, "");
}

}  // namespace
}  // namespace app
