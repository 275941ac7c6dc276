/*
 * Runs store_uploaded_image on real folders below a temporary root. Fake JPEGs go in as base64
 * text, and the tests check the returned path or error and what is left on disk. The clock is
 * passed in and stands still, so whole file names can be predicted and collisions forced. The
 * fixture supplies a session folder, which is tried first, and a data folder for when the session
 * folder is absent or cannot hold uploads; some tests block, remove or reset these before the
 * call.
 */
#include "uploads/upload_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/base64.h"
#include "test_support/folder_contents.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;
using test_support::folder_entries;
using test_support::read_file;

constexpr std::uint64_t kMillis = 1'700'000'000'123;

// The lambda holds its own copy of the number, so it may outlive this call, and it gives the same
// instant however often it is asked.
UploadClock clock_at(std::uint64_t millis) {
  return [millis] { return system_clock::time_point(std::chrono::milliseconds(millis)); };
}

// A JPEG signature followed by `size - 3` bytes that tell images apart.
std::string jpeg(std::size_t size, char fill = 'j') {
  std::string bytes(size, fill);
  // Overwrites the first three bytes, so the length stays `size` only from 3 upwards; a smaller
  // size would still give three bytes.
  bytes.replace(0, 3, "\xFF\xD8\xFF");
  return bytes;
}

// Only the session folder is created up front. Both upload folders are missing until a test or the
// code under test makes them, which is what lets the refusal test prove that nothing was created.
class UploadStoreTest : public ::testing::Test {
 protected:
  UploadStoreTest() { fs::create_directories(session_); }

  fs::path session_uploads() const { return session_ / ".brovanthe-uploads"; }
  fs::path data_uploads() const { return root_.path() / "appdata" / "brovanthe" / "uploads"; }

  // Must stay the first member: the two paths below are built from it, and members are initialised
  // in the order of declaration.
  test_support::TempDir root_;
  fs::path session_ = root_.path() / "session";
  std::optional<fs::path> data_folder_ = root_.path() / "appdata" / "brovanthe";
};

TEST_F(UploadStoreTest, StoresInTheSessionFolderUnderTheNamingRule) {
  struct Case {
    std::string sent;
    std::string stored;
  };
  const Case cases[] = {
      {"Screen Shot 2024.PNG", "screen-shot-2024-T.jpg"},
      // A name too long for the file system is cut short, not refused.
      {std::string(300, 'a') + ".jpg", std::string(226, 'a') + "-T.jpg"},
      {".jpg", "image-T.jpg"},
      {"-x-.jpeg", "x-T.jpg"},
      {"\xE6\x88\xAA\xE5\x9B\xBE.png", "image-T.jpg"},
      {"a.b.c.png", "a-b-c-T.jpg"},
      {"photo", "photo-T.jpg"},
      {"C:\\x\\y.jpg", "c--x-y-T.jpg"},
      {"../../outside.jpg", "outside-T.jpg"},
  };
  std::uint64_t millis = kMillis;
  for (const auto& c : cases) {
    ++millis;  // one millisecond each, so that the two "image" rows do not collide
    // Takes the fill byte from the sent name, so `sent` must not be empty in this table.
    const std::string image = jpeg(64, c.sent.front());
    std::string expected_name(c.stored);
    // Stems come out in lower case, so the first capital T is the placeholder. In the first row
    // "screen-shot-2024-T.jpg" becomes "screen-shot-2024-1700000000124.jpg".
    expected_name.replace(expected_name.find('T'), 1, std::to_string(millis));

    const auto stored =
        store_uploaded_image(session_, data_folder_, c.sent, encode_base64(image), clock_at(millis));

    ASSERT_TRUE(stored) << c.sent << ": " << stored.error().chain();
    EXPECT_EQ(*stored, session_uploads() / expected_name) << c.sent;
    EXPECT_EQ(read_file(*stored), image) << c.sent;
  }
  EXPECT_EQ(folder_entries(session_uploads()).size(), std::size(cases)) << "no temporary file stays";
}

TEST_F(UploadStoreTest, AcceptsTheLimitsAndSurroundingWhiteSpace) {
  struct Case {
    std::string_view what;
    std::string image;
    std::string text;
  };
  const std::string small = jpeg(100);
  const Case cases[] = {
      {"exactly 5 MiB", jpeg(5'242'880), encode_base64(jpeg(5'242'880))},
      {"just the signature", jpeg(3), encode_base64(jpeg(3))},
      {"spaces and line feeds around", small, " \n\t" + encode_base64(small) + "\r\n "},
      {"Unicode white space around", small, "\xC2\xA0\xE3\x80\x80" + encode_base64(small) + "\xE2\x80\xA8"},
  };
  std::uint64_t millis = kMillis;
  for (const auto& c : cases) {
    const auto stored = store_uploaded_image(session_, data_folder_, "shot.jpg", c.text, clock_at(++millis));
    ASSERT_TRUE(stored) << c.what << ": " << stored.error().chain();
    EXPECT_EQ(read_file(*stored), c.image) << c.what;
  }
}

