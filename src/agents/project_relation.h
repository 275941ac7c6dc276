#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "agents/agent_session_entry.h"

namespace brovanthe::agents {

// How a conversation's folder relates to a project folder, best first.
enum class ProjectRelation { Same, Inside, Above };

struct ProjectMatch {
  ProjectRelation relation;
  std::uint64_t distance;  // folders between the two
};

// Paths are compared as written, case kept: no resolving, and a trailing "/"
// makes a different folder ("/w/game/" lies below "/w/game" at distance 0).
std::optional<ProjectMatch> match_project_relation(std::string_view project, std::string_view cwd);

// Non-empty pieces of `deeper` between "/" minus those of `base`; 0 when negative.
std::uint64_t path_component_distance(std::string_view base, std::string_view deeper);

// The entries related to the project: same before inside before above, nearer
// first, then newer first; ties keep their input order. Never cut short.
std::vector<AgentSessionEntry> rank_agent_sessions_for_project(std::string_view project,
                                                               std::vector<AgentSessionEntry> entries);

}  // namespace brovanthe::agents
