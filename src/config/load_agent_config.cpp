#include "config/load_agent_config.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "config/toml_config_reader.h"
#include "config/toml_syntax_error.h"
#include "platform/file_error.h"
#include "platform/open_for_reading.h"
#include "platform/text_file.h"

namespace brovanthe {
namespace {

// A settings file is a few kilobytes: a larger one is a mistake, and reading it first would hold all
// of it in memory.
constexpr std::uintmax_t kLargestConfigBytes = 1024 * 1024;

Result<std::string> read_opened_config(Result<platform::OpenRegularFile> file) {
  if (!file) return std::move(file).error();
  if (file->size > kLargestConfigBytes) {
    return Error(fmt::format("{} bytes, more than the 1 MiB a config may hold", file->size));
  }
  return platform::read_utf8_file(file->fd);
}

// The reason goes into the message itself, which is what the start shows.
Result<std::string> read_config_text(const std::filesystem::path& path) {
  auto text = read_opened_config(platform::open_regular_file(path));
  if (!text)
    return platform::file_error(fmt::format("failed to read config at {}", path.string()), text.error());
  return text;
}

Error parse_failure(const std::filesystem::path& path, const Error& reason) {
  return platform::file_error(fmt::format("failed to parse config at {}", path.string()), reason);
}

}  // namespace

Result<AgentConfig> load_agent_config(const std::filesystem::path& path) {
  auto text = read_config_text(path);
  if (!text) return std::move(text).error();

  toml::table root;
  try {
    root = toml::parse(std::string_view(*text), std::string_view(path.string()));
  } catch (const toml::parse_error& error) {
    return parse_failure(path, toml_syntax_error(error, *text));
  }
  auto config = read_agent_config(root);
  if (!config) return parse_failure(path, config.error());
  return config;
}

}  // namespace brovanthe
