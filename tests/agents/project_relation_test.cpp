/*
 * Checks how a conversation's folder relates to a project's folder, how many levels lie between
 * them, and how that relation, the distance and the time together rank a list of entries.
 */
#include "agents/project_relation.h"

#include <gtest/gtest.h>

#include "agents/session_time.h"

namespace brovanthe::agents {
namespace {

TEST(ProjectRelationTest, RelationAndDistance) {
  struct Case {
    const char* project;
    const char* cwd;
    std::optional<ProjectRelation> relation;
    std::uint64_t distance;
  };
  using enum ProjectRelation;
  // Paths are compared as text, with no clean-up: "/work/game/" and "/work/game" are not Same but
  // one slash apart, at distance 0. Two more names, as in "/src/ui", give 2. "/work/gamer" has the
  // project as a prefix but no slash after it, so it is unrelated.
  const Case cases[] = {
      {"/work/game", "/work/game", Same, 0},
      {"/work/game", "/work/game/src/ui", Inside, 2},
      {"/work/game", "/work", Above, 1},
      {"/work/game", "/work/gamer", std::nullopt, 0},
      {"/work/game", "/work/Game", std::nullopt, 0},
      {"/work/game/", "/work/game", Above, 0},
      {"/work/game/", "/work/game/src", std::nullopt, 0},
      {"/work/game", "/work/game/", Inside, 0},
      {"/", "/", Same, 0},
      {"/", "/work", std::nullopt, 0},
      {"/work//game", "/work//game/src", Inside, 1},
      {"", "/work", std::nullopt, 0},
      {"/work", "", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.project) + " vs " + c.cwd);
    auto match = match_project_relation(c.project, c.cwd);
    // Ends the test on a mismatch, so the expected relation below is read only when there is one.
    ASSERT_EQ(match.has_value(), c.relation.has_value());
    // The distance in a row without a relation is a filler and is never compared.
    if (!match) continue;
    EXPECT_EQ(match->relation, *c.relation);
    EXPECT_EQ(match->distance, c.distance);
  }
}

AgentSessionEntry entry(std::string id, std::string cwd, std::uint64_t millis) {
  return {TerminalTarget::Codex, std::move(id), std::move(cwd), saturating_time_from_millis(millis)};
}

std::vector<std::string> ids(const std::vector<AgentSessionEntry>& entries) {
  std::vector<std::string> result;
  for (const auto& e : entries) result.push_back(e.id);
  return result;
}

TEST(ProjectRelationTest, RankingOrder) {
  // "above" is nearly the newest and still comes last, because the relation counts first. Then the
  // nearer folder wins: "near" at 500 goes before "deep" at 8000. Time decides after that, and the
  // three entries equal in everything keep their input order.
  auto ranked = rank_agent_sessions_for_project("/work/game", {
                                                                  entry("above", "/work", 9000),
                                                                  entry("deep", "/work/game/a/b", 8000),
                                                                  entry("same-old", "/work/game", 1000),
                                                                  entry("near", "/work/game/a", 500),
                                                                  entry("sibling", "/work/gamer", 9999),
                                                                  entry("same-new", "/work/game", 2000),
                                                                  entry("tie-1", "/work/game/b", 500),
                                                                  entry("tie-2", "/work/game/c", 500),
                                                              });
  EXPECT_EQ(ids(ranked),
            (std::vector<std::string>{"same-new", "same-old", "near", "tie-1", "tie-2", "deep", "above"}));
}

// Needs a rule of its own: as text, an empty project followed by a slash begins every absolute
// path, so "/work" would otherwise pass as Inside.
TEST(ProjectRelationTest, EmptyProjectRanksNothing) {
  EXPECT_TRUE(rank_agent_sessions_for_project("", {entry("a", "/work", 1)}).empty());
}

}  // namespace
}  // namespace brovanthe::agents
