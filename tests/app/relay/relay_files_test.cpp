/*
 * Checks the files the relay keeps in its data folder: the saved login token, the device id and
 * the log. Each test works in a fresh temporary home whose "brovanthe" folder does not exist at
 * first, so the saving functions have to create it. Loading never reports failure to the caller:
 * an unusable token file reads as "" and an unusable device id is replaced. The tests therefore
 * look at the files and at the captured log lines as well as at the results.
 */
#include "app/relay/relay_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/log_targets.h"
#include "test_support/folder_contents.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using test_support::read_file;
using test_support::TempDir;

class RelayFilesTest : public ::testing::Test {
 protected:
  // Puts exact bytes in place, so that broken UTF-8 arrives unchanged. The stream is a temporary
  // and closes at the end of its statement, so the text is written out before the code under test
  // reads it.
  void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::filesystem::path data_folder() const { return home_.path() / "brovanthe"; }

  TempDir home_;
};

TEST_F(RelayFilesTest, TokenRoundTripsThroughAnOwnerOnlyFile) {
  EXPECT_EQ(relay_state_path(data_folder()), data_folder() / "relay-state.toml");
  EXPECT_EQ(load_relay_state(data_folder()), "");
  // The quote and the line break need escaping in TOML, and the blanks must survive: a token is
  // stored as given, not trimmed.
  ASSERT_TRUE(save_relay_state(data_folder(), " tok\"en \n"));
  EXPECT_EQ(load_relay_state(data_folder()), " tok\"en \n");
  struct stat status {};
  ASSERT_EQ(::stat(relay_state_path(data_folder()).c_str(), &status), 0);
  // The mask leaves out the file type bits, so only the permissions are compared: read and write
  // for the owner, nothing for others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_TRUE(save_relay_state(data_folder(), ""));
  EXPECT_EQ(load_relay_state(data_folder()), "");
  // After two saves only the state file is left, with no temporary file beside it. Saving "" keeps
  // the file and does not delete it.
  EXPECT_EQ(test_support::folder_entries(data_folder()), std::vector<std::string>{"relay-state.toml"});
}

TEST_F(RelayFilesTest, UnusableStateFilesReadAsLoggedOut) {
  // In turn: no content, a number for the token, no token, broken TOML and bytes that are not
  // UTF-8.
  const std::vector<std::string> texts = {"", "business_token = 5\n", "other = \"x\"\n",
                                          "business_token = \n", "business_token = \"\xff\"\n"};
  for (const auto& text : texts) {
    write(relay_state_path(data_folder()), text);
    EXPECT_EQ(load_relay_state(data_folder()), "") << text;
  }
  write(relay_state_path(data_folder()), "other = 1\nbusiness_token = \"kept\"\n");
  EXPECT_EQ(load_relay_state(data_folder()), "kept");
  // Saving writes the whole file anew, so keys it doesn't know are lost even when the token stays
  // the same.
  ASSERT_TRUE(save_relay_state(data_folder(), "kept"));
  EXPECT_EQ(read_file(relay_state_path(data_folder())).find("other"), std::string::npos);
}

TEST_F(RelayFilesTest, AStateFileThatIsThereButUnusableIsLoggedAsAnError) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: a folder in the file's place
    bool logged;
  } cases[] = {
      {"no file: never signed in", std::nullopt, false}, {"a folder in its place", std::nullopt, true},
      {"not TOML", "business_token = \n", true},         {"no token", "other = \"x\"\n", true},
      {"a token", "business_token = \"t\"\n", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(relay_state_path(data_folder()));
    if (c.text) write(relay_state_path(data_folder()), *c.text);
    // A case without text means either no file or a folder in its place, and logged tells the two
    // apart.
    if (!c.text && c.logged) std::filesystem::create_directories(relay_state_path(data_folder()));
    // Set up after the files are in place and anew for each case, so the count is that of one
    // load.
    test_support::LogCapture errors(log_targets::kRelay, spdlog::level::err);
    (void)load_relay_state(data_folder());
    const auto lines = errors.messages();
    EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << c.name;
    if (!lines.empty()) {
      EXPECT_TRUE(
          lines[0].starts_with("relay login lost: cannot read " + relay_state_path(data_folder()).string()))
          << c.name << ": " << lines[0];
    }
  }
}

TEST_F(RelayFilesTest, DeviceIdIsReadTrimmedOrMadeAnew) {
  const auto path = data_folder() / "relay-host-device-id.txt";
  const std::string made = load_or_create_device_id(data_folder(), "host");
  // A random UUID: the third group starts with 4 for its version, the fourth with 8, 9, a or b for
  // its variant.
  EXPECT_TRUE(std::regex_match(
      made, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << made;
  // The id is stored bare, without a closing line break.
  EXPECT_EQ(read_file(path), made);
  EXPECT_EQ(load_or_create_device_id(data_folder(), "host"), made);
  // A file written by hand is taken as it is, UUID or not, once its blanks are trimmed.
  write(path, "  any text\n");
  EXPECT_EQ(load_or_create_device_id(data_folder(), "host"), "any text");
  for (const std::string unusable : {" \n\t", "\xff\xfe"}) {
    write(path, unusable);
    const std::string replaced = load_or_create_device_id(data_folder(), "host");
    // 32 hex digits and 4 hyphens. The new id also has to reach the file, or the next start would
    // make another.
    EXPECT_EQ(replaced.size(), 36u);
    EXPECT_EQ(read_file(path), replaced);
  }
}

TEST_F(RelayFilesTest, LogAppendsOneStampedLinePerMessageAndIsSetAsideAt10MiB) {
  append_relay_log(data_folder(), "first");
  append_relay_log(data_folder(), "second line");
  const std::string log = read_file(data_folder() / "shell-relay.log");
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(\[\d+\] first\n\[\d+\] second line\n)"))) << log;

  // Grows the file to exactly 10 MiB without writing that much. Reaching the limit is enough: the
  // old file is moved aside at its full size before the third line is written, which then stands
  // alone in a new log.
  std::filesystem::resize_file(relay_log_path(data_folder()), 10 * 1024 * 1024);
  append_relay_log(data_folder(), "third");
  EXPECT_EQ(std::filesystem::file_size(data_folder() / "shell-relay.log.1"), 10u * 1024 * 1024);
  EXPECT_TRUE(std::regex_match(read_file(relay_log_path(data_folder())), std::regex(R"(\[\d+\] third\n)")));
}

TEST(RelayFilesWithoutDataFolderTest, FilesAreBareNamesInTheWorkingDirectory) {
  TempDir work;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  EXPECT_EQ(relay_state_path(std::nullopt), "relay-state.toml");
  EXPECT_EQ(relay_log_path(std::nullopt), "shell-relay.log");
  ASSERT_TRUE(save_relay_state(std::nullopt, "t"));
  (void)load_or_create_device_id(std::nullopt, "host");
  append_relay_log(std::nullopt, "x");
  // The working directory belongs to the whole process, so tests run after this one would
  // otherwise work in this folder.
  std::filesystem::current_path(previous);
  EXPECT_EQ(test_support::folder_entries(work.path()),
            (std::vector<std::string>{"relay-host-device-id.txt", "relay-state.toml", "shell-relay.log"}));
}

}  // namespace
}  // namespace brovanthe
