// Times list_agent_sessions over a generated home folder of conversation
// stores beside `find` listing the same tree and `cat` reading every file.
// Usage: agent_history_bench [files per tool (5000)] [folder to build in ($TMPDIR)]

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "agents/agent_history.h"

namespace {

namespace fs = std::filesystem;
using brovanthe::TerminalTarget;
using Clock = std::chrono::steady_clock;

// With i % 40 choosing the project, game-7 gets files 7, 47, 87 and so on: 125 conversations per
// tool at the default 5000.
constexpr const char* kProject = "/home/dev/projects/game-7";

// Most conversation logs are a few KiB; some grow to hundreds of KiB, a few to 5 MiB.
std::size_t log_size(std::mt19937& random) {
  // Out of 1000 equally likely rolls, 0 to 4 (0.5%) give 5 MiB, 5 to 49 (4.5%) give 64 to 512 KiB,
  // and the other 95% give 1 to 32 KiB.
  std::uniform_int_distribution<int> percent(0, 999);
  int roll = percent(random);
  if (roll < 5) return 5u << 20;
  if (roll < 50) return std::uniform_int_distribution<std::size_t>(64u << 10, 512u << 10)(random);
  return std::uniform_int_distribution<std::size_t>(1u << 10, 32u << 10)(random);
}

std::string project_of(int index) { return fmt::format("/home/dev/projects/game-{}", index % 40); }

// The head is the first line, then whole filler lines follow until the size is reached, so a file
// may end up to one line over. A head longer than the size is still written in full.
void write_log(const fs::path& file, const std::string& head, std::size_t size) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << head << '\n';
  const std::string filler =
      R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":"lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor"}})";
  for (std::size_t written = head.size() + 1; written < size; written += filler.size() + 1)
    out << filler << '\n';
}

// The fixed seed gives the same sizes on each run with the same standard library, so runs can be
// compared. The folder .claude must already exist, because opening history.jsonl does not create
// it.
void generate(const fs::path& home, int files_per_tool) {
  std::mt19937 random(7);
  std::ofstream history(home / ".claude" / "history.jsonl");
  for (int i = 0; i < files_per_tool; ++i) {
    // Starting at 100000000000 keeps the last group at twelve digits: i = 5 ends in 100000000005.
    auto id = fmt::format("0199a1b2-0000-7000-8000-{}", 100000000000 + i);
    auto cwd = project_of(i);
    // Days run from 1 to 28 while projects repeat every 40, so one project is spread over many day
    // folders: files 7, 47 and 87 land in days 8, 20 and 4.
    auto day = std::to_string(i % 28 + 1);
    write_log(home / ".codex/sessions/2025/06" / day / fmt::format("rollout-{}.jsonl", id),
              fmt::format(R"({{"type":"session_meta","payload":{{"id":"{}","cwd":"{}"}}}})", id, cwd),
              log_size(random));
    write_log(home / ".claude/projects" / fmt::format("p{}", i % 40) / fmt::format("{}.jsonl", id),
              fmt::format(R"({{"type":"user","sessionId":"{}","cwd":"{}"}})", id, cwd), log_size(random));
    write_log(home / ".qwen/projects" / fmt::format("p{}", i % 40) / "chats" / fmt::format("{}.jsonl", id),
              fmt::format(R"({{"sessionId":"{}","cwd":"{}"}})", id, cwd), log_size(random));
    auto brindaq = home / ".deepseek/sessions" / fmt::format("{}.json", id);
    fs::create_directories(brindaq.parent_path());
    // This store holds one JSON document per conversation. The 2000 to 8000 spaces sit inside the
    // empty messages array, so they add bytes while the JSON stays valid.
    std::ofstream(brindaq) << R"({"metadata":{"id":")" << id << R"(","workspace":")" << cwd
                           << R"("},"messages":[)"
                           << std::string(std::uniform_int_distribution<int>(2000, 8000)(random), ' ')
                           << "]}";
    history << R"({"display":"fix it","project":")" << cwd << R"(","sessionId":")" << id
            << R"(","timestamp":)" << 1750000000000 + i << "}\n";
  }
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time covers the shell that std::system starts as well as the command. A failure is only
// reported on stderr, and its time is still returned.
double time_command(const std::string& command) {
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "command failed: %s\n", command.c_str());
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  int files_per_tool = argc > 1 ? std::atoi(argv[1]) : 5000;
  fs::path parent = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  auto home = parent / "brovanthe-agent-history-bench";
  // Leftovers of an interrupted run would add to the file counts, so the folder starts empty.
  fs::remove_all(home);
  fs::create_directories(home / ".claude");
  std::printf("generating %d conversations per tool under %s\n", files_per_tool, home.c_str());
  generate(home, files_per_tool);

  auto find_files = fmt::format("find '{}' -type f", home.string());
  time_command(find_files + " > /dev/null");  // warm the cache like the runs below
  double find_time = time_command(find_files + " > /dev/null");
  // The {} is joined on outside fmt::format, so find receives it as written. Ending with + gives
  // many files to each cat, which keeps process starts a small part of the time.
  double cat_time = time_command(find_files + " -exec cat {} + > /dev/null");
  std::printf("whole tree: find %.3f s, cat of every file %.3f s\n", find_time, cat_time);

  const std::pair<TerminalTarget, const char*> stores[] = {{TerminalTarget::Codex, ".codex"},
                                                           {TerminalTarget::Claude, ".claude"},
                                                           {TerminalTarget::Brindaq, ".deepseek"},
                                                           {TerminalTarget::Quenderly, ".qwen"}};
  for (auto [target, store] : stores) {
    // Timing find on this store just before the listing gives both the same tree and a warm
    // directory cache. A listing of 0.020 s beside a find of 0.010 s prints 2.0x.
    double store_find_time =
        time_command(fmt::format("find '{}' -type f > /dev/null", (home / store).string()));
    auto start = Clock::now();
    auto entries = brovanthe::agents::list_agent_sessions(target, kProject, home);
    double elapsed = seconds_since(start);
    std::printf("list_agent_sessions(%s): %.3f s, %zu entries; find of its store %.3f s: %.1fx\n",
                std::string(brovanthe::target_name(target)).c_str(), elapsed, entries.size(), store_find_time,
                elapsed / store_find_time);
  }
  fs::remove_all(home);
  return 0;
}
