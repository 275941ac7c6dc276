// The program itself, run as a user runs it on a machine without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/program/program_home.h"
#include "app/program/program_process.h"
#include "remote_gateway/gateway_fixture.h"
#include "test_support/temp_dir.h"

namespace brovanthe {
namespace {

using namespace std::chrono_literals;
using test_support::ProgramProcess;
using test_support::stray_children;
using test_support::TestClient;
namespace http = test_support::http;

// A fresh home for one run: agent.toml in the working folder, the data folder beside it, no
// display.
class ProgramRunTest : public ::testing::Test {
 protected:
  ProgramProcess::EnvChanges environment() const {
    // Nothing reaches an outside service: both addresses refuse connections.
    return test_support::program_environment(dir_.path(), "http://127.0.0.1:9", "http://127.0.0.1:9");
  }

  std::filesystem::path ui_log() const { return dir_.path() / "data" / "brovanthe" / "desktop-ui.log"; }

  test_support::TempDir dir_;
};

// Passwords and tokens would go where these say: a start with one that libcurl would guess at, or
// that would carry them in clear, ends before anything is sent, naming the setting.
TEST_F(ProgramRunTest, AnOnlineServiceAddressThatIsNotCertainOrNotEncryptedEndsTheStart) {
  struct Case {
    std::string velmora_base;
    std::string pallastro_base;
    std::string relay_base;
    std::string error;
  };
  const Case cases[] = {
      {"0.0.0.0:9", "http://127.0.0.1:9", "https://relay.example.test",
       "refusing VELMORA_API_BASE: not an absolute URL"},
      {"http://127.0.0.1:9", "0.0.0.0:9/", "https://relay.example.test",
       "refusing PALLASTRO_API_BASE: not an absolute URL"},
      {"http://127.0.0.1:9", "http://127.0.0.1:9", "relay-host.invalid:38120",
       "refusing relay.base_url in agent.toml: scheme is not http or https"},
      {"http://0.0.0.0:9/{x}", "http://pallastro.example.test", "http://relay.example.test",
       "refusing VELMORA_API_BASE: not an absolute URL; "
       "refusing PALLASTRO_API_BASE: unencrypted http off this machine; "
       "refusing relay.base_url in agent.toml: unencrypted http off this machine"},
  };
  for (const Case& c : cases) {
    // The relay on, as by default.
    std::ofstream(dir_.path() / "agent.toml")
        << "[gateway]\nlisten = \"127.0.0.1:" << test_support::free_loopback_port()
        << "\"\n\n[relay]\nbase_url = \"" << c.relay_base << "\"\n";
    ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(),
                           test_support::program_environment(dir_.path(), c.pallastro_base, c.velmora_base));
    ASSERT_EQ(program.wait_for_exit(30s), 1) << c.error << "\n" << program.standard_output();
    EXPECT_EQ(program.standard_error(), "Error: " + c.error + "\n");
    EXPECT_EQ(stray_children(), std::vector<pid_t>{}) << c.error;
  }
}

// A relay that is off sends nothing: its address is not checked, whatever it holds.
TEST_F(ProgramRunTest, ADisabledRelayDoesNotStopTheStartWhateverItsAddress) {
  for (const char* relay_base : {"", "http://relay.example.test"}) {
    SCOPED_TRACE(relay_base);
    const std::uint16_t port = test_support::free_loopback_port();
    test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
    std::ofstream(dir_.path() / "agent.toml", std::ios::app) << "base_url = \"" << relay_base << "\"\n";
    ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(), environment());
    ASSERT_TRUE(test_support::serves_without_window(program)) << program.standard_error();
    EXPECT_EQ(TestClient(port).send(http::verb::get, "/api/health").result_int(), 200);
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
  }
}

