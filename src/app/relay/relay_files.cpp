/*
 * Keeps the relay link's login token and device ids on disk and names its log file. The token
 * travels as a one-key TOML document: saving serializes it, and loading parses it through a
 * private reader that tells a file that is absent from one that is unusable. The loader flattens
 * both to empty text but logs the second, whereas saving hands its failure back to the caller.
 * Nothing is cached here, so a call goes to the disk again.
 */
#include "app/relay/relay_files.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <sstream>
#include <system_error>

#include "base/log_targets.h"
#include "base/logging.h"
#include "base/utf8_text.h"
#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/log_file.h"
#include "platform/make_folders.h"
#include "platform/random_id.h"
#include "platform/text_file.h"
#include "protocol/session_id.h"

namespace brovanthe {
namespace {

// The token; empty text when there is no file.
Result<std::string> read_business_token(const std::filesystem::path& path) {
  auto text = platform::read_utf8_file(path);
  if (!text) {
    std::error_code error;
    // symlink_status looks at the entry itself and does not follow it. A link whose target is gone
    // therefore still counts as present, and its read error is reported instead of passing for a
    // first start.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return std::string();
    return std::move(text).error();
  }
  try {
    const toml::table document = toml::parse(std::string_view(*text));
    const toml::node* token = document.get("business_token");
    // A missing key and a value of another type, such as a number, are both errors. An empty
    // string is not: it is what a logout saves, and it loads quietly as logged out.
    if (token == nullptr || !token->is_string()) return Error("no business_token text");
    return token->as_string()->get();
  } catch (const toml::parse_error& error) {
    return Error(fmt::format("not TOML: {}", error.description()));
  }
}

}  // namespace

std::filesystem::path relay_state_path(const std::optional<std::filesystem::path>& data_folder) {
  return platform::data_file_path(data_folder, "relay-state.toml");
}

std::string load_relay_state(const std::optional<std::filesystem::path>& data_folder) {
  const auto path = relay_state_path(data_folder);
  auto token = read_business_token(path);
  if (!token) {
    // Read once at start: the user finds the relay signed out and this line says why.
    logger_for(log_targets::kRelay)
        ->error("relay login lost: cannot read {}: {}", path.string(), token.error().chain());
    return {};
  }
  return std::move(*token);
}

Result<void> save_relay_state(const std::optional<std::filesystem::path>& data_folder,
                              std::string_view business_token) {
  const auto path = relay_state_path(data_folder);
  if (auto made = platform::make_folders(path.parent_path()); !made) return made;
  std::ostringstream text;
  // The TOML library quotes and escapes the value, so a token with a quote or a backslash in it
  // still reads back as the same text.
  text << toml::table{{"business_token", std::string(business_token)}} << '\n';
  return platform::write_file_atomically(path, text.str(), platform::FileAccess::secret);
}

std::string load_or_create_device_id(const std::optional<std::filesystem::path>& data_folder,
                                     std::string_view device_type) {
  const auto path = platform::data_file_path(data_folder, fmt::format("relay-{}-device-id.txt", device_type));
  // A file that cannot be read or holds just white space is handled like a missing one: a new id
  // is made and written over it, and the relay then meets this machine as a new device.
  if (const auto text = platform::read_utf8_file(path)) {
    const std::string_view id = trim_white_space(*text);
    if (!id.empty()) return std::string(id);
  }
  std::string id = platform::random_id();
  (void)platform::make_folders(path.parent_path());
  (void)platform::write_file_atomically(path, id);
  return id;
}

std::filesystem::path relay_log_path(const std::optional<std::filesystem::path>& data_folder) {
  return platform::data_file_path(data_folder, "shell-relay.log");
}

void append_relay_log(const std::optional<std::filesystem::path>& data_folder, std::string_view message) {
  platform::append_log_line(relay_log_path(data_folder), message);
}

}  // namespace brovanthe
