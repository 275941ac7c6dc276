#include "terminal_core/agents/store_file_reads.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "terminal_core/agents/session_time.h"

namespace brovanthe::agents {
namespace {

constexpr std::size_t kMaxReadThreads = 8;
// Files per task: enough to pay for opening the folder once per task.
constexpr std::size_t kFilesPerTask = 32;

// A run of files of one folder, read under one descriptor of that folder.
struct ReadTask {
  const StoreFolder* folder;
  std::size_t first_name;
  std::size_t name_count;
  std::size_t first_slot;
};

std::vector<ReadTask> split_into_tasks(const std::vector<StoreFolder>& folders, std::size_t& file_count) {
  std::vector<ReadTask> tasks;
  file_count = 0;
  for (const auto& folder : folders) {
    for (std::size_t first = 0; first < folder.file_names.size(); first += kFilesPerTask) {
      auto count = std::min(kFilesPerTask, folder.file_names.size() - first);
      tasks.push_back({&folder, first, count, file_count});
      file_count += count;
    }
  }
  return tasks;
}

platform::UniqueFd open_in_folder(int folder_fd, const char* name) {
  // O_NOFOLLOW and the plain-file check below: the entry may have changed since
  // it was listed. O_NONBLOCK keeps a FIFO put in its place from blocking the open.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  // Reading the store must not write access times back to it; only the
  // file's owner may ask for that.
  int fd = ::openat(folder_fd, name, kFlags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = ::openat(folder_fd, name, kFlags);
  return platform::UniqueFd(fd);
}

std::optional<OpenStoreFile> open_store_file(int folder_fd, const std::string& name) {
  auto fd = open_in_folder(folder_fd, name.c_str());
  if (!fd.valid()) return std::nullopt;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  auto mtime = saturating_time(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
  return OpenStoreFile{std::move(fd), name, mtime};
}

void run_task(const ReadTask& task, const StoreFileReader& read,
              std::vector<std::optional<AgentSessionEntry>>& slots) {
  platform::UniqueFd folder(
      ::open(task.folder->path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return;
  for (std::size_t i = 0; i < task.name_count; ++i) {
    auto file = open_store_file(folder.get(), task.folder->file_names[task.first_name + i]);
    if (file) slots[task.first_slot + i] = read(std::move(*file));
  }
}

}  // namespace

std::size_t store_read_threads() {
  // The processors this process may run on, which a container or taskset may
  // have cut below the machine's count.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::size_t processors = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                               ? static_cast<std::size_t>(CPU_COUNT(&allowed))
                               : std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(processors, 1, kMaxReadThreads);
}

std::vector<AgentSessionEntry> read_store_files(const std::vector<StoreFolder>& folders,
                                                const StoreFileReader& read, std::size_t threads) {
  std::size_t file_count = 0;
  auto tasks = split_into_tasks(folders, file_count);
  // One slot per file, so the threads' results come out in the listing's order.
  std::vector<std::optional<AgentSessionEntry>> slots(file_count);
  std::atomic<std::size_t> next_task{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (auto i = next_task++; i < tasks.size(); i = next_task++) run_task(tasks[i], read, slots);
    } catch (...) {
      next_task = tasks.size();
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    auto helper_count = std::min(threads, tasks.size());
    for (std::size_t i = 1; i < helper_count; ++i) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to be had: the ones running, the caller's included, do the rest
      }
    }
    work();
  }
  if (failure) std::rethrow_exception(failure);

  std::vector<AgentSessionEntry> entries;
  for (auto& slot : slots) {
    if (slot) entries.push_back(std::move(*slot));
  }
  return entries;
}

}  // namespace brovanthe::agents
