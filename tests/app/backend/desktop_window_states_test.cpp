/*
 * Turns a workspace of three windows and a path history into window states, and checks each
 * window's phase and the history entry it is linked to.
 */
#include "app/backend/desktop_window_states.h"

#include <gtest/gtest.h>

namespace brovanthe {
namespace {

// The digit fills the first group: '1' gives 11111111-0000-4000-8000-000000000000. It must be a
// hex digit, since value() is taken unchecked.
SessionId id_of(char digit) {
  return SessionId::parse(std::string(8, digit) + "-0000-4000-8000-000000000000").value();
}

TEST(DesktopWindowStates, OnePerWindowWithItsPhaseAndTheHistoryEntryOfItsTarget) {
  const WorkspaceSnapshot view{
      id_of('1'),
      {
          {id_of('1'), "game", TerminalTarget::Quenderly, "/w/game", "quenderly", true, true},
          {id_of('2'), "shell", TerminalTarget::Shell, "/w/game", "bash", false, false},
          {id_of('3'), "new", TerminalTarget::Codex, "/w/new", "codex", true, false},
      }};
  // Both entries have the folder /w/game, so the target alone decides which window gets which.
  const PathHistory history{
      {"shell-entry", "/w/game", 20, TerminalTarget::Shell, ""},
      {"quenderly-entry", "/w/game", 10, TerminalTarget::Quenderly, ""},
  };
  const auto states = desktop_window_states(view, history);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0], (DesktopWindowState{id_of('1'), SessionPhase::active, "game", "/w/game", "game",
                                           "game", "quenderly-entry"}));
  EXPECT_EQ(states[1].phase, SessionPhase::disconnected);
  EXPECT_EQ(states[1].history_entry_id, "shell-entry");
  EXPECT_EQ(states[2].history_entry_id, path_history_key("/w/new")) << "no entry yet: the folder's key";
  // Without history even the first window falls back to the key of its folder.
  EXPECT_EQ(desktop_window_states(view, {})[0].history_entry_id, path_history_key("/w/game"));
}

}  // namespace
}  // namespace brovanthe
