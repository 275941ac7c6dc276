#include "config/load_agent_config.h"

#include <fmt/format.h>

#include <string>

#include "config/toml_config_reader.h"
#include "platform/file_error.h"
#include "platform/open_for_reading.h"
#include "platform/text_file.h"

namespace brovanthe {
namespace {

Error syntax_error(const toml::parse_error& error) {
  const auto& begin = error.source().begin;
  return Error(fmt::format("{} at line {}, column {}", error.description(), begin.line, begin.column));
}

// The reason goes into the message itself: the start logs only the message, as a parse error's
// causes may quote the file.
Result<std::string> read_config_text(const std::filesystem::path& path) {
  auto file = platform::open_regular_file(path);
  auto text = file ? platform::read_utf8_file(file->fd) : Result<std::string>(std::move(file).error());
  if (!text)
    return platform::file_error(fmt::format("failed to read config at {}", path.string()), text.error());
  return text;
}

}  // namespace

Result<AgentConfig> load_agent_config(const std::filesystem::path& path) {
  auto text = read_config_text(path);
  if (!text) return std::move(text).error();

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
