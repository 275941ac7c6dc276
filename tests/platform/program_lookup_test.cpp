/*
 * Checks that find_program picks the file a child process would run, given a program name, a
 * search path and the child's working folder. The fixture puts an entry called "tool" into four
 * folders, two of them holding nothing that can be run, so the order of folders in a search path
 * decides the result.
 */
#include "platform/program_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "test_support/temp_dir.h"

namespace brovanthe::platform {
namespace {

class ProgramLookup : public ::testing::Test {
 protected:
  ProgramLookup() {
    for (const char* folder : {"plain", "folder", "tools", "more"}) {
      std::filesystem::create_directory(dir_.path() / folder);
    }
    // Without execute permission this one must be passed over, as must the folder named "tool"
    // below.
    make_file("plain/tool", 0644);
    std::filesystem::create_directory(dir_.path() / "folder" / "tool");
    make_file("tools/tool", 0755);
    make_file("more/tool", 0755);
  }

  // The mode is set with chmod after the file is made, so the umask of the test run cannot alter
  // it.
  void make_file(const std::string& relative, mode_t mode) {
    std::ofstream(dir_.path() / relative) << "#!/bin/sh\n";
    ::chmod((dir_.path() / relative).c_str(), mode);
  }
  std::string at(const std::string& relative) const { return (dir_.path() / relative).string(); }
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  test_support::TempDir dir_;
};

TEST_F(ProgramLookup, FindsWhatTheChildWouldExecute) {
  struct Case {
    const char* name;
    std::string program;
    std::string search_path;
    std::filesystem::path working_folder;
    std::string expected;
  };
  // In "plain:more" both folders count from the root: plain/tool is not executable, so more/tool
  // wins. In the last case the empty entry between the two colons stands for the working folder,
  // tools, and comes before more.
  const Case cases[] = {
      {"a name with a slash is used as given", "./bin/tool", at("tools"), "/", "./bin/tool"},
      {"files that are not executable and folders are passed over", "tool",
       at("plain") + ":" + at("folder") + ":" + at("tools"), "/", at("tools/tool")},
      {"the first folder that has it wins", "tool", at("more") + ":" + at("tools"), "/", at("more/tool")},
      {"a relative folder counts from the working folder", "tool", "plain:more", root(), at("more/tool")},
      {"an empty folder is the working folder", "tool", at("plain") + "::" + at("more"), root() / "tools",
       at("tools/tool")},
  };
  for (const Case& c : cases) {
    auto found = find_program(c.program, c.search_path, c.working_folder);
    ASSERT_TRUE(found.ok()) << c.name << ": " << found.error().chain();
    // Both sides are normalized, so a result that keeps a "." from a relative or empty folder
    // still matches.
    EXPECT_EQ(std::filesystem::path(*found).lexically_normal(),
              std::filesystem::path(c.expected).lexically_normal())
        << c.name;
  }
}

TEST_F(ProgramLookup, WithoutAPathTheSystemDefaultIsSearched) {
  // No search path at all differs from an empty one, whose single empty entry would mean the
  // working folder.
  auto found = find_program("sh", std::nullopt, root());
  ASSERT_TRUE(found.ok()) << found.error().chain();
  EXPECT_TRUE(std::filesystem::path(*found).is_absolute()) << *found;
  EXPECT_EQ(std::filesystem::path(*found).filename(), "sh");
}

TEST_F(ProgramLookup, AMissingProgramIsAnError) {
  struct Case {
    std::string program;
    std::string message;
  };
  const Case cases[] = {
      {"tool", "program `tool` not found on PATH"},
      {"", "no program given"},
      {std::string("to\0ol", 5), "the program name holds a NUL byte"},
  };
  for (const Case& c : cases) {
    // Both folders do hold an entry called "tool", but neither can be run, so the first case ends
    // as not found.
    auto found = find_program(c.program, at("plain") + ":" + at("folder"), "/");
    ASSERT_FALSE(found.ok()) << c.message;
    EXPECT_EQ(found.error().message(), c.message);
  }
}

}  // namespace
}  // namespace brovanthe::platform
