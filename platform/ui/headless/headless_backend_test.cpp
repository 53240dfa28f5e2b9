/*
 * Drives Window objects through a HeadlessBackend script and checks what the backend recorded.
 * Each test creates the backend first, queues steps, then runs windows whose loop closes on the
 * close event and calls back when control 2, the button, is accepted.
 */
#include "platform/ui/headless/headless_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/window.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Control 1 is an entry bound to text; control 2 is a button that starts disabled, so a click on
// it fails unless the test enables it.
WindowDescription OneEntry(std::string module, std::string& text) {
  return {.module = std::move(module),
          .title = "Título",
          .controls = {
              {.type = ControlType::Entry, .name = "?CAMPO", .use = UseText(text)},
              {.type = ControlType::Button, .name = "?BOTON", .text = "&Botón", .disabled = true}}};
}

// Runs a window until it closes; on each Accepted of its button it runs `inner`.
template <class Inner>
void RunUntilClosed(Window& window, Inner inner) {
  window.Open();
  while (window.NextEvent()) {
    if (window.Event() == event::CloseWindow) window.Close();
    if (window.Accepted() == 2) inner();
  }
}

TEST(HeadlessScript, RunningOutClosesTheInnerWindowThenTheOuterOne) {
  HeadlessBackend screen;
  std::string outer_text, inner_text;
  screen.Type("?CAMPO", "fuera").Tab();
  Window outer(OneEntry("Fuera", outer_text));
  outer.Enable(2);
  // These steps follow the first two, so the outer window takes "fuera", Tab and the click, the
  // inner window gets "dentro", and both close as the script runs out.
  screen.Click("?BOTON").Type("?CAMPO", "dentro");
  bool inner_closed = false;
  RunUntilClosed(outer, [&] {
    Window inner(OneEntry("Dentro", inner_text));
    RunUntilClosed(inner, [] {});
    inner_closed = true;
  });
  EXPECT_TRUE(inner_closed);
  EXPECT_TRUE(screen.ScriptDone());
  EXPECT_TRUE(screen.errors().empty());
  EXPECT_FALSE(screen.Shown("Dentro")->open);
  EXPECT_EQ(screen.Shown("Dentro")->Control("?CAMPO").text, "dentro");
  EXPECT_EQ(outer_text, "fuera");
}

TEST(HeadlessScript, AWindowThatWillNotCloseFailsInsteadOfHanging) {
  HeadlessBackend screen;
  std::string text;
  Window window(OneEntry("Terco", text));
  window.Open();
  // The loop ignores every event, so after the script is empty the close-box inputs pile up until
  // the backend throws.
  EXPECT_THROW(while (window.NextEvent()){}, std::runtime_error);
}

TEST(HeadlessScript, StepsThatAPersonCouldNotTakeAreReportedAndSkipped) {
  HeadlessBackend screen;
  std::string text;
  // The click hits a disabled button, ?NADA does not exist and the answer comes with no message
  // box, so only the last step takes effect.
  screen.Click("?BOTON").Type("?NADA", "x").Answer("Si").Type("?CAMPO", "y");
  Window window(OneEntry("Pasos", text));
  RunUntilClosed(window, [] {});
  EXPECT_THAT(screen.errors(),
              ElementsAre(HasSubstr("?BOTON"), HasSubstr("?NADA"), HasSubstr("Si")));
  EXPECT_EQ(screen.Shown("Pasos")->Control("?CAMPO").text, "y");
}

TEST(HeadlessMessages, AnswersByLabelAndRecordsEveryBox) {
  HeadlessBackend screen;
  screen.Answer("No").Answer("Quizás");
  EXPECT_EQ(Message("¿Seguro?", "Confirmar, por favor...", Icon::Question, "&Si|&No", 2), 2);
  // "Quizás" matches no button, so the default 1 is returned and an error logged; the next box
  // finds an empty script and returns its default with no error.
  EXPECT_EQ(Message("¿Otra?", "Pregunta", Icon::Question, "&Si|&No", 1), 1);  // no such button
  EXPECT_EQ(Message("Fin del proceso", "Información"), 1);                    // the script ran out
  ASSERT_EQ(screen.messages().size(), 3u);
  const MessageBox& first = screen.messages()[0].box;
  EXPECT_EQ(first.caption, "Confirmar, por favor...");
  EXPECT_EQ(first.icon, Icon::Question);
  EXPECT_THAT(first.buttons, ElementsAre("&Si", "&No"));
  EXPECT_EQ(first.default_button, 2);
  EXPECT_THAT(screen.messages()[2].box.buttons, ElementsAre("&Aceptar"));
  EXPECT_THAT(screen.errors(), ElementsAre(HasSubstr("Quizás")));
}

TEST(HeadlessRecord, KeepsEveryTextAControlShowedAndTheScreenServices) {
  HeadlessBackend screen;
  std::string text = "uno";
  Window window(OneEntry("Historia", text));
  window.Open();
  text = "dos";
  window.Display();
  // The repeated Display shows "dos" again, which the history keeps once.
  window.Display();
  text = "tres";
  window.Display(1);
  Beep(Sound::Exclamation);
  SetCursor(Cursor::Wait);
  Yield();
  EXPECT_THAT(screen.History("Historia", "?CAMPO"), ElementsAre("uno", "dos", "tres"));
  EXPECT_THAT(screen.beeps(), ElementsAre(Sound::Exclamation));
  EXPECT_THAT(screen.cursors(), ElementsAre(Cursor::Wait));
  EXPECT_EQ(screen.yields(), 1);
  EXPECT_EQ(PlainLabel("&Si"), "Si");
  EXPECT_EQ(PlainLabel("A && B"), "A & B");
}

}  // namespace
}  // namespace ui
