/*
 * Walks a folder tree without following symbolic links and gathers, folder by folder, the plain
 * files with one extension. The root is checked and opened first; each folder is then listed
 * through its descriptor, and its subfolders go on a stack of paths.
 */
#include "platform/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "platform/open_for_reading.h"

namespace brovanthe::platform {
namespace {

struct DirCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

enum class EntryKind { PlainFile, Folder, Other };

// The listing's own type when the file system gives one, saving a stat per entry.
EntryKind kind_of(DIR* folder, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG:
      return EntryKind::PlainFile;
    case DT_DIR:
      return EntryKind::Folder;
    case DT_UNKNOWN:
      // Some file systems give no type in the listing, so only these entries cost a stat.
      break;
    default:
      return EntryKind::Other;
  }
  struct stat status {};
  // A link is judged as itself and so counts as Other, as does an entry that vanished since it was
  // listed.
  if (::fstatat(::dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
  if (S_ISREG(status.st_mode)) return EntryKind::PlainFile;
  if (S_ISDIR(status.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

bool has_extension(std::string_view name, std::string_view extension) {
  // What follows the stem is the extension with its dot: "a.tar.gz" gives ".gz", while a file
  // named ".jsonl" is all stem and has none.
  auto stem = file_stem(name);
  return name.substr(stem.size()) == extension;
}

}  // namespace

std::optional<FolderEntries> list_folder_entries(UniqueFd fd, std::string_view extension) {
  std::unique_ptr<DIR, DirCloser> folder(::fdopendir(fd.get()));
  if (!folder) return std::nullopt;
  // fdopendir takes the descriptor over only when it succeeds. Releasing it earlier would leak it
  // on failure; keeping it would close it twice.
  fd.release();  // the listing owns it now
  FolderEntries entries;
  while (const dirent* entry = ::readdir(folder.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    switch (kind_of(folder.get(), *entry)) {
      case EntryKind::PlainFile:
        // The name points into readdir's buffer, which the next call may overwrite, so the lists
        // store copies.
        if (has_extension(name, extension)) entries.file_names.emplace_back(name);
        break;
      case EntryKind::Folder:
        entries.folder_names.emplace_back(name);
        break;
      case EntryKind::Other:
        break;
    }
  }
  return entries;
}

std::string_view file_stem(std::string_view name) {
  auto dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension. This covers "." too, but the last dot of
  // ".." is at 1, so it needs its own test.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return name;
  return name.substr(0, dot);
}

std::optional<UniqueFd> open_walk_root(const std::filesystem::path& root) {
  struct stat root_status {};
  if (::lstat(root.c_str(), &root_status) != 0) return std::nullopt;
  // lstat describes a link rather than its target, so a link to a folder stops here as well.
  if (!S_ISDIR(root_status.st_mode)) return UniqueFd();
  auto fd = open_folder(root);
  return fd ? std::move(*fd) : UniqueFd();
}

std::optional<std::vector<FolderFiles>> list_files_below(const std::filesystem::path& root,
                                                         std::string_view extension) {
  auto root_fd = open_walk_root(root);
  if (!root_fd) return std::nullopt;
  std::vector<FolderFiles> folders;
  if (!root_fd->valid()) return folders;
  // Depth first, folders in listing order; paths, not open folders, wait on
  // the stack, so a deep or wide tree holds one descriptor at a time.
  std::vector<std::filesystem::path> pending{root};
  while (!pending.empty()) {
    // Moved out before the pop, since the pushes below may reallocate the stack.
    auto path = std::move(pending.back());
    pending.pop_back();
    // The root is listed through the descriptor that its check opened.
    Result<UniqueFd> fd = root_fd->valid() ? Result<UniqueFd>(std::move(*root_fd)) : open_folder(path);
    if (!fd) continue;
    auto entries = list_folder_entries(std::move(*fd), extension);
    if (!entries) continue;
    // Pushed in reverse because the stack gives back the last first: with a and b listed, b goes
    // in before a, and a is walked first.
    for (auto name = entries->folder_names.rbegin(); name != entries->folder_names.rend(); ++name) {
      pending.push_back(path / *name);
    }
    // Comes after the loop, which still needs the path to build the subfolders' paths.
    folders.push_back({std::move(path), std::move(entries->file_names)});
  }
  return folders;
}

}  // namespace brovanthe::platform
