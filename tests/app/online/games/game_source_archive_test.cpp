#include "app/online/games/game_source_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "fakes/zip_bytes.h"
#include "platform/unique_fd.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

namespace fs = std::filesystem;
using platform::UniqueFd;

// A close while one large entry is written: the unpack gives up within the entry instead of writing
// it to its end. The entry's file is a pipe that the test reads, so the test sees its bytes as they
// are written and raises the stop flag once the first have come.
TEST(GameSourceArchiveTest, AStopDuringALargeEntryEndsTheUnpackWithinIt) {
  test_support::TempDir dir;
  constexpr std::size_t kEntryBytes = 16 << 20;
  const fs::path archive = dir.path() / "source.zip";
  std::ofstream(archive, std::ios::binary) << fakes::make_zip({{"big.bin", std::string(kEntryBytes, 'x')}});
  const fs::path destination = dir.path() / "unpacked";
  fs::create_directories(destination);
  const fs::path pipe = destination / "big.bin";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opened before the unpack starts: the pipe then reports the writer's end, even one that comes
  // and goes before the test polls.
  UniqueFd reader(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.valid());

  platform::StopFlag stop;
  UnpackLimits limits;
  limits.stop = &stop;
  auto unpacking = std::async(std::launch::async, [&] {
    auto unpacked = unpack_game_source(archive, destination, limits);
    // A writer that comes and goes: the test's wait ends even when the unpack never opened the pipe.
    UniqueFd(::open(pipe.c_str(), O_RDWR | O_CLOEXEC));
    return unpacked;
  });

  pollfd ready{reader.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, -1), 1);
  ASSERT_EQ(::fcntl(reader.get(), F_SETFL, 0), 0);
  char buffer[64 * 1024];
  std::size_t received = 0;
  for (ssize_t count; (count = ::read(reader.get(), buffer, sizeof buffer)) > 0;) {
    if (received == 0) stop.raise();
    received += static_cast<std::size_t>(count);
  }

  const auto unpacked = unpacking.get();
  ASSERT_FALSE(unpacked);
  EXPECT_EQ(unpacked.error().message(), "failed to unpack game source: the program is closing");
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, kEntryBytes) << "the entry was written to its end";
}

}  // namespace
}  // namespace brovanthe
