/*
 * Walks a folder tree with fts and hands each regular file, with its modification time, to a
 * callback that can stop the walk.
 */
#include "terminal_core/agents/store_walker.h"

#include <fts.h>
#include <sys/stat.h>

#include <memory>

#include "terminal_core/agents/session_time.h"

namespace brovanthe::agents {
namespace {

struct FtsCloser {
  void operator()(FTS* fts) const { fts_close(fts); }
};

}  // namespace

bool walk_plain_files(const std::filesystem::path& root,
                      const std::function<WalkStep(const StoreFile&)>& visit) {
  struct stat root_status {};
  // The only case that returns false. A root that exists but yields no files, for whatever reason,
  // returns true without a visit.
  if (::lstat(root.c_str(), &root_status) != 0) return false;

  std::string root_text = root.string();
  char* roots[] = {root_text.data(), nullptr};
  // FTS_NOCHDIR: the working directory is the whole process's, and callers run on many threads.
  std::unique_ptr<FTS, FtsCloser> walk(fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr));
  if (!walk) return true;
  while (FTSENT* entry = fts_read(walk.get())) {
    // Passes over folders, unreadable entries and symbolic links, which FTS_PHYSICAL reports as
    // themselves. A root that is itself a link therefore yields nothing.
    if (entry->fts_info != FTS_F) continue;
    std::filesystem::path path(entry->fts_path);
    const auto& modified = entry->fts_statp->st_mtim;
    if (visit(StoreFile{path, saturating_time(modified.tv_sec, modified.tv_nsec)}) == WalkStep::Stop) break;
  }
  return true;
}

}  // namespace brovanthe::agents
