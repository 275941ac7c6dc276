/*
 * Works out where each agent's files sit under a base folder and which program starts it.
 * Everything keys off one table, layout_of, whose empty answer for the shell passes through the
 * lookups as an empty result. agent_program builds on agent_program_path, which builds on
 * agent_runtime_dir, and the lookups keep no state, so a tool installed later is seen at the next
 * call.
 */
#include "agents/agent_folders.h"

#include <string_view>
#include <system_error>

#include "platform/app_paths.h"

namespace brovanthe::agents {
namespace {

struct AgentLayout {
  std::string_view folder;
  // Relative to the agent's runtime folder. npm puts its launchers in node_modules/.bin.
  std::string_view program_file;
  // Used when program_file is not there, and left for the child's PATH to resolve.
  std::string_view bare_program;
};

// The return after the switch covers a value outside the enum, which is then treated like the
// shell.
std::optional<AgentLayout> layout_of(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Shell:
      return std::nullopt;
    case TerminalTarget::Codex:
      return AgentLayout{"codex", "node_modules/.bin/codex", "codex"};
    case TerminalTarget::Claude:
      return AgentLayout{"claude", "node_modules/.bin/claude", "claude"};
    case TerminalTarget::Brindaq:
      return AgentLayout{"brindaq", "deepseek", "deepseek"};
    case TerminalTarget::Quenderly:
      return AgentLayout{"quenderly", "node_modules/.bin/quenderly", "quenderly"};
  }
  return std::nullopt;
}

// npm's launchers are symbolic links, so a link counts by what it points to.
bool entry_exists(const std::filesystem::path& path) {
  // The error_code form does not throw: a path that cannot be examined counts as absent, as does a
  // link whose target is gone.
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

std::filesystem::path app_base_dir() {
  if (auto executable = platform::executable_dir(); executable && !executable->empty()) return *executable;
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  if (!error && !current.empty()) return current;
  return ".";
}

std::filesystem::path node_runtime_dir(const std::filesystem::path& base) {
  return base / "runtime" / "node";
}

std::optional<std::filesystem::path> agent_runtime_dir(TerminalTarget target,
                                                       const std::filesystem::path& base) {
  auto layout = layout_of(target);
  if (!layout) return std::nullopt;
  return base / "runtime" / layout->folder;
}

std::optional<std::filesystem::path> agent_program_path(TerminalTarget target,
                                                        const std::filesystem::path& base) {
  auto layout = layout_of(target);
  if (!layout) return std::nullopt;
  // The dereference holds because agent_runtime_dir asks the same layout_of that has just
  // answered.
  auto program = *agent_runtime_dir(target, base) / layout->program_file;
  if (!entry_exists(program)) return std::nullopt;
  return program;
}

std::optional<std::string> agent_program(TerminalTarget target, const std::filesystem::path& base) {
  auto layout = layout_of(target);
  if (!layout) return std::nullopt;
  // For codex under base /opt/app this gives /opt/app/runtime/codex/node_modules/.bin/codex when
  // that exists, else plain "codex".
  if (auto path = agent_program_path(target, base)) return path->string();
  return std::string(layout->bare_program);
}

}  // namespace brovanthe::agents
