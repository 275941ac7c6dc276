#include "fakes/zip_bytes.h"

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>

namespace brovanthe::fakes {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("zip fixture: " + what); }

}  // namespace

std::string make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) fail("buffer");
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) fail("open");
  zip_source_keep(buffer);
  for (const ZipEntry& entry : entries) {
    zip_source_t* data = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) fail("add " + entry.name);
    if (entry.symbolic_link) {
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

std::map<std::string, std::string> read_zip(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (buffer == nullptr) fail("buffer");
  zip_t* archive = zip_open_from_source(buffer, ZIP_RDONLY, &error);
  if (archive == nullptr) {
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
    files[name] = std::move(contents);
  }
  zip_discard(archive);
  return files;
}

}  // namespace brovanthe::fakes
