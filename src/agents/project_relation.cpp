/*
 * Ranks conversations by where their folder lies relative to a project folder, judged from the
 * path text alone. match_project_relation gives a pair of paths a relation and a distance, or none
 * when neither contains the other. rank_agent_sessions_for_project drops the unrelated entries and
 * sorts the rest by that match and then by time.
 */
#include "agents/project_relation.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "agents/session_time.h"

namespace brovanthe::agents {
namespace {

constexpr char kSeparator = '/';

// Counts the starts of components, so leading, doubled and trailing separators add nothing:
// "/w//game/" has 2.
std::uint64_t component_count(std::string_view path) {
  std::uint64_t count = 0;
  bool in_component = false;
  for (char c : path) {
    bool separator = c == kSeparator;
    if (!separator && !in_component) ++count;
    in_component = !separator;
  }
  return count;
}

// `outer` followed by a separator starts `inner`.
bool contains_folder(std::string_view outer, std::string_view inner) {
  // The separator test keeps "/w/game2" from lying inside "/w/game". The size test must come
  // first, as it keeps the index within `inner`.
  return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == kSeparator;
}

}  // namespace

std::uint64_t path_component_distance(std::string_view base, std::string_view deeper) {
  auto base_count = component_count(base);
  auto deeper_count = component_count(deeper);
  // The counts are unsigned, so a plain subtraction would wrap to a huge distance when `base` has
  // more components.
  return deeper_count > base_count ? deeper_count - base_count : 0;
}

std::optional<ProjectMatch> match_project_relation(std::string_view project, std::string_view cwd) {
  if (project.empty() || cwd.empty()) return std::nullopt;
  if (project == cwd) return ProjectMatch{ProjectRelation::Same, 0};
  if (contains_folder(project, cwd)) {
    return ProjectMatch{ProjectRelation::Inside, path_component_distance(project, cwd)};
  }
  if (contains_folder(cwd, project)) {
    return ProjectMatch{ProjectRelation::Above, path_component_distance(cwd, project)};
  }
  return std::nullopt;
}

std::vector<AgentSessionEntry> rank_agent_sessions_for_project(std::string_view project,
                                                               std::vector<AgentSessionEntry> entries) {
  struct Ranked {
    ProjectMatch match;
    AgentSessionEntry entry;
  };
  std::vector<Ranked> related;
  for (auto& entry : entries) {
    if (auto match = match_project_relation(project, entry.cwd))
      related.push_back({*match, std::move(entry)});
  }
  auto rank_key = [](const Ranked& ranked) {
    // Newer first: a larger time key ranks before a smaller one.
    return std::make_tuple(ranked.match.relation, ranked.match.distance, ~time_key(ranked.entry.mtime));
  };
  std::stable_sort(related.begin(), related.end(),
                   [&](const Ranked& a, const Ranked& b) { return rank_key(a) < rank_key(b); });
  std::vector<AgentSessionEntry> ranked;
  ranked.reserve(related.size());
  for (auto& item : related) ranked.push_back(std::move(item.entry));
  return ranked;
}

}  // namespace brovanthe::agents
