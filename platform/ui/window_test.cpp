/*
 * Drives ui::Window through a scripted headless backend and checks the events a window procedure
 * sees: the Tab order, accepting only fields typed into, how a handler's Select is ordered against
 * the person's moves, blocking of a window under another, posted events, alerted keys, list
 * choices, and when use variables reach the screen. Play runs the loop a procedure runs, and
 * Fixture gives one window with a control of each kind these rules tell apart.
 */
#include "platform/ui/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/headless/headless_backend.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

using Events = std::vector<std::pair<int, int>>;  // event, control

// Plays the window until it closes and tells every event with its control. A handler
// may act on the window after each event.
template <class Handler>
Events Play(Window& window, Handler handler) {
  Events events;
  window.Open();
  while (window.NextEvent()) {
    events.emplace_back(window.Event(), window.Field());
    // Every expected sequence ends with CloseWindow, and closing here makes the next NextEvent
    // answer false. The handler still runs for that last event, after the close.
    if (window.Event() == event::CloseWindow) window.Close();
    handler(window);
  }
  return events;
}
Events Play(Window& window) {
  return Play(window, [](Window&) {});
}

std::vector<int> Selections(const Events& events) {
  std::vector<int> selected;
  for (const auto& [event, control] : events) {
    if (event == event::Selected) selected.push_back(control);
  }
  return selected;
}

// 1 entry, 2 button, 3 hidden entry, 4 disabled button, 5 group with 6 entry and
// 7 button, 8 display string, 9 read-only text, 10 text box, 11 list.
struct Fixture {
  // The descriptions bind these members and point at rows, so f is declared before each window
  // built from it.
  std::string name, code, note;
  std::vector<std::string> rows{"uno", "dos"};
  WindowDescription Described() {
    return {.module = "Prueba",
            .title = "Prueba",
            .controls = {
                {.type = ControlType::Entry,
                 .name = "?NOMBRE",
                 .picture = "s5",
                 .use = UseCString(name, 21)},
                {.type = ControlType::Button, .name = "?OK", .text = "&Aceptar"},
                {.type = ControlType::Entry, .name = "?OCULTO", .hidden = true},
                {.type = ControlType::Button, .name = "?APAGADO", .disabled = true},
                {.type = ControlType::Group, .name = "?GRUPO", .text = "Grupo"},
                {.type = ControlType::Entry, .name = "?CODIGO", .use = UseText(code), .group = 5},
                {.type = ControlType::Button, .name = "?EN_GRUPO", .group = 5},
                {.type = ControlType::String, .name = "?ESTADO", .use = UseText(note)},
                {.type = ControlType::Text, .name = "?INFO", .read_only = true},
                {.type = ControlType::Text, .name = "?NOTA", .use = UseText(note)},
                {.type = ControlType::List, .name = "?LISTA", .rows = &rows},
            }};
  }
};

