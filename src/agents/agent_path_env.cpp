/*
 * Builds the PATH for an agent's child by putting the agent's existing folders in front of the
 * inherited entries, so that a program installed there is found before one of the same name
 * elsewhere. Folders are first gathered in order of precedence, then checked for the separator,
 * then joined with the inherited text. An empty result tells the caller to leave PATH alone.
 */
#include "agents/agent_path_env.h"

#include <string_view>
#include <system_error>
#include <vector>

namespace brovanthe::agents {
namespace {

constexpr char kPathSeparator = ':';

bool folder_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Empty entries are kept: they mean the working directory and were the user's choice.
void append_inherited_entries(std::vector<std::string>& entries, std::optional<std::string_view> inherited) {
  // Splitting an empty text would give one empty entry, which would add the working directory to
  // the search.
  if (!inherited || inherited->empty()) return;
  std::string_view rest = *inherited;
  // Takes one entry per round; the last has no separator after it, and substr with npos takes all
  // that is left. "/a::/b" gives "/a", "" and "/b", and "/a:" gives "/a" and "".
  while (true) {
    auto separator = rest.find(kPathSeparator);
    entries.emplace_back(rest.substr(0, separator));
    if (separator == std::string_view::npos) return;
    rest.remove_prefix(separator + 1);
  }
}

}  // namespace

std::optional<std::string> agent_path_env(TerminalTarget target,
                                          std::optional<std::string_view> inherited_path,
                                          const std::filesystem::path& base) {
  auto runtime = agent_runtime_dir(target, base);
  if (!runtime) return std::nullopt;

  // Order matters here: node's folder is searched first, then the agent's own, then its launchers.
  std::vector<std::filesystem::path> own_folders;
  if (auto node_bin = node_runtime_dir(base) / "bin"; folder_exists(node_bin))
    own_folders.push_back(node_bin);
  bool keeps_program_in_own_folder = target == TerminalTarget::Brindaq || target == TerminalTarget::Quenderly;
  if (keeps_program_in_own_folder && folder_exists(*runtime)) own_folders.push_back(*runtime);
  if (auto bin = *runtime / "node_modules" / ".bin"; folder_exists(bin)) own_folders.push_back(bin);
  // With nothing to put in front, the inherited PATH would only be repeated.
  if (own_folders.empty()) return std::nullopt;

  std::vector<std::string> entries;
  for (const auto& folder : own_folders) {
    auto text = folder.string();
    // PATH has no way to escape the separator, so such a folder would be read as two. One of them
    // gives up the whole result, not just that entry.
    if (text.find(kPathSeparator) != std::string::npos) return std::nullopt;
    entries.push_back(std::move(text));
  }
  append_inherited_entries(entries, inherited_path);

  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += kPathSeparator;
    joined += entries[i];
  }
  return joined;
}

}  // namespace brovanthe::agents
