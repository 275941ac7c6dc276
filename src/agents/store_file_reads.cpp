#include "agents/store_file_reads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "agents/session_time.h"
#include "platform/open_for_reading.h"
#include "platform/processor_count.h"

namespace brovanthe::agents {
namespace {

constexpr std::size_t kMaxReadThreads = 8;
// Files per task: enough to pay for opening the folder once per task.
constexpr std::size_t kFilesPerTask = 32;

// A run of files of one folder, read under one descriptor of that folder.
struct ReadTask {
  const platform::FolderFiles* folder;
  std::size_t first_name;
  std::size_t name_count;
  std::size_t first_slot;
};

std::vector<ReadTask> split_into_tasks(const std::vector<platform::FolderFiles>& folders,
                                       std::size_t& file_count) {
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

std::optional<OpenStoreFile> open_store_file(const platform::UniqueFd& folder, const std::string& name) {
  // The entry may have changed since it was listed: a link or anything but a
  // plain file in its place is skipped. Reading the store must not write
  // access times back to it.
  auto file = platform::open_regular_file_in(folder, name, {.follow_links = false, .keep_access_time = true});
  if (!file) return std::nullopt;
  return OpenStoreFile{std::move(file->fd), name,
                       saturating_time(file->modified.tv_sec, file->modified.tv_nsec)};
}

void run_task(const ReadTask& task, const StoreFileReader& read, std::vector<StoreFileRead>& slots) {
  auto folder = platform::open_folder(task.folder->path);
  if (!folder) return;
  for (std::size_t i = 0; i < task.name_count; ++i) {
    auto file = open_store_file(*folder, task.folder->file_names[task.first_name + i]);
    if (!file) continue;
    StoreFileRead& slot = slots[task.first_slot + i];
    slot.opened = true;
    slot.entry = read(std::move(*file));
  }
}

}  // namespace

std::size_t store_read_threads() {
  return std::clamp<std::size_t>(platform::usable_processor_count(), 1, kMaxReadThreads);
}

std::vector<StoreFileRead> read_each_store_file(const std::vector<platform::FolderFiles>& folders,
                                                const StoreFileReader& read, std::size_t threads) {
  std::size_t file_count = 0;
  auto tasks = split_into_tasks(folders, file_count);
  // One slot per file, so the threads' results come out in the listing's order.
  std::vector<StoreFileRead> slots(file_count);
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
  return slots;
}

}  // namespace brovanthe::agents
