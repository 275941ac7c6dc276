/*
 * Checks that a second read through the cache opens just the files that changed, while its entries
 * stay equal to those of an uncached read of the same tree. Reads go through cache_ with reader_,
 * which notes the name of each file it opens; take_opened() then empties that record, so each step
 * is judged alone. Between steps let_folders_settle() lets the folder times grow old enough for
 * the short settle time. The suite runs once per settle time.
 */
#include "agents/store_file_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "fresh_store_read.h"
#include "platform/folder_walk.h"
#include "platform/text_file.h"
#include "test_support/eventually.h"
#include "test_support/temp_dir.h"

namespace brovanthe::agents {
namespace {

using test_support::TempDir;
using testing::fresh_store_entries;

// Reads "id cwd" from a file's text and remembers which files it opened.
class CountingReader {
 public:
  // The returned function keeps a pointer to this object, so the CountingReader must outlive the
  // reads that use it.
  StoreFileReader reader() {
    return [this](OpenStoreFile file) -> std::optional<AgentSessionEntry> {
      {
        // The lock covers just the insert, so threads do not wait for each other while they read
        // text.
        std::lock_guard lock(mutex_);
        // The name comes without its folder, which is why file names in these tests differ across
        // folders.
        opened_.insert(std::string(file.name));
      }
      auto text = platform::read_utf8_file(file.fd);
      auto space = text ? text->find(' ') : std::string::npos;
      // npos stands both for text that could not be read and for text without a space, so one
      // check covers both.
      if (space == std::string::npos) return std::nullopt;
      return AgentSessionEntry{TerminalTarget::Codex, text->substr(0, space), text->substr(space + 1),
                               file.mtime};
    };
  }

  std::set<std::string> take_opened() {
    std::lock_guard lock(mutex_);
    return std::exchange(opened_, {});
  }

 private:
  std::mutex mutex_;
  std::set<std::string> opened_;
};

// Public: the table's changes reach the fixture through a reference. The parameter is the cache's
// settle time: the default keeps no listing of the test's fresh folders, a short one keeps them.
class StoreFileCacheTest : public ::testing::TestWithParam<std::chrono::milliseconds> {
 public:
  void write(const std::string& relative, const std::string& text) {
    auto file = temp_.path() / relative;
    // Creating the parents lets a case add a whole new branch such as d9/deep. The temporary
    // stream closes at the end of its statement, so the text is on file before the next read.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // Reads through the cache and checks the result against a fresh read of every file.
  std::vector<AgentSessionEntry> read_checked(const std::string& when) {
    auto kept = cache_.read(temp_.path(), ".jsonl", reader_.reader(), 3);
    auto folders = platform::list_files_below(temp_.path(), ".jsonl");
    EXPECT_TRUE(kept.has_value() && folders.has_value()) << when;
    // The expectation above does not stop the test, so this return keeps an empty optional from
    // being dereferenced.
    if (!kept || !folders) return {};
    // A reader of its own keeps the comparison's openings out of reader_'s record.
    CountingReader fresh;
    EXPECT_EQ(*kept, fresh_store_entries(*folders, fresh.reader(), 1)) << when;
    return *kept;
  }

  // Waits until the folders changed so far count as settled with the short settle time: the clock
  // has passed their last change by more than that.
  void let_folders_settle() const {
    // The walk below does not yield the root itself, so its time is the starting value.
    std::int64_t last_change_ns = last_change_of(temp_.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_.path())) {
      if (entry.is_directory()) last_change_ns = std::max(last_change_ns, last_change_of(entry.path()));
    }
    // A folder last changed at 1000 ms counts as settled once the clock is past 1040 ms.
    const std::chrono::nanoseconds settled_at = std::chrono::nanoseconds(last_change_ns) + kShortSettleTime;
    EXPECT_TRUE(test_support::eventually(
        [&] { return std::chrono::system_clock::now().time_since_epoch() > settled_at; },
        std::chrono::seconds(10)));
  }

  static std::int64_t last_change_of(const std::filesystem::path& folder) {
    struct stat status {};
    EXPECT_EQ(::stat(folder.c_str(), &status), 0) << folder;
    const auto ns = [](const timespec& time) {
      // Widening to 64 bits comes before the multiplication; 1 s and 5 ns give 1'000'000'005.
      return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
    };
    // The status change time counts too, since it moves even when a modification time is set back.
    return std::max(ns(status.st_mtim), ns(status.st_ctim));
  }

  static constexpr std::chrono::milliseconds kShortSettleTime{40};