// The defaults in place of a file with a mistake, or in place of a key that nothing reads, would
// serve every session on every interface where the file kept them to this machine: the start ends
// before anything listens, with one message naming the file, the line, the column and the key.
TEST_F(ProgramRunTest, AnAgentTomlThatCannotBeUsedEndsTheStartBeforeAnythingListens) {
  const std::string address = "127.0.0.1:" + std::to_string(test_support::free_loopback_port());
  const std::string listen = "[gateway]\nlisten = \"" + address + "\"\n";
  const std::string relay_keys = "`enabled`, `base_url`, `username`, `password`, `email`";
  const std::string root_keys = "`desktop`, `gateway`, `mobile`, `relay`";
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: a folder in the file's place
    std::string error;
  };
  const Case cases[] = {
      {"a misspelt flag", listen + "\n[desktop]\nrestore_last_layout = tru\n",
       "failed to parse config at agent.toml: parsing boolean: expected 'true', saw 'tru' for key "
       "`desktop.restore_last_layout` at line 5, column 26"},
      {"a string for a count", listen + "max_active_controllers = \"many\"\n",
       "failed to parse config at agent.toml: invalid type: string, expected a non-negative integer for key "
       "`gateway.max_active_controllers` at line 3, column 26"},
      {"a folder named agent.toml", std::nullopt, "failed to read config at agent.toml: not a regular file"},
      {"a misspelt key", "[gateway]\nlisen = \"" + address + "\"\n",
       "failed to parse config at agent.toml: unknown key, expected one of `listen`, `public_base_url`, "
       "`allow_lan`, `allow_remote`, `require_tls_for_remote`, `pairing_ttl_secs`, `session_ttl_secs`, "
       "`max_active_controllers`, `cors_origins`, `exposure` for key `gateway.lisen` at line 2, column 1"},
      {"a misspelt table", "[gatway]\nlisten = \"" + address + "\"\n",
       "failed to parse config at agent.toml: unknown key, expected one of " + root_keys +
           " for key `gatway` at line 1, column 2"},
      {"a table name in capitals", "[Gateway]\nlisten = \"" + address + "\"\n",
       "failed to parse config at agent.toml: unknown key, expected one of " + root_keys +
           " for key `Gateway` at line 1, column 2"},
      {"a table's key at the top level", "listen = \"" + address + "\"\n",
       "failed to parse config at agent.toml: unknown key, expected one of " + root_keys +
           " for key `listen` at line 1, column 1"},
      {"enable for enabled", listen + "\n[relay]\nenable = false\n",
       "failed to parse config at agent.toml: unknown key, expected one of " + relay_keys +
           " for key `relay.enable` at line 5, column 1"},
      {"a listen address that is none", "[gateway]\nlisten = \"bad\"\n",
       "failed to parse config at agent.toml: invalid listen address bad: missing port for key "
       "`gateway.listen` at line 2, column 10"},
      // Either would otherwise serve on the default address, on every interface.
      {"a date for the gateway table", "gateway = 1979-05-27\n",
       "failed to parse config at agent.toml: invalid type: date-time, expected a table for key `gateway` at "
       "line 1, column 11"},
      {"a surplus element in the gateway's positional form",
       "gateway = [\"" + address +
           "\", \"u\", false, false, false, 1, 2, 3, [], \"disabled\", \"surplus\"]\n",
       "failed to parse config at agent.toml: invalid length 11, expected at most 10 elements for key "
       "`gateway` at line 1, column 11"},
  };
  std::vector<std::string> lines = test_support::elevation_lines();
  lines.emplace_back("desktop web shell startup");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path() / "agent.toml");
    std::filesystem::remove_all(dir_.path() / "data");
    if (c.text) {
      std::ofstream(dir_.path() / "agent.toml") << *c.text;
    } else {
      std::filesystem::create_directory(dir_.path() / "agent.toml");
    }
    ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(), environment());
    ASSERT_EQ(program.wait_for_exit(30s), 1) << program.standard_output();
    EXPECT_EQ(program.standard_error(), "Error: " + c.error + "\n");
    // The gateway listens after the configuration is in: the start ended before it.
    EXPECT_EQ(test_support::ui_log_lines(ui_log()), lines);
    EXPECT_EQ(program.standard_output(), "") << "no notice of a listening gateway";
    EXPECT_EQ(stray_children(), std::vector<pid_t>{});
  }
}

