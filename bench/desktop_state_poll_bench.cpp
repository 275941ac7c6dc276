// Times the desktop page's poll (DesktopBackend::desktop_state) with 100 history entries over a
// home folder of 300 agent conversations, beside the same poll with an empty history.
// Usage: desktop_state_poll_bench [polls (200)] [folder to build in ($TMPDIR)]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agents/agent_history.h"
#include "agents/store_file_cache.h"
#include "app/backend/desktop_backend.h"
#include "app/history/desktop_state_toml.h"

namespace {

namespace fs = std::filesystem;
using brovanthe::TerminalTarget;
using Clock = std::chrono::steady_clock;

// Entries 0 to 99 each name their own folder, so the entry count is also the number of different
// folders a poll has to look up.
constexpr int kEntries = 100;
// Spread over 30 folders, 100 conversations give folders 0 to 9 four each and folders 10 to 29
// three each, per tool.
constexpr int kConversationsPerTool = 100;
// The conversations belong to the first 30 folders; the other 70 entries never find one, so each
// poll looks for theirs again.
constexpr int kFoldersWithConversations = 30;

std::string project(int index) { return fmt::format("/home/dev/projects/game-{}", index); }

// Every conversation has the head and 40 filler lines, so sizes hardly differ and the poll times
// depend on the number of files.
void write_conversation(const fs::path& file, const std::string& head) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << head << '\n';
  const std::string filler =
      R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":"lorem ipsum dolor sit amet"}})";
  for (int line = 0; line < 40; ++line) out << filler << '\n';
}

// One id and one working folder are shared by the three tools' files for each i. For i = 35 that
// is game-5, day folder 8 and p5.
void generate_stores(const fs::path& home) {
  for (int i = 0; i < kConversationsPerTool; ++i) {
    const auto id = fmt::format("0199a1b2-0000-7000-8000-{}", 100000000000 + i);
    const auto cwd = project(i % kFoldersWithConversations);
    write_conversation(
        home / ".codex/sessions/2025/06" / std::to_string(i % 28 + 1) / ("rollout-" + id + ".jsonl"),
        fmt::format(R"({{"type":"session_meta","payload":{{"id":"{}","cwd":"{}"}}}})", id, cwd));
    // The p folders repeat every 10 but the projects every 30, so p0 mixes game-0, game-10 and
    // game-20. Only the cwd in the head tells them apart.
    write_conversation(home / ".claude/projects" / fmt::format("p{}", i % 10) / (id + ".jsonl"),
                       fmt::format(R"({{"type":"user","sessionId":"{}","cwd":"{}"}})", id, cwd));
    write_conversation(home / ".qwen/projects" / fmt::format("p{}", i % 10) / "chats" / (id + ".jsonl"),
                       fmt::format(R"({{"sessionId":"{}","cwd":"{}"}})", id, cwd));
  }
}

