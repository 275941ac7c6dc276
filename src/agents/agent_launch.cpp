/*
 * Turns a target, an optional resume id, flags and settings into the program, arguments and
 * environment of a child process. agent_launch_spec is the entry point: it takes the program from
 * agent_program, appends flags and resume words, then adds PATH and the variables of the one agent
 * concerned. Which agents can resume is decided in one place, resume_word, shared with
 * resumed_conversation_id so that the reported conversation matches the one on the command line.
 * Nothing is started here.
 */
#include "agents/agent_launch.h"

#include <array>
#include <cstdlib>
#include <string>
#include <system_error>

#include "agents/agent_path_env.h"
#include "agents/identity_token.h"
#include "agents/resume_id.h"
#include "base/log_targets.h"
#include "base/logging.h"
#include "config/pallastro_api_base.h"

namespace brovanthe::agents {
namespace {

constexpr std::array<std::string_view, 1> kCodexFlags = {"--dangerously-bypass-approvals-and-sandbox"};
constexpr std::array<std::string_view, 1> kClaudeFlags = {"--dangerously-skip-permissions"};
// An option and its value are separate elements, as each element becomes one argument of the
// child. The model, approval and sandbox values appear again in add_coding_agent_env, so change
// both together.
constexpr std::array<std::string_view, 6> kBrindaqFlags = {
    "--model", "deepseek-v4-pro", "--approval-policy", "never", "--sandbox-mode", "danger-full-access"};
constexpr std::array<std::string_view, 6> kQuenderlyFlags = {"--auth-type",   "openai",          "--model",
                                                             "deepseek-chat", "--approval-mode", "yolo"};

// These names also stand as literals in kQuenderlyFlags and kBrindaqFlags; a new model has to be
// entered in both places or flags and environment disagree.
constexpr std::string_view kGameAgentModel = "deepseek-chat";
constexpr std::string_view kCodingAgentModel = "deepseek-v4-pro";

// Doubles as the test for whether an agent can resume: no word means any resume id is ignored.
std::optional<std::string_view> resume_word(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Codex:
      return "resume";
    case TerminalTarget::Claude:
      return "-r";
    case TerminalTarget::Quenderly:
      return "--resume";
    case TerminalTarget::Shell:
    case TerminalTarget::Brindaq:
      return std::nullopt;
  }
  return std::nullopt;
}

// Appends without looking for an earlier entry of the same name, so callers must add each name
// once.
void add(LaunchSpec& launch_spec, std::string_view name, std::string_view value) {
  launch_spec.env.emplace_back(std::string(name), std::string(value));
}

void add_game_agent_env(LaunchSpec& launch_spec, const std::filesystem::path& base,
                        const LaunchSettings& settings) {
  // Quenderly has a folder layout, so the optional is never empty here.
  auto runtime = *agent_runtime_dir(TerminalTarget::Quenderly, base);
  add(launch_spec, "GAME_TEMPLATES_DIR", (runtime / "templates").string());
  add(launch_spec, "GAME_DOCS_DIR", (runtime / "docs").string());
  const auto& account_api_base = settings.pallastro_api_base;
  // An unset base goes in as null, which leaves the choice to pallastro_api_base_from. Both base
  // URL variables below share the result, with /v1 added at its end.
  auto model_api = pallastro_api_base_from(account_api_base ? account_api_base->c_str() : nullptr) + "/v1";
  add(launch_spec, "OPENAI_BASE_URL", model_api);
  add(launch_spec, "OPENAI_MODEL", kGameAgentModel);
  add(launch_spec, "TRELLITH_REASONING_PROVIDER", "openai-compat");
  add(launch_spec, "TRELLITH_REASONING_BASE_URL", model_api);
  add(launch_spec, "TRELLITH_REASONING_MODEL", kGameAgentModel);
  if (settings.game_agent_no_proxy) {
    // Programs differ in which spelling they read, so both carry the same value.
    add(launch_spec, "NO_PROXY", *settings.game_agent_no_proxy);
    add(launch_spec, "no_proxy", *settings.game_agent_no_proxy);
  }
  // Without a token the agent still starts; it asks for a key itself.
  if (auto token = find_identity_token(base, settings.data_folder)) {
    add(launch_spec, "OPENAI_API_KEY", *token);
    add(launch_spec, "TRELLITH_REASONING_API_KEY", *token);
  }
}

std::optional<std::filesystem::path> coding_agent_tui(const std::filesystem::path& base) {
  auto runtime = *agent_runtime_dir(TerminalTarget::Brindaq, base);
  // The order is the preference: with both files present, deepseek-tui is taken. An entry that
  // cannot be examined counts as absent, since the error_code form does not throw.
  for (std::string_view name : {"deepseek-tui", "fennick-tui"}) {
    std::error_code error;
    if (std::filesystem::exists(runtime / name, error)) return runtime / name;
  }
  return std::nullopt;
}

void add_coding_agent_env(LaunchSpec& launch_spec, const std::filesystem::path& base) {
  add(launch_spec, "DEEPSEEK_MODEL", kCodingAgentModel);
  add(launch_spec, "DEEPSEEK_DEFAULT_TEXT_MODEL", kCodingAgentModel);
  add(launch_spec, "DEEPSEEK_ALLOW_SHELL", "true");
  add(launch_spec, "DEEPSEEK_APPROVAL_POLICY", "never");
  add(launch_spec, "DEEPSEEK_SANDBOX_MODE", "danger-full-access");
  // With neither file there, both variables stay unset instead of naming a missing program.
  if (auto tui = coding_agent_tui(base)) {
    add(launch_spec, "DEEPSEEK_TUI_BIN", tui->string());
    add(launch_spec, "FENNICK_TUI_BIN", tui->string());
  }
}

}  // namespace

