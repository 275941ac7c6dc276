/*
 * Resolves a program name to a file by trying the folders of a search path in order until one
 * holds it. Names that are empty or hold a NUL fail first, and a name with a slash is returned
 * without checking that it exists.
 */
#include "platform/program_lookup.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brovanthe::platform {
namespace {

std::string default_search_path() {
  // Without a buffer confstr only returns the size it needs, or 0 when there is no value.
  std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (path.empty()) return "/usr/bin:/bin";
  ::confstr(_CS_PATH, path.data(), path.size());
  path.pop_back();  // confstr counts the terminating NUL
  return path;
}

bool is_executable_file(const std::filesystem::path& candidate) {
  struct stat info {};
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

Result<std::string> find_program(std::string_view program, std::optional<std::string_view> search_path,
                                 const std::filesystem::path& working_folder) {
  if (program.empty()) return Error("no program given");
  if (program.find('\0') != std::string_view::npos) return Error("the program name holds a NUL byte");
  if (program.find('/') != std::string_view::npos) return std::string(program);

  std::string fallback;
  if (!search_path) {
    fallback = default_search_path();
    search_path = fallback;
  }
  std::string_view rest = *search_path;
  while (true) {
    auto separator = rest.find(':');
    std::filesystem::path folder(std::string(rest.substr(0, separator)));
    // An absolute folder replaces working_folder in this join. With /work as the working folder,
    // the search path "/bin::tools" tries /bin, /work and /work/tools in turn.
    auto candidate = working_folder / folder / std::string(program);
    if (is_executable_file(candidate)) return candidate.string();
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
  }
  return Error(fmt::format("program `{}` not found on PATH", program));
}

}  // namespace brovanthe::platform