TEST_F(UploadStoreTest, RefusesBadImagesWithoutCreatingAnything) {
  struct Case {
    std::string_view what;
    std::string text;
    std::string_view message;
  };
  const std::string text = encode_base64(jpeg(100));
  // The two size rows reach different checks. 5,242,881 bytes are exactly 1,747,627 groups of
  // three and encode to 6,990,508 characters, the same length as for the permitted 5,242,880
  // bytes, so only the decoded size can tell them apart. The row with 6,990,509 characters is one
  // past that length. For the trailing bits, 100 bytes leave one byte over, so the text ends in
  // "=="; "B" has the value 1, which sets a bit that this last byte does not use.
  const Case cases[] = {
      {"line feed inside", text.substr(0, 40) + "\n" + text.substr(40), "failed to decode uploaded jpg"},
      {"missing padding", encode_base64(jpeg(100)).substr(0, text.find('=')),
       "failed to decode uploaded jpg"},
      {"non-zero trailing bits", text.substr(0, text.size() - 3) + "B==", "failed to decode uploaded jpg"},
      {"data URL", "data:image/jpeg;base64," + text, "failed to decode uploaded jpg"},
      {"one byte over 5 MiB", encode_base64(jpeg(5'242'881)), "uploaded jpg is too large"},
      // Refused by its length alone: it is not even base64.
      {"text longer than 5 MiB encoded", std::string(6'990'509, '!'), "uploaded jpg is too large"},
      {"two signature bytes", encode_base64("\xFF\xD8"), "uploaded file is not a jpg image"},
      {"PNG", encode_base64("\x89PNG\r\n\x1A\n0000"), "uploaded file is not a jpg image"},
      {"empty", "", "uploaded file is not a jpg image"},
  };
  // Without padding, find would return npos and substr would keep the whole text, so the "missing
  // padding" row would hold a valid image.
  ASSERT_NE(text.find('='), std::string::npos) << "the image size must need padding";
  for (const auto& c : cases) {
    const auto stored = store_uploaded_image(session_, data_folder_, "shot.jpg", c.text, clock_at(kMillis));
    ASSERT_FALSE(stored) << c.what;
    EXPECT_EQ(stored.error().message(), c.message) << c.what;
    EXPECT_FALSE(fs::exists(session_uploads())) << c.what;
    EXPECT_FALSE(fs::exists(data_uploads())) << c.what;
  }
}

TEST_F(UploadStoreTest, FallsBackToTheDataFolderWhenTheSessionFolderCannotHoldUploads) {
  // A plain file under the folder's name stops the folder from being created, even for root, which
  // permissions would not. The temporary stream closes the file at the end of this statement.
  std::ofstream(session_uploads()) << "a file where the folder should be";
  const std::string image = jpeg(10);

  const auto stored =
      store_uploaded_image(session_, data_folder_, "shot.jpg", encode_base64(image), clock_at(kMillis));

  ASSERT_TRUE(stored) << stored.error().chain();
  EXPECT_EQ(*stored, data_uploads() / "shot-1700000000123.jpg");
  EXPECT_TRUE(stored->is_absolute());
  EXPECT_EQ(read_file(*stored), image);
}

TEST_F(UploadStoreTest, UsesTheDataFolderWithoutASessionFolder) {
  const auto stored = store_uploaded_image(std::nullopt, data_folder_, "shot.jpg", encode_base64(jpeg(10)),
                                           clock_at(kMillis));
  ASSERT_TRUE(stored) << stored.error().chain();
  EXPECT_EQ(stored->parent_path(), data_uploads());
}

TEST_F(UploadStoreTest, CreatesAVanishedSessionFolderAgain) {
  // This remove takes only an empty folder, which the session folder still is here.
  fs::remove(session_);
  const auto stored =
      store_uploaded_image(session_, data_folder_, "shot.jpg", encode_base64(jpeg(10)), clock_at(kMillis));
  ASSERT_TRUE(stored) << stored.error().chain();
  EXPECT_EQ(stored->parent_path(), session_uploads());
}

TEST_F(UploadStoreTest, UsesRelativeUploadsWithoutAnyDataFolder) {
  data_folder_.reset();
  // The working folder belongs to the whole process. It is put back before the first ASSERT,
  // because a failing ASSERT leaves the test at once and later tests would then run in the wrong
  // folder.
  const fs::path previous = fs::current_path();
  fs::current_path(root_.path());
  std::ofstream(session_uploads()) << "blocks the session folder";

  const auto stored =
      store_uploaded_image(session_, data_folder_, "shot.jpg", encode_base64(jpeg(10)), clock_at(kMillis));

  fs::current_path(previous);
  ASSERT_TRUE(stored) << stored.error().chain();
  EXPECT_EQ(*stored, fs::path("uploads") / "shot-1700000000123.jpg");
  // The returned path is relative and the working folder has been restored by now, so the file has
  // to be looked up from the root.
  EXPECT_TRUE(fs::exists(root_.path() / *stored));
}

