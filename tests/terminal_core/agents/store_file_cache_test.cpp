/*
 * Checks that a cache of agent session entries reopens just the store files that changed, yet
 * still returns what a full read would. The fixture writes files below a temporary folder, lists
 * them and reads the listing through one cache that lives for the whole test. A counting reader
 * passed to that cache notes the names it opens, and each result is compared with an uncached read
 * made by a second reader. The changes in the table pile up on the same tree, so the noted names
 * must be taken after each read, before the next change.
 */
#include "terminal_core/agents/store_file_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/text_file.h"
#include "test_support/temp_dir.h"

namespace brovanthe::agents {
namespace {

using test_support::TempDir;

// Reads "id cwd" from a file's text and remembers which files it opened.
class CountingReader {
 public:
  StoreFileReader reader() {
    return [this](OpenStoreFile file) -> std::optional<AgentSessionEntry> {
      {
        // Held just for the insert, so callbacks on several threads can share the set while the
        // files are read outside the lock.
        std::lock_guard lock(mutex_);
        opened_.insert(std::string(file.name));
      }
      auto text = platform::read_utf8_file(file.fd);
      auto space = text ? text->find(' ') : std::string::npos;
      // An unreadable file and a text without a space both end up as npos, and so give no entry.
      if (space == std::string::npos) return std::nullopt;
      return AgentSessionEntry{TerminalTarget::Codex, text->substr(0, space), text->substr(space + 1),
                               file.mtime};
    };
  }

  // Hands over the names and leaves the set empty, so each check sees the opens since the previous
  // call.
  std::set<std::string> take_opened() {
    std::lock_guard lock(mutex_);
    return std::exchange(opened_, {});
  }

 private:
  std::mutex mutex_;
  std::set<std::string> opened_;
};

// Public: the table's changes reach the fixture through a reference.
class StoreFileCacheTest : public ::testing::Test {
 public:
  void write(const std::string& relative, const std::string& text) {
    auto file = temp_.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  std::vector<platform::FolderFiles> listing() {
    auto listed = platform::list_files_below(temp_.path(), ".jsonl");
    EXPECT_TRUE(listed.has_value());
    return listed.value_or(std::vector<platform::FolderFiles>{});
  }

  // Reads through the cache and checks the result against a fresh read of every file.
  std::vector<AgentSessionEntry> read_checked(const std::string& when) {
    // One listing feeds both reads, so they compare the same files. The second reader keeps the
    // uncached opens out of reader_.
    auto folders = listing();
    auto kept = cache_.read(folders, reader_.reader(), 3);
    CountingReader fresh;
    EXPECT_EQ(kept, read_store_files(folders, fresh.reader(), 1)) << when;
    return kept;
  }

  TempDir temp_;
  StoreFileCache cache_;
  CountingReader reader_;
};

TEST_F(StoreFileCacheTest, OpensOnlyTheFilesChangedSinceTheLastRead) {
  for (int i = 0; i < 40; ++i) {
    // File number i lies in folder i % 4, so s5 is in d1, as the paths in the table expect. Names
    // must differ across folders too, because opened files are noted without their folder.
    write("d" + std::to_string(i % 4) + "/s" + std::to_string(i) + ".jsonl",
          i % 9 == 0 ? "no entry" : "id" + std::to_string(i) + " /w/" + std::to_string(i));
  }
  read_checked("first read");
  EXPECT_EQ(reader_.take_opened().size(), 40u);

  read_checked("nothing changed");
  EXPECT_TRUE(reader_.take_opened().empty());

  struct Case {
    const char* name;
    std::function<void(StoreFileCacheTest&)> change;
    std::set<std::string> opened;
  };
  const Case cases[] = {
      {"appended to", [](auto& t) { t.write("d1/s1.jsonl", "id1 /w/1-longer"); }, {"s1.jsonl"}},
      {"entry gained by a file that had none", [](auto& t) { t.write("d0/s0.jsonl", "id0 /w/0"); },
       {"s0.jsonl"}},
      {"new file", [](auto& t) { t.write("d2/new.jsonl", "new /w/new"); }, {"new.jsonl"}},
      {"new folder", [](auto& t) { t.write("d9/deep/x.jsonl", "x /w/x"); }, {"x.jsonl"}},
      {"removed", [](auto& t) { std::filesystem::remove(t.temp_.path() / "d2/s2.jsonl"); }, {}},
      {"replaced by a renamed file",
       [](auto& t) {
         // The .txt name keeps this file out of the .jsonl listing until the rename puts it in
         // place of s3.
         t.write("elsewhere.txt", "id3 /w/three");
         std::filesystem::rename(t.temp_.path() / "elsewhere.txt", t.temp_.path() / "d3/s3.jsonl");
       },
       {"s3.jsonl"}},
      {"same size, modification time put back",
       [](auto& t) {
         const auto file = t.temp_.path() / "d1/s5.jsonl";
         struct stat before {};
         // A failed ASSERT leaves just this lambda, and the loop over the cases goes on.
         ASSERT_EQ(::stat(file.c_str(), &before), 0);
         // "/w/X" is as long as the "/w/5" it replaces. With the times put back as well, size and
         // modification time no longer tell the two versions apart; the inode's change time, which
         // utimensat cannot set back, still does.
         t.write("d1/s5.jsonl", "id5 /w/X");
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
       },
       {"s5.jsonl"}},
  };
  for (const auto& c : cases) {
    c.change(*this);
    read_checked(c.name);
    EXPECT_EQ(reader_.take_opened(), c.opened) << c.name;
    // The second read shows that the cache took in the change, and did not merely notice it.
    read_checked(std::string(c.name) + ", read again");
    EXPECT_TRUE(reader_.take_opened().empty()) << c.name << ", read again";
  }
}

}  // namespace
}  // namespace brovanthe::agents