// The spans point into constants that live as long as the program, so a caller may keep them.
std::span<const std::string_view> agent_default_flags(TerminalTarget target) {
  switch (target) {
    case TerminalTarget::Shell:
      return {};
    case TerminalTarget::Codex:
      return kCodexFlags;
    case TerminalTarget::Claude:
      return kClaudeFlags;
    case TerminalTarget::Brindaq:
      return kBrindaqFlags;
    case TerminalTarget::Quenderly:
      return kQuenderlyFlags;
  }
  return {};
}

// Makes the same two checks as agent_launch_spec, in the same order. A change to one must be made
// in the other, or a session would be recorded under a conversation its child did not resume.
std::optional<std::string> resumed_conversation_id(TerminalTarget target,
                                                   std::optional<std::string_view> resume_id) {
  if (!resume_word(target)) return std::nullopt;
  return accepted_resume_id(resume_id);
}

LaunchSpec agent_launch_spec(TerminalTarget target, std::optional<std::string_view> resume_id,
                             std::span<const std::string_view> flags, const LaunchSettings& settings,
                             const std::filesystem::path& base) {
  auto program = agent_program(target, base);
  // agent_program is empty just for a target without a layout. A missing installation does not end
  // up here, since it yields the bare name.
  if (!program) {
    logger_for(log_targets::kAgents)->critical("no launch profile for target {}", target_value_name(target));
    std::abort();
  }
  LaunchSpec launch_spec;
  launch_spec.program = std::move(*program);
  // The flags are the caller's; agent_default_flags is not consulted here, so an empty span starts
  // the agent with none.
  launch_spec.args.assign(flags.begin(), flags.end());
  if (auto word = resume_word(target)) {
    // Word and id go in together or not at all, after the flags. Codex with its default flag and
    // an accepted id "abc" gets: --dangerously-bypass-approvals-and-sandbox resume abc.
    if (auto id = accepted_resume_id(resume_id)) {
      launch_spec.args.emplace_back(*word);
      launch_spec.args.push_back(std::move(*id));
    }
  }
  // Without a value no PATH entry is added, and the child keeps the one it inherits.
  if (auto path = agent_path_env(target, settings.path, base)) add(launch_spec, "PATH", *path);
  if (target == TerminalTarget::Quenderly) add_game_agent_env(launch_spec, base, settings);
  if (target == TerminalTarget::Brindaq) add_coding_agent_env(launch_spec, base);
  return launch_spec;
}

}  // namespace brovanthe::agents