TEST_F(UploadStoreTest, ReportsAnUploadFolderThatCannotBeCreated) {
  const fs::path blocker = root_.path() / "not-a-folder";
  std::ofstream(blocker) << "x";
  // The path leads through a plain file, so creating folders below it fails with "Not a
  // directory".
  data_folder_ = blocker / "brovanthe";

  const auto stored = store_uploaded_image(std::nullopt, data_folder_, "shot.jpg", encode_base64(jpeg(10)),
                                           clock_at(kMillis));

  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message(), "failed to create upload dir " +
                                          (blocker / "brovanthe" / "uploads").string() + ": Not a directory");
}

TEST_F(UploadStoreTest, KeepsBothUploadsOfTheSameNameInTheSameMillisecond) {
  const std::string first = jpeg(10, 'a');
  const std::string second = jpeg(10, 'b');

  const auto stored_first =
      store_uploaded_image(session_, data_folder_, "shot.jpg", encode_base64(first), clock_at(kMillis));
  // "shot.png" has the same stem as "shot.jpg", so with the same clock both ask for one name and
  // the second gets the retry number 1.
  const auto stored_second =
      store_uploaded_image(session_, data_folder_, "shot.png", encode_base64(second), clock_at(kMillis));

  ASSERT_TRUE(stored_first) << stored_first.error().chain();
  ASSERT_TRUE(stored_second) << stored_second.error().chain();
  EXPECT_EQ(*stored_first, session_uploads() / "shot-1700000000123.jpg");
  EXPECT_EQ(*stored_second, session_uploads() / "shot-1700000000123-1.jpg");
  EXPECT_EQ(read_file(*stored_first), first);
  EXPECT_EQ(read_file(*stored_second), second);
  // Comparing vectors depends on order: "-" (0x2D) comes before "." (0x2E), so the retried name is
  // listed first.
  EXPECT_EQ(folder_entries(session_uploads()),
            (std::vector<std::string>{"shot-1700000000123-1.jpg", "shot-1700000000123.jpg"}));
}

TEST_F(UploadStoreTest, ConcurrentUploadsOfTheSameNameNeverReplaceEachOther) {
  constexpr int kUploads = 8;
  // Sized before the threads start, so that each one writes its own element and the vector never
  // reallocates under them.
  std::vector<Result<fs::path>> results(kUploads, Error("not run"));
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i) {
    // `i` is captured by value because the loop changes it while threads run; each upload gets its
    // own fill byte, from 'a' to 'h'.
    threads.emplace_back([&, i] {
      results[i] =
          store_uploaded_image(session_, data_folder_, "shot.jpg",
                               encode_base64(jpeg(4096, static_cast<char>('a' + i))), clock_at(kMillis));
    });
  }
  for (auto& thread : threads) thread.join();

  for (int i = 0; i < kUploads; ++i) {
    ASSERT_TRUE(results[i]) << "upload " << i << ": " << results[i].error().chain();
    // Which thread gets the plain name is not fixed, so the check goes by content through each
    // returned path.
    EXPECT_EQ(read_file(*results[i]), jpeg(4096, static_cast<char>('a' + i))) << "upload " << i;
  }
  EXPECT_EQ(folder_entries(session_uploads()).size(), static_cast<std::size_t>(kUploads))
      << "no temporary file stays";
}

// Makes every write past `bytes` fail with EFBIG, for root as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // By default SIGXFSZ ends the process. It has to be ignored before the limit drops, so that an
    // oversized write returns an error instead.
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    // Lowers the soft limit only. With the hard limit untouched, the destructor can raise it again
    // without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undoes the steps in reverse, so the signal's old action does not return while the low limit
  // still holds.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previous_handler_);
  }
  // A copy's destructor would lift the limit while the first object still counts on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

TEST_F(UploadStoreTest, AFailedWriteLeavesNoPartialFile) {
  fs::create_directories(session_uploads());
  const std::string text = encode_base64(jpeg(64 * 1024));
  Result<fs::path> stored = Error("not run");
  {
    // The limit covers the whole process, including test output sent to a file, so this block ends
    // it before any check can print. The image has 65,536 bytes, far above the 1,024 allowed.
    FileSizeLimit limit(1024);
    stored = store_uploaded_image(session_, data_folder_, "shot.jpg", text, clock_at(kMillis));
  }

  ASSERT_FALSE(stored);
  EXPECT_EQ(
      stored.error().message(),
      "failed to write " + (session_uploads() / "shot-1700000000123.jpg").string() + ": File too large");
  EXPECT_TRUE(folder_entries(session_uploads()).empty());
}

}  // namespace
}  // namespace brovanthe