TEST(WindowFocus, TabVisitsShownEnabledControlsThatTakeTheFocusRoundTheWindow) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    bool hide_group;
    std::vector<int> selected;
  };
  // Open selects 1. Each Tab then moves to the next of 1, 2, 6, 7, 10 and 11, skipping 3 (hidden),
  // 4 (disabled), 5 (a group), 8 (a string) and 9 (read-only), so seven Tabs come round to 1 and
  // 2. Code 265 is Shift+Tab, and going backward from 1 wraps round to 11. Hiding group 5 also
  // takes out 6 and 7.
  const Case cases[] = {
      {"forward, round", {9, 9, 9, 9, 9, 9, 9}, false, {1, 2, 6, 7, 10, 11, 1, 2}},
      {"backward", {265, 265}, false, {1, 11, 10}},
      {"group hidden", {9, 9, 9}, true, {1, 2, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The window binds to the backend current when it is constructed, so the headless screen is
    // made before it in each scope.
    HeadlessBackend screen;
    for (int k : c.keys) screen.Keys({k});
    Fixture f;
    Window window(f.Described());
    if (c.hide_group) window.Hide(5);
    EXPECT_EQ(Selections(Play(window)), c.selected);
  }
}

TEST(WindowFocus, HidingTheControlWithTheFocusPassesItOnQuietly) {
  HeadlessBackend screen;
  screen.Click("?CODIGO");
  Fixture f;
  Window window(f.Described());
  bool hidden = false;
  const Events events = Play(window, [&](Window& w) {
    // Hiding group 5 makes 6 and 7 unusable, so the focus passes on to 10 with no Selected event.
    // The flag makes the hide happen only once.
    if (w.Event() == event::Selected && w.Field() == 6 && !hidden) {
      hidden = true;
      w.Hide(5);
      EXPECT_EQ(w.Focus(), 10);
    }
  });
  EXPECT_EQ(Selections(events), (std::vector<int>{1, 6}));
}

TEST(WindowEvents, LeavingAnEntryAcceptsWhatWasTypedBeforeTheNextControlIsSelected) {
  HeadlessBackend screen;
  // Leaving entry 1 for OK writes "Peñal" to f.name and queues Accepted 1 before Selected 2, and
  // then the button adds Accepted 2. Leaving 2 for 6 accepts nothing, since a button is not typed
  // into. The Tab from 6 to 7 accepts "x".
  screen.Type("?NOMBRE", "Peñalver").Click("?OK").Type("?CODIGO", "x").Tab();
  Fixture f;
  Window window(f.Described());
  std::string name_when_accepted;
  const Events events = Play(window, [&](Window& w) {
    // This is read when Accepted 1 arrives, so it shows that the use variable was written before
    // the event.
    if (w.Accepted() == 1) name_when_accepted = f.name;
  });
  EXPECT_EQ(name_when_accepted, "Peñal");  // the picture "s5" holds five characters
  EXPECT_THAT(
      events,
      ElementsAre(Pair(event::OpenWindow, 0), Pair(event::Selected, 1), Pair(event::Accepted, 1),
                  Pair(event::Selected, 2), Pair(event::Accepted, 2), Pair(event::Selected, 6),
                  Pair(event::Accepted, 6), Pair(event::Selected, 7), Pair(event::CloseWindow, 0)));
  EXPECT_EQ(f.code, "x");
}

// Going back over a field is a move, not an entry; and a handler that selects another
// control while the person's move by Tab waits wins, the move's Selected is dropped.
TEST(WindowEvents, OnlyTypedFieldsAreAcceptedAndASelectionOvertakenIsDropped) {
  {
    HeadlessBackend screen;
    // Entry 1 was never typed into, so neither move brings an Accepted.
    screen.Tab().Keys({key::ShiftTab});
    Fixture f;
    Window window(f.Described());
    EXPECT_THAT(Play(window), ElementsAre(Pair(event::OpenWindow, 0), Pair(event::Selected, 1),
                                          Pair(event::Selected, 2), Pair(event::Selected, 1),
                                          Pair(event::CloseWindow, 0)));
  }
  {
    HeadlessBackend screen;
    screen.Type("?NOMBRE", "x").Tab();
    Fixture f;
    Window window(f.Described());
    const Events events = Play(window, [](Window& w) {
      // The Tab queued Accepted 1, then Selected 2 marked as a Tab move. Selecting 6 here takes
      // the focus, so Selected 2 no longer matches the focus and is dropped.
      if (w.Accepted() == 1) w.Select(6);
    });
    EXPECT_THAT(events, ElementsAre(Pair(event::OpenWindow, 0), Pair(event::Selected, 1),
                                    Pair(event::Accepted, 1), Pair(event::Selected, 6),
                                    Pair(event::CloseWindow, 0)));
    EXPECT_EQ(window.Focus(), 6);
  }
}

// A click is the person's choice of a control: a handler of the field left that selects
// another does not drop it. Each Selected comes in the order the choices were made and
// takes the focus with it, the handler's last.
TEST(WindowEvents, AClickedControlIsSelectedThoughAHandlerSelectedAnotherMeanwhile) {
  HeadlessBackend screen;
  screen.Type("?NOMBRE", "x").Click("?CODIGO");
  Fixture f;
  Window window(f.Described());
  std::vector<int> focus_when_selected;
  const Events events = Play(window, [&](Window& w) {
    // The click queued Accepted 1 and then an unmarked Selected 6. Selecting 2 here queues
    // Selected 2 after them. Selected 6 then takes the focus back from 2, and Selected 2 takes it
    // last.
    if (w.Accepted() == 1) w.Select(2);
    if (w.Event() == event::Selected) focus_when_selected.push_back(w.Focus());
  });
  EXPECT_THAT(events, ElementsAre(Pair(event::OpenWindow, 0), Pair(event::Selected, 1),
                                  Pair(event::Accepted, 1), Pair(event::Selected, 6),
                                  Pair(event::Selected, 2), Pair(event::CloseWindow, 0)));
  EXPECT_THAT(focus_when_selected, ElementsAre(1, 6, 2));
}

// A window opened over another blocks it: the keys typed at it and not yet taken go, and
// it takes none until the window over it closes; then it takes keys again.
TEST(WindowInput, AWindowUnderAnotherTakesNoKeysAndKeepsNoneForLater) {
  HeadlessBackend screen;
  Fixture f;
  Window under(f.Described());
  under.Open();
  under.QueueKey('a');
  ASSERT_TRUE(under.Keyboard());
  {
    // Opening over clears the 'a' still waiting in under, and QueueKey on under drops Enter while
    // over is open. Leaving this scope destroys over, which closes it, so under has nothing
    // waiting.
    Window over(f.Described());
    over.Open();
    EXPECT_FALSE(under.TakesInput());
    EXPECT_TRUE(over.TakesInput());
    EXPECT_FALSE(under.Keyboard());
    under.QueueKey(key::Enter);
    EXPECT_FALSE(under.Keyboard());
    over.QueueKey('b');
    EXPECT_EQ(over.Ask(), 'b');
  }
  EXPECT_TRUE(under.TakesInput());
  EXPECT_FALSE(under.Keyboard());
  under.QueueKey('c');
  EXPECT_EQ(under.Ask(), 'c');
}

TEST(WindowEvents, PostedEventsComeAfterTheWaitingOnesAndSelectSelects) {
  HeadlessBackend screen;
  screen.Click("?OK");
  Fixture f;
  Window window(f.Described());
  const Events events = Play(window, [](Window& w) {
    if (w.Accepted() == 2) {
      // Post and Select only queue, so their events come in the order called. Select moves the
      // focus at once, and it is still 10 when the window closes.
      w.Post(event::Accepted, 7);
      w.Select(10);
      w.Select(4);  // disabled: nothing happens
    }
  });
  EXPECT_THAT(events, ElementsAre(Pair(event::OpenWindow, 0), Pair(event::Selected, 1),
                                  Pair(event::Selected, 2), Pair(event::Accepted, 2),
                                  Pair(event::Accepted, 7), Pair(event::Selected, 10),
                                  Pair(event::CloseWindow, 0)));
  EXPECT_EQ(window.Focus(), 10);
}

TEST(WindowEvents, AnAlertedKeyComesAsAlertKeyAndKeysTypedAheadWait) {
  HeadlessBackend screen;
  screen.Keys({13, 'a', 'b'}).Keys({'c'});
  Fixture f;
  Window window(f.Described());
  // Element 255 of control 0 alerts Enter for the whole window, whatever control has the focus.
  window.SetProperty(0, Prop::Alrt, key::Enter, 255);
  std::vector<int> waiting;
  Play(window, [&](Window& w) {
    if (w.Event() != event::AlertKey) return;
    // This must be checked before the loop below, because each Ask sets Keycode to the key it
    // takes. The AlertKey carries the focused control, which is 1 after opening.
    EXPECT_EQ(w.Keycode(), key::Enter);
    EXPECT_EQ(w.Field(), 1);
    while (w.Keyboard()) waiting.push_back(w.Ask());
  });
  EXPECT_THAT(waiting, ElementsAre('a', 'b'));
  // 'c' comes from the later Keys call and is not among the keys drained. It then goes as a typed
  // character into entry 1, which has the focus.
  EXPECT_EQ(window.ScreenText(1), "c");  // the key typed later lands in the entry
}

TEST(WindowEvents, ListsChooseRowsAndDropDownListsAcceptTheChoice) {
  std::vector<std::string> rows{"uno", "dos"};
  std::string choice;
  HeadlessBackend screen;
  // Rows count from 1, so row 2 of the drop list is "dos", and it is written to choice and
  // accepted at once. Leaving a list accepts nothing, and the plain list reports only
  // NewSelection.
  screen.Choose("?DROP", 2).Choose("?LISTA", 1);
  Window window({.module = "Listas",
                 .controls = {{.type = ControlType::List,
                               .name = "?DROP",
                               .use = UseText(choice),
                               .rows = &rows,
                               .drop = true},
                              {.type = ControlType::List, .name = "?LISTA", .rows = &rows}}});
  const Events events = Play(window);
  EXPECT_THAT(events, ElementsAre(Pair(event::OpenWindow, 0), Pair(event::Selected, 1),
                                  Pair(event::Accepted, 1), Pair(event::Selected, 2),
                                  Pair(event::NewSelection, 2), Pair(event::CloseWindow, 0)));
  EXPECT_EQ(choice, "dos");
  EXPECT_EQ(window.Row(2), 1);
  EXPECT_EQ(window.Property(1, Prop::Drop), 1);
  EXPECT_EQ(window.Property(2, Prop::Type), 14);
}

TEST(WindowDisplay, ShowsUseVariablesThroughTheirPicturesOnlyWhenDisplayed) {
  HeadlessBackend screen;
  Fixture f;
  f.name = "Gutiérrez";
  Window window(f.Described());
  window.Open();
  // Opening shows the use variable through picture "s5": five characters, with é counting as one.
  EXPECT_EQ(window.ScreenText(1), "Gutié");
  f.name = "Ana";
  EXPECT_EQ(window.ScreenText(1), "Gutié");
  window.Display(1);
  EXPECT_EQ(screen.Shown("Prueba")->Control("?NOMBRE").text, "Ana");
  f.rows.push_back("tres");
  // Display copies the rows again from the vector the description points at, so the added row
  // shows.
  window.Display();
  EXPECT_THAT(screen.Shown("Prueba")->Control("?LISTA").rows, ElementsAre("uno", "dos", "tres"));
}

}  // namespace
}  // namespace ui
