/*
 * Makes, alters and reads ZIP archives held as byte strings. make_zip and read_zip let libzip work
 * on memory buffers, while with_declared_size patches header bytes itself, going from the end
 * record through the central directory to the entry's local header. A check that fails ends in
 * fail(), which throws std::runtime_error.
 */
#include "fakes/zip_bytes.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <stdexcept>

namespace brovanthe::fakes {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("zip fixture: " + what); }

// Builds the number from its highest byte down: bytes 34 12 with width 2 give 0x12, then 0x1234.
// The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
std::uint32_t read_le(const std::string& bytes, std::size_t at, int width) {
  if (at + width > bytes.size()) fail("truncated");
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void write_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

}  // namespace

std::string make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) fail("buffer");
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) fail("open");
  // zip_close drops the archive's hold on the buffer; this extra reference keeps the written bytes
  // readable afterwards.
  zip_source_keep(buffer);
  for (const ZipEntry& entry : entries) {
    // With 0 as the last argument libzip neither copies nor frees the contents. They are read in
    // zip_close, so `entries` must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) fail("add " + entry.name);
    if (entry.symbolic_link) {
      // The upper 16 bits of the attributes hold the Unix mode: 0120777 is 0xA1FF, stored as
      // 0xA1FF0000.
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
  }
  if (zip_close(archive) < 0) fail("close");
  std::string bytes;
  zip_stat_t stat;
  if (zip_source_open(buffer) < 0 || zip_source_stat(buffer, &stat) < 0) fail("reopen");
  bytes.resize(stat.size);
  if (zip_source_read(buffer, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) fail("read");
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

std::string with_declared_size(std::string archive, const std::string& name, std::uint32_t size) {
  // The end record of an archive without a comment is its last 22 bytes.
  if (archive.size() < 22) fail("no end record");
  const std::size_t end = archive.size() - 22;
  if (archive.compare(end, 4, "PK\x05\x06") != 0) fail("no end record");
  std::size_t central = read_le(archive, end + 16, 4);
  for (std::uint32_t entry = 0; entry < read_le(archive, end + 10, 2); ++entry) {
    if (archive.compare(central, 4, "PK\x01\x02") != 0) fail("central header");
    const std::size_t name_length = read_le(archive, central + 28, 2);
    if (archive.compare(central + 46, name_length, name) == 0 && name_length == name.size()) {
      const std::size_t local = read_le(archive, central + 42, 4);
      if (archive.compare(local, 4, "PK\x03\x04") != 0) fail("local header");
      // The size fields are overwritten in place, so offsets, compressed data and checksum stay as
      // they were. With repeated names the first entry is the one changed.
      write_le32(archive, central + 24, size);
      write_le32(archive, local + 22, size);
      return archive;
    }
    // A central header has 46 fixed bytes, then name, extra field and comment: "a.txt" with
    // neither of the last two moves on by 51.
    central += 46 + name_length + read_le(archive, central + 30, 2) + read_le(archive, central + 32, 2);
  }
  fail("no entry " + name);
}

std::map<std::string, std::string> read_zip(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (buffer == nullptr) fail("buffer");
  zip_t* archive = zip_open_from_source(buffer, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    // A failed open leaves the source with the caller, so it is freed before throwing.
    zip_source_free(buffer);
    fail("not an archive");
  }
  std::map<std::string, std::string> files;
  for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
    const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
    if (name.ends_with('/')) continue;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) fail("open " + name);
    std::string contents;
    char chunk[4096];
    for (zip_int64_t count; (count = zip_fread(file, chunk, sizeof chunk)) > 0;)
      contents.append(chunk, count);
    zip_fclose(file);
    // When a name occurs twice, the later entry replaces the earlier.
    files[name] = std::move(contents);
  }
  // Closes without writing anything back and releases the source too.
  zip_discard(archive);
  return files;
}

}  // namespace brovanthe::fakes
