#include "config/load_agent_config.h"

#include <fmt/format.h>

#include <string>

#include "config/toml_config_reader.h"
#include "platform/text_file.h"

namespace brovanthe {
namespace {

Error syntax_error(const toml::parse_error& error) {
  const auto& begin = error.source().begin;
  return Error(fmt::format("{} at line {}, column {}", error.description(), begin.line, begin.column));
}

}  // namespace

Result<AgentConfig> load_agent_config(const std::filesystem::path& path) {
  auto text = platform::read_utf8_file(path);
  if (!text) {
    return std::move(text).error().context(fmt::format("failed to read config at {}", path.string()));
  }

  const std::string parse_failure = fmt::format("failed to parse config at {}", path.string());
  toml::table root;
  try {
    root = toml::parse(std::string_view(*text), std::string_view(path.string()));
  } catch (const toml::parse_error& error) {
    return syntax_error(error).context(parse_failure);
  }
  auto config = read_agent_config(root);
  if (!config) return std::move(config).error().context(parse_failure);
  return config;
}

}  // namespace brovanthe
