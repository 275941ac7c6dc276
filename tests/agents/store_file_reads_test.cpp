/*
 * Checks that reading listed store files on several threads gives the same entries in the same
 * order as one thread, and that a reader's exception reaches the caller. SetUp writes the files,
 * lists them into folders_ and then removes one, so the list names a file that is no longer there.
 */
#include "agents/store_file_reads.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "agents/session_time.h"
#include "fresh_store_read.h"
#include "platform/text_file.h"
#include "test_support/temp_dir.h"

namespace brovanthe::agents {
namespace {

using test_support::TempDir;
using testing::fresh_store_entries;

// The entry a file names in its text, "id cwd".
std::optional<AgentSessionEntry> entry_named_inside(OpenStoreFile file) {
  auto text = platform::read_utf8_file(file.fd);
  auto space = text ? text->find(' ') : std::string::npos;
  if (space == std::string::npos) return std::nullopt;
  return AgentSessionEntry{TerminalTarget::Codex, text->substr(0, space), text->substr(space + 1),
                           file.mtime};
}

class StoreFileReadsTest : public ::testing::Test {
 protected:
  // Several folders of many files, some of which yield no entry, some share an id.
  void SetUp() override {
    for (int folder = 0; folder < 5; ++folder) {
      for (int file = 0; file < 150; ++file) {
        auto path = temp_.path() / ("f" + std::to_string(folder)) / ("s" + std::to_string(file) + ".jsonl");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path);
        // In each folder the files 0, 7, ... 147 stay empty and yield no entry. Ids wrap at 400,
        // so f0/s1 and f2/s101 both hold id1.
        if (file % 7 != 0) out << "id" << (folder * 150 + file) % 400 << " /w/" << folder << '/' << file;
      }
    }
    auto listed = platform::list_files_below(temp_.path(), ".jsonl");
    ASSERT_TRUE(listed.has_value());
    folders_ = std::move(*listed);
    // Listed, then gone: skipped without disturbing the rest.
    std::filesystem::remove(temp_.path() / "f2" / "s3.jsonl");
  }

  TempDir temp_;
  std::vector<platform::FolderFiles> folders_;
};

TEST_F(StoreFileReadsTest, ThreadsGiveTheEntriesOfOneByOneInTheSameOrder) {
  auto one_by_one = fresh_store_entries(folders_, entry_named_inside, 1);
  // 750 files less 110 empty ones and the removed f2/s3, which had an entry, leave 639.
  ASSERT_EQ(one_by_one.size(), 5u * 150 - 5 * 22 - 1);
  // The counts go from fewer threads than the five folders to far more.
  for (std::size_t threads : {2u, 3u, 8u, 64u}) {
    EXPECT_EQ(fresh_store_entries(folders_, entry_named_inside, threads), one_by_one)
        << threads << " threads";
  }
}

TEST_F(StoreFileReadsTest, ReaderFailureReachesTheCallerAfterAllThreadsStop) {
  auto failing = [](OpenStoreFile file) -> std::optional<AgentSessionEntry> {
    // Each of the five folders has an s77.jsonl, so more than one thread may throw; the caller
    // still gets one exception.
    if (file.name == "s77.jsonl") throw std::runtime_error("reader failed");
    return entry_named_inside(std::move(file));
  };
  EXPECT_THROW(fresh_store_entries(folders_, failing, 4), std::runtime_error);
}

}  // namespace
}  // namespace brovanthe::agents
