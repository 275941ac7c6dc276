#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace brovanthe {

// The relay link's three files sit in the data folder, or in the working directory under their bare
// names when there is none (platform::data_file_path). Every function here takes that folder.

// relay-state.toml: the relay account's business token, so that a login survives a restart.
std::filesystem::path relay_state_path(const std::optional<std::filesystem::path>& data_folder);
// The saved token as written, or empty text when the file is missing, unreadable, not UTF-8 or not a
// TOML document whose `business_token` is a string. Never fails; a file that is there but cannot be
// used is logged as an error.
std::string load_relay_state(const std::optional<std::filesystem::path>& data_folder);
// Writes the one key `business_token`, atomically and readable by the owner only. Errors: "failed
// to create {folder}", "failed to write {file}".
Result<void> save_relay_state(const std::optional<std::filesystem::path>& data_folder,
                              std::string_view business_token);

// The id under which this machine registers with the relay: the trimmed content of
// "relay-{device_type}-device-id.txt", or a new random UUID written there (a failed write is
// ignored: the id then lasts this run only). Never fails.
std::string load_or_create_device_id(const std::optional<std::filesystem::path>& data_folder,
                                     std::string_view device_type);

// shell-relay.log: one "[{unix seconds}] {message}" line per call, appended; failures are ignored.
// Past 10 MiB the log is renamed to shell-relay.log.1 and started anew.
std::filesystem::path relay_log_path(const std::optional<std::filesystem::path>& data_folder);
void append_relay_log(const std::optional<std::filesystem::path>& data_folder, std::string_view message);

}  // namespace brovanthe