  TempDir temp_;
  StoreFileCache cache_{GetParam()};
  CountingReader reader_;
};

// Test names may hold only letters, digits and underscores, so 40 ms becomes "settle_40ms".
INSTANTIATE_TEST_SUITE_P(SettleTimes, StoreFileCacheTest,
                         ::testing::Values(StoreFileCache::kSettleTime, StoreFileCacheTest::kShortSettleTime),
                         [](const auto& info) {
                           return "settle_" + std::to_string(info.param.count()) + "ms";
                         });

TEST_P(StoreFileCacheTest, OpensOnlyTheFilesChangedSinceTheLastRead) {
  for (int i = 0; i < 40; ++i) {
    // File i lands in folder i % 4, so number 5 is d1/s5.jsonl; the cases below rely on these
    // paths.
    write("d" + std::to_string(i % 4) + "/s" + std::to_string(i) + ".jsonl",
          i % 9 == 0 ? "no entry" : "id" + std::to_string(i) + " /w/" + std::to_string(i));
  }
  read_checked("first read");
  EXPECT_EQ(reader_.take_opened().size(), 40u);

  let_folders_settle();
  read_checked("nothing changed");
  EXPECT_TRUE(reader_.take_opened().empty());

  struct Case {
    const char* name;
    std::function<void(StoreFileCacheTest&)> change;
    std::set<std::string> opened;
  };
  // The cases run in this order on one tree and build on each other: "folder removed" needs the d9
  // that "new folder" made.
  const Case cases[] = {
      {"appended to", [](auto& t) { t.write("d1/s1.jsonl", "id1 /w/1-longer"); }, {"s1.jsonl"}},
      {"entry gained by a file that had none",
       [](auto& t) { t.write("d0/s0.jsonl", "id0 /w/0"); },
       {"s0.jsonl"}},
      {"new file", [](auto& t) { t.write("d2/new.jsonl", "new /w/new"); }, {"new.jsonl"}},
      {"new folder", [](auto& t) { t.write("d9/deep/x.jsonl", "x /w/x"); }, {"x.jsonl"}},
      {"removed", [](auto& t) { std::filesystem::remove(t.temp_.path() / "d2/s2.jsonl"); }, {}},
      {"replaced by a renamed file",
       [](auto& t) {
         // The .txt name keeps this file out of the listing until the rename puts it in the place
         // of s3.jsonl.
         t.write("elsewhere.txt", "id3 /w/three");
         std::filesystem::rename(t.temp_.path() / "elsewhere.txt", t.temp_.path() / "d3/s3.jsonl");
       },
       {"s3.jsonl"}},
      {"renamed within its folder",
       [](auto& t) {
         std::filesystem::rename(t.temp_.path() / "d3/s7.jsonl", t.temp_.path() / "d3/s7b.jsonl");
       },
       {"s7b.jsonl"}},
      {"same size, modification time put back",
       [](auto& t) {
         const auto file = t.temp_.path() / "d1/s5.jsonl";
         struct stat before {};
         ASSERT_EQ(::stat(file.c_str(), &before), 0);
         // The new text has the 8 characters of the old "id5 /w/5", and the times are restored
         // below, so size and modification time both look unchanged; the status change time still
         // moves.
         t.write("d1/s5.jsonl", "id5 /w/X");
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
       },
       {"s5.jsonl"}},
      {"folder removed", [](auto& t) { std::filesystem::remove_all(t.temp_.path() / "d9"); }, {}},
  };
  for (const auto& c : cases) {
    c.change(*this);
    read_checked(c.name);
    EXPECT_EQ(reader_.take_opened(), c.opened) << c.name;
    // The next change then meets the listings kept from this read.
    let_folders_settle();
    read_checked(std::string(c.name) + ", read again");
    EXPECT_TRUE(reader_.take_opened().empty()) << c.name << ", read again";
  }
}

TEST_P(StoreFileCacheTest, AMissingRootHasNoEntriesAndAFileInItsPlaceHasNone) {
  // A missing root gives nullopt, while a root that is a file gives an empty list, so a caller can
  // tell the two apart.
  EXPECT_EQ(cache_.read(temp_.path() / "absent", ".jsonl", reader_.reader()), std::nullopt);
  write("file", "x /w/x");
  EXPECT_EQ(cache_.read(temp_.path() / "file", ".jsonl", reader_.reader()), std::vector<AgentSessionEntry>{});
}

}  // namespace
}  // namespace brovanthe::agents