// Without agent.toml the defaults apply, as they always have, and the UI log says so. They would
// listen on every interface: a refused service address ends this start right after the
// configuration, before anything listens.
TEST_F(ProgramRunTest, WithoutAgentTomlTheDefaultsApplyAndTheLogSaysSo) {
  ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(),
                         test_support::program_environment(dir_.path(), "http://127.0.0.1:9", "0.0.0.0:9"));
  ASSERT_EQ(program.wait_for_exit(30s), 1) << program.standard_output();
  EXPECT_EQ(program.standard_error(), "Error: refusing VELMORA_API_BASE: not an absolute URL\n");
  std::vector<std::string> lines = test_support::elevation_lines();
  lines.insert(lines.end(), {"desktop web shell startup", "no agent.toml: default config"});
  EXPECT_EQ(test_support::ui_log_lines(ui_log()), lines);
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
}

// Another program holds the port: the start ends before the saved workspace is reopened, whose
// sessions would run where no page reaches them. A reopened folder would be saved as opened now.
TEST_F(ProgramRunTest, APortInUseEndsTheStartBeforeAnySavedSessionReopens) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor occupant(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const std::string listen = "127.0.0.1:" + std::to_string(occupant.local_endpoint().port());
  test_support::write_agent_toml(dir_.path(), listen);
  const auto state_file = dir_.path() / "data" / "brovanthe" / "desktop-state.toml";
  std::filesystem::create_directories(state_file.parent_path());
  const std::string entry_id = "\"quenderly:" + dir_.path().string() + "\"";
  const std::string saved =
      "[[path_history]]\nentry_id = " + entry_id + "\npath = \"" + dir_.path().string() +
      "\"\nlast_access_epoch_secs = 5\nlast_target = \"shell\"\nresume_session_id = \"\"\n" +
      "\n[workspace]\nentry_ids = [" + entry_id + "]\nactive_entry_id = \"\"\n";
  std::ofstream(state_file) << saved;

  ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(), environment());
  ASSERT_EQ(program.wait_for_exit(30s), 1) << program.standard_output();
  // One line, as a refused agent.toml is told, with the setting that chooses another port.
  EXPECT_EQ(program.standard_error(),
            "Error: failed to bind remote gateway on " + listen +
                ": Address already in use for key `gateway.listen` in agent.toml\n");
  EXPECT_EQ(program.standard_output().find("Address already in use"), std::string::npos)
      << program.standard_output();
  EXPECT_EQ(ProgramProcess::read_file(state_file), saved);
  EXPECT_EQ(test_support::ui_log_lines(ui_log()), test_support::start_lines());
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
}

// Each would save its own history and layout over the other's. A folder in the lock file's place
// (it cannot be opened to write) locks all the same.
TEST_F(ProgramRunTest, ASecondStartOnTheSameDataFolderEndsAtOnce) {
  const std::filesystem::path data_folder = dir_.path() / "data" / "brovanthe";
  for (const bool lock_file_is_a_folder : {false, true}) {
    SCOPED_TRACE(lock_file_is_a_folder ? "a folder named brovanthe.lock" : "a lock file");
    std::filesystem::remove_all(data_folder);
    if (lock_file_is_a_folder) std::filesystem::create_directories(data_folder / "brovanthe.lock");
    const std::uint16_t port = test_support::free_loopback_port();
    test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
    ProgramProcess first(BROVANTHE_PROGRAM, {}, dir_.path(), environment());
    ASSERT_TRUE(test_support::serves_without_window(first)) << first.standard_error();

    // Another working folder and port, the same data folder.
    test_support::TempDir elsewhere;
    test_support::write_agent_toml(elsewhere.path(),
                                   "127.0.0.1:" + std::to_string(test_support::free_loopback_port()));
    auto environment =
        test_support::program_environment(elsewhere.path(), "http://127.0.0.1:9", "http://127.0.0.1:9");
    environment["APPDATA"] = (dir_.path() / "data").string();
    ProgramProcess second(BROVANTHE_PROGRAM, {}, elsewhere.path(), environment);
    ASSERT_EQ(second.wait_for_exit(30s), 1) << second.standard_output();
    EXPECT_EQ(second.standard_error(),
              "Error: the data folder " + data_folder.string() + " is in use by another running instance\n");

    EXPECT_EQ(TestClient(port).send(http::verb::get, "/api/health").result_int(), 200)
        << "the first one serves on";
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait_for_exit(30s), 0) << first.standard_error();
  }
}

