// Peak resident memory while a game's source is unpacked: first a 200 MiB archive straight through
// `unpack_game_source`, then "sync-source" of a 1 GiB archive served by the game platform fake in a
// child process (so its copy of the archive is not counted here): download and unpack together.
// Each peak is the process's VmHWM, reset just before the step, beside its resident size at rest.
// Usage: game_source_unpack_bench [unpack MiB (200)] [download MiB (1024)] [folder (temporary)]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/online/games/game_source_archive.h"
#include "app/online/games/velmora_actions.h"
#include "fakes/fake_game_platform.h"
#include "platform/text_file.h"
#include "resident_memory.h"
#include "service_in_child.h"
#include "signed_in_velmora.h"
#include "test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace brovanthe;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1 << 20;

void fail(std::string_view what) {
  fmt::print(stderr, "{}\n", what);
  std::exit(1);
}

// A folder of 1 MiB files of random bytes, as a game's images and sounds are: they do not compress,
// so the archive is as large as what it unpacks to.
void write_source(const fs::path& folder, std::size_t mib) {
  fs::create_directories(folder / "assets");
  std::ofstream(folder / "index.html") << "<h1>Snake</h1>";
  std::mt19937_64 random(20240601);
  std::vector<std::uint64_t> block(static_cast<std::size_t>(kMiB) / sizeof(std::uint64_t));
  for (std::size_t file = 0; file < mib; ++file) {
    for (auto& word : block) word = random();
    std::ofstream(folder / "assets" / fmt::format("{:04}.bin", file), std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kMiB));
  }
}

fs::path make_archive(const fs::path& folder, std::size_t mib, const std::string& name) {
  const fs::path source = folder / (name + "-source");
  const fs::path archive = folder / (name + ".zip");
  write_source(source, mib);
  if (auto packed = pack_game_source(source, archive); !packed) fail(packed.error().message());
  fs::remove_all(source);
  return archive;
}

void print_row(std::string_view what, std::size_t resting, std::size_t peak, Clock::duration took,
               std::uintmax_t archive_bytes) {
  const double seconds = std::chrono::duration<double>(took).count();
  fmt::print("{:<30} archive {:>7.1f} MiB  resting {:>6.1f} MiB  peak {:>7.1f} MiB  (+{:.1f})  {:.2f} s\n",
             what, archive_bytes / kMiB, resting / kMiB, peak / kMiB, (peak - std::min(peak, resting)) / kMiB,
             seconds);
}

void unpack_alone(const fs::path& folder, std::size_t mib) {
  const fs::path archive = make_archive(folder, mib, "unpack");
  const fs::path destination = folder / "unpacked";
  fs::create_directories(destination);
  const std::size_t resting = bench::own_resident_bytes();
  bench::reset_own_peak_resident_bytes();
  const auto start = Clock::now();
  if (auto unpacked = unpack_game_source(archive, destination, UnpackLimits{}); !unpacked) {
    fail(unpacked.error().message());
  }
  print_row("unpack_game_source", resting, bench::own_peak_resident_bytes(), Clock::now() - start,
            fs::file_size(archive));
  fs::remove_all(destination);
  fs::remove(archive);
}

// The platform fake serving the archive, ready at "{base url}\n{game id}".
void serve_archive(const fs::path& archive, const bench::ServiceInChild::Ready& ready) {
  auto bytes = platform::read_file_bytes(archive);
  if (!bytes) fail(bytes.error().message());
  fakes::FakeGamePlatform fake;
  const std::string game_id = fake.add_game("ada", "Snake", "snake");
  fake.set_source(game_id, std::move(*bytes));
  ready(fake.base_url() + "\n" + game_id);
}

void download_and_unpack(const fs::path& folder, std::size_t mib) {
  const fs::path archive = make_archive(folder, mib, "download");
  const std::uintmax_t archive_bytes = fs::file_size(archive);
  const bench::ServiceInChild platform_fake([&](const auto& ready) { serve_archive(archive, ready); });
  const std::string& line = platform_fake.started();
  fs::remove(archive);
  const std::size_t split = line.find('\n');
  if (split == std::string::npos) fail("the platform fake did not start");

  VelmoraPlatform platform = velmora_platform_from(line.substr(0, split).c_str(), folder);
  platform.request_limit = std::chrono::minutes(10);
  const bench::SignedInVelmora velmora(platform);
  if (auto signed_in = velmora.sign_in(); !signed_in) fail(signed_in.error().message());
  const VelmoraContext& context = velmora.context();
  const std::string game_id = line.substr(split + 1);
  const std::size_t resting = bench::own_resident_bytes();
  bench::reset_own_peak_resident_bytes();
  const auto start = Clock::now();
  auto synced = dispatch_velmora_action(context, "sync-source", {{"gameId", game_id}, {"slug", "snake"}});
  const auto took = Clock::now() - start;
  print_row("sync-source (download+unpack)", resting, bench::own_peak_resident_bytes(), took, archive_bytes);
  if (!synced) fmt::print("  refused: {}\n", synced.error().message());
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t unpack_mib = argc > 1 ? std::stoul(argv[1]) : 200;
  const std::size_t download_mib = argc > 2 ? std::stoul(argv[2]) : 1024;
  test_support::TempDir temporary;
  const fs::path folder = argc > 3 ? fs::path(argv[3]) : temporary.path();
  fs::create_directories(folder);
  unpack_alone(folder, unpack_mib);
  download_and_unpack(folder, download_mib);
}