// With zero entries this still writes a state file, so the empty case reads a real file too.
void write_history(const fs::path& state_file, int entries) {
  const TerminalTarget targets[] = {TerminalTarget::Codex, TerminalTarget::Claude, TerminalTarget::Quenderly};
  brovanthe::DesktopPersistedState state;
  // Each entry is a second newer than the one before, and the tools take turns. Each tool has
  // conversations in all of the first 30 folders, so an entry below 30 can find one whichever tool
  // it names.
  for (int i = 0; i < entries; ++i) {
    state.path_history.push_back(
        {"quenderly:" + project(i), project(i), 1750000000u + i, targets[i % 3], ""});
  }
  fs::create_directories(state_file.parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // backend is made to read it.
  std::ofstream(state_file, std::ios::binary) << brovanthe::write_desktop_state_toml(state);
}

// The two counts come from the last timed poll and show that the entries were really loaded and
// matched, so that a fast time does not just mean little work.
struct PollTimes {
  double median_ms;
  double mean_ms;
  std::size_t entries;
  std::size_t with_resume_id;
};

PollTimes time_polls(const brovanthe::EnvironmentSettings& settings, const fs::path& data, int entries,
                     int polls) {
  // The defaults are kept except for what would tie the figures to the machine: both state files
  // point into the bench's own folder, and the address probe gives a fixed answer without touching
  // the network.
  brovanthe::DesktopBackendServices services = brovanthe::default_desktop_backend_services(settings, nullptr);
  services.state_file = data / "desktop-state.toml";
  services.fallback_state_file = services.state_file;
  services.lan_probe = [] { return std::optional<std::string>("192.168.1.20"); };
  // The history has to be on disk before the backend is constructed below.
  write_history(services.state_file, entries);
  brovanthe::AgentConfig config;
  config.relay.enabled = false;
  brovanthe::DesktopBackend backend(
      config, std::make_shared<brovanthe::SharedWorkspace>(brovanthe::TerminalRegistry("/bin/sh")), {},
      services);

  brovanthe::DesktopState state;
  for (int i = 0; i < 5; ++i) state = backend.desktop_state();  // warm the caches
  std::vector<double> times;
  for (int i = 0; i < polls; ++i) {
    const auto start = Clock::now();
    // Assigning over the old state frees it inside the timed span, so that cost is part of each
    // sample.
    state = backend.desktop_state();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  double sum = 0;
  for (double t : times) sum += t;
  const auto with_id = std::count_if(state.history.begin(), state.history.end(),
                                     [](const auto& entry) { return !entry.resume_session_id.empty(); });
  // Index size / 2 is the upper middle: of 200 sorted times it takes the 101st. There must be at
  // least one poll, which main ensures.
  return {times[times.size() / 2], sum / times.size(), state.history.size(),
          static_cast<std::size_t>(with_id)};
}

// The median time of a read of the three stores kept between reads, as the poll keeps them.
double time_kept_store_reads(const fs::path& home, int reads) {
  // One object serves all the reads; making it inside the loop would time a first read each time.
  brovanthe::agents::AgentConversationStores stores(home);
  std::vector<double> times;
  // The bound is inclusive to make up for the uncounted first read: 200 reads run 201 rounds and
  // keep 200 times.
  for (int i = 0; i <= reads; ++i) {
    const auto start = Clock::now();
    for (auto target : {TerminalTarget::Codex, TerminalTarget::Claude, TerminalTarget::Quenderly}) {
      (void)stores.list(target);
    }
    // The first read fills the stores: not counted.
    if (i > 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 through atoi and is raised to 1, since the medians need at
  // least one sample.
  const int polls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const fs::path parent = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  const fs::path root = parent / "brovanthe-desktop-state-poll-bench";
  fs::remove_all(root);
  generate_stores(root / "home");
  // A user's stores were mostly written before the program started: the kept stores take a
  // folder's listing as it stands only once its entries have settled.
  std::this_thread::sleep_for(brovanthe::agents::StoreFileCache::kSettleTime);
  // Home and data folder both lie under the bench's root, so the user's own conversations do not
  // enter the figures.
  brovanthe::EnvironmentSettings settings;
  settings.home = root / "home";
  settings.data_folder = root / "appdata" / "brovanthe";

  // This reads each store once through the free function, for comparison with the kept stores
  // timed next.
  const auto start = Clock::now();
  std::size_t conversations = 0;
  for (auto target : {TerminalTarget::Codex, TerminalTarget::Claude, TerminalTarget::Quenderly}) {
    conversations += brovanthe::agents::list_agent_conversations(target, settings.home).size();
  }
  const double stores_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double kept_stores_ms = time_kept_store_reads(root / "home", polls);

  // Both cases share the same home and differ only in their history, each in its own data folder
  // so that neither reads the other's state file.
  const PollTimes empty = time_polls(settings, root / "empty", 0, polls);
  const PollTimes full = time_polls(settings, root / "full", kEntries, polls);
  std::printf("%zu conversations in three stores; one read of the three: %.2f ms\n", conversations,
              stores_ms);
  std::printf("one read of the three kept between reads, nothing changed: median %.2f ms\n", kept_stores_ms);
  std::printf("poll, empty history:         median %.2f ms, mean %.2f ms (%d polls)\n", empty.median_ms,
              empty.mean_ms, polls);
  std::printf("poll, %zu entries (%zu with a resume id): median %.2f ms, mean %.2f ms\n", full.entries,
              full.with_resume_id, full.median_ms, full.mean_ms);
  // Medians of 12 ms and 4 ms print 3.0x. The goals are only printed: the exit code is 0 even when
  // they are missed.
  std::printf("ratio of the medians: %.1fx (goals: at most 20 ms, at most 5x)\n",
              full.median_ms / empty.median_ms);
  fs::remove_all(root);
  return 0;
}