// The lock of the saved layout is never taken through a link: every save would fail unseen while
// the program runs. The start says so and goes on.
TEST_F(ProgramRunTest, ALinkInPlaceOfTheSavedStatesLockIsToldAtStart) {
  const std::uint16_t port = test_support::free_loopback_port();
  test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
  const auto lock_file = dir_.path() / "data" / "brovanthe" / "desktop-state.toml.lock";
  std::filesystem::create_directories(lock_file.parent_path());
  std::filesystem::create_symlink(dir_.path() / "elsewhere", lock_file);
  ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(), environment());
  ASSERT_TRUE(test_support::serves_without_window(program)) << program.standard_error();
  EXPECT_EQ(program.standard_error(), "Warning: " + lock_file.string() +
                                          " is a symbolic link: the layout and history will not be saved "
                                          "until it is removed.\n");
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "elsewhere"));
}

TEST_F(ProgramRunTest, WithoutADisplayItServesUntilSigtermThenEndsEverySession) {
  const std::uint16_t port = test_support::free_loopback_port();
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
  auto program = std::make_unique<ProgramProcess>(BROVANTHE_PROGRAM, std::vector<std::string>{}, dir_.path(),
                                                  environment());
  ASSERT_TRUE(test_support::serves_without_window(*program)) << program->standard_error();
  EXPECT_NE(program->standard_output().find("  desktop page  " + origin + "/desktop\n"), std::string::npos);
  EXPECT_NE(program->standard_output().find("  control page  " + origin + "/control\n"), std::string::npos);

  TestClient client(port);
  EXPECT_EQ(client.send(http::verb::get, "/api/health").result_int(), 200);
  const auto page = client.send(http::verb::get, "/desktop");
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_NE(page.body().find("<script>window.__DESKTOP_GATEWAY_BASE = \"\";"), std::string::npos);

  // A shell running a long command: ending the program must end both.
  ASSERT_TRUE(test_support::open_shell_running(port, "sleep 300"));

  program->signal(SIGTERM);
  ASSERT_EQ(program->wait_for_exit(30s), 0) << program->standard_error();
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
  EXPECT_THROW(TestClient{port}, boost::system::system_error) << "the port is closed";

  std::vector<std::string> expected = test_support::start_lines();
  expected.insert(
      expected.end(),
      {"remote gateway started", "desktop health check ok", "desktop shell url=" + origin + "/desktop",
       "desktop window skipped: no display", "desktop close requested", "gateway dropped"});
  std::vector<std::string> lines = test_support::ui_log_lines(ui_log());
  std::erase_if(lines,
                [](const std::string& line) { return line.starts_with("desktop health check pending: "); });
  EXPECT_EQ(lines, expected);
}

// The log, the notices and a refused start's message may go to a pipe into a reader that quits
// first: the start is refused with its status all the same, and a program that starts serves on and
// ends as asked.
TEST_F(ProgramRunTest, AnOutputWhoseReaderHasGoneStopsNothing) {
  const std::uint16_t port = test_support::free_loopback_port();
  std::ofstream(dir_.path() / "agent.toml") << "[gatway]\nlisten = \"127.0.0.1:" << port << "\"\n";
  ProgramProcess refused(BROVANTHE_PROGRAM, {}, dir_.path(), environment(),
                         ProgramProcess::Output::reader_gone);
  EXPECT_EQ(refused.wait_for_exit(30s), 1) << "the start refused, not ended by a signal";

  test_support::write_agent_toml(dir_.path(), "127.0.0.1:" + std::to_string(port));
  auto env = environment();
  // Every connection's end is logged too.
  env["SPDLOG_LEVEL"] = "debug";
  ProgramProcess program(BROVANTHE_PROGRAM, {}, dir_.path(), env, ProgramProcess::Output::reader_gone);
  const auto health_checked = [&] {
    const auto lines = test_support::ui_log_lines(ui_log());
    return std::ranges::find(lines, "desktop health check ok") != lines.end();
  };
  ASSERT_TRUE(test_support::eventually(health_checked, 30s));
  ASSERT_TRUE(test_support::open_shell_running(port, "sleep 300"));
  EXPECT_EQ(TestClient(port).send(http::verb::get, "/api/health").result_int(), 200);

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_for_exit(30s), 0);
  EXPECT_EQ(stray_children(), std::vector<pid_t>{});
}

}  // namespace
}  // namespace brovanthe
