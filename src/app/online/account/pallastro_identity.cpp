/*
 * Converts the identity between its struct and a small JSON file. Reading goes through
 * kIdentityShape and writing through append_member, so the keys in both places must agree or a
 * saved file could not be read back. An absent file is an ordinary result, while a damaged one is
 * an error, and callers depend on that difference to decide whether there is a file to preserve.
 */
#include "app/online/account/pallastro_identity.h"

#include <system_error>

#include "json/compact_json_writer.h"
#include "json/record_reader.h"
#include "platform/atomic_file.h"
#include "platform/make_folders.h"
#include "platform/text_file.h"

namespace brovanthe {
namespace {

// Only machine_name may be missing. A member that is present but empty still reads, which is why
// usable() is checked separately.
constexpr auto kIdentityShape = json_record<PallastroIdentity>(
    "struct PallastroIdentity", json_field<&PallastroIdentity::machine_id>("machine_id"),
    json_defaulted_field<&PallastroIdentity::machine_name>("machine_name"),
    json_field<&PallastroIdentity::member_id>("member_id"), json_field<&PallastroIdentity::token>("token"));

void append_member(std::string& out, std::string_view key, const std::string& value, bool last) {
  out += "  ";
  append_json_string(out, key);
  out += ": ";
  append_json_string(out, value);
  // JSON allows no comma after the last member, so the caller has to say which one that is.
  out += last ? "\n" : ",\n";
}

}  // namespace

std::string pallastro_identity_text(const PallastroIdentity& identity) {
  std::string text = "{\n";
  append_member(text, "machine_id", identity.machine_id, false);
  append_member(text, "machine_name", identity.machine_name, false);
  append_member(text, "member_id", identity.member_id, false);
  append_member(text, "token", identity.token, true);
  text += "}";
  return text;
}

Result<std::optional<PallastroIdentity>> read_pallastro_identity(const std::filesystem::path& file) {
  std::error_code ignored;
  // Looks at the link itself, so a dangling link is not taken for an absent file but goes on to
  // the read. Other status errors are ignored here because the read that follows meets the file
  // itself.
  if (std::filesystem::symlink_status(file, ignored).type() == std::filesystem::file_type::not_found) {
    return std::optional<PallastroIdentity>();
  }
  auto text = platform::read_utf8_file(file);
  if (!text) return std::move(text).error();
  JsonReader in(*text);
  PallastroIdentity identity;
  // expect_end refuses text after the object, so a file with trailing remains is an error and not
  // a partly accepted identity.
  if (!read_record(in, kIdentityShape, identity) || !in.expect_end()) {
    return Error("failed to read " + file.string(), Error(in.error().text()));
  }
  return std::optional<PallastroIdentity>(std::move(identity));
}

Result<void> save_pallastro_identity(const std::filesystem::path& file, const PallastroIdentity& identity) {
  // The folder has to exist before the write, as on a first run it may not be there yet.
  if (auto made = platform::make_folders(file.parent_path()); !made) return made;
  return platform::write_file_atomically(file, pallastro_identity_text(identity),
                                         platform::FileAccess::secret);
}

}  // namespace brovanthe
