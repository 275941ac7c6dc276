/*
 * Runs the identity lookup against a fake service and a temporary data folder. Without a usable
 * identity file a call registers a new machine and saves the reply; with one it registers the same
 * machine again to refresh token and name. A failed refresh falls back to the stored identity,
 * while a failed first registration is returned as an error. The fixture builds the account anew
 * on each request for it, so a changed computer name counts from the next call on. The closing
 * tests make calls from several threads at once.
 */
#include "app/online/account/ensure_pallastro_identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "agents/identity_token.h"
#include "app/online/account/account_fixture.h"
#include "test_support/eventually.h"
#include "test_support/folder_contents.h"

namespace brovanthe {
namespace {

using test_support::read_file;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view kRegister = "/api/client/register";
// Nothing listens on port 1 of the loopback address.
constexpr const char* kUnreachable = "http://127.0.0.1:1";

class EnsurePallastroIdentityTest : public test_support::AccountFixture {
 protected:
  // The fixture creates only the outer temporary folder, so the parent has to be made first. The
  // stream is a temporary that closes at the end of the statement, so the text is on disk before
  // the next call reads it.
  void write_identity(std::string_view text) {
    std::filesystem::create_directories(identity_file().parent_path());
    std::ofstream(identity_file(), std::ios::binary) << text;
  }
  // Only the address differs, so calls through this account read and write the same identity file
  // as the others.
  PallastroAccount unreachable_account() const {
    PallastroAccount unreachable = account();
    unreachable.base_url = kUnreachable;
    return unreachable;
  }
};

TEST_F(EnsurePallastroIdentityTest, FirstCallRegistersANewMachineSignedAndSavesItOwnerOnly) {
  const auto identity = ensure_pallastro_identity(account());
  ASSERT_TRUE(identity) << identity.error().chain();
  // A random (version 4) UUID in lower case: the third group starts with 4 and the fourth with 8,
  // 9, a or b.
  EXPECT_TRUE(
      std::regex_match(identity->machine_id,
                       std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << identity->machine_id;
  EXPECT_EQ(identity->machine_name, "Workstation");
  EXPECT_EQ(identity->member_id, "member-1");
  EXPECT_FALSE(identity->token.empty());
  EXPECT_EQ(read_file(identity_file()), pallastro_identity_text(*identity));
  struct stat status {};
  ASSERT_EQ(::stat(identity_file().c_str(), &status), 0);
  // The mask removes the file type bits, and 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // The fake accepted the signature; the request carries the machine's headers in order.
  const auto registrations = service.requests_for(kRegister);
  ASSERT_EQ(registrations.size(), 1u);
  const auto& request = registrations[0];
  // The first twelve hex digits of the id without the dash at index 8: 12345678-9abc-... gives
  // 123456789abc.
  std::string key = identity->machine_id.substr(0, 8) + identity->machine_id.substr(9, 4);
  std::vector<std::pair<std::string, std::string>> sent;
  for (const auto& header : request.headers) {
    if (header.first.starts_with("X-")) sent.push_back(header);
  }
  // This must stop the test on a wrong count, since the lines below index up to sent[8].
  ASSERT_EQ(sent.size(), 9u);
  // Time stamp and signature change with each run, so their values are copied from the request.
  // The comparison covers their names and places only, and the patterns below check the values.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"X-User-ID", identity->machine_id},
      {"X-User-Name", "tunderix-" + key},
      {"X-User-Display-Name", "Tunderix Workstation"},
      {"X-Machine-Name", "Workstation"},
      {"X-User-Email", "tunderix+" + key + "@tunderix.local"},
      {"X-Client-Source", "tunderix"},
      {"X-Site-Key", "tunderix"},
      {"X-Site-Timestamp", sent[7].second},
      {"X-Site-Signature", sent[8].second},
  };
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(std::regex_match(sent[7].second, std::regex("[1-9][0-9]*")));
  EXPECT_TRUE(std::regex_match(sent[8].second, std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.body, R"({"machine_id":")" + identity->machine_id +
                              R"(","machine_name":"Workstation","name":"tunderix-)" + key +
                              R"(","source":"tunderix"})");
}

TEST_F(EnsurePallastroIdentityTest, TheGameAgentLaunchFindsTheToken) {
  const auto identity = ensure_pallastro_identity(account());
  ASSERT_TRUE(identity) << identity.error().chain();
  // This folder is empty, so the token can only come from the data folder where the identity was
  // just saved.
  test_support::TempDir executable_folder;
  EXPECT_EQ(agents::find_identity_token(executable_folder.path(), data.path() / "brovanthe"),
            identity->token);
}

TEST_F(EnsurePallastroIdentityTest, LaterCallsRefreshTheRegistrationAndKeepItsNewTokenAndName) {
  const auto first = ensure_pallastro_identity(account());
  ASSERT_TRUE(first);
  // The blanks around the name are expected to be trimmed before it is sent and stored.
  computer_name = "  Laptop  ";
  const auto second = ensure_pallastro_identity(account());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->machine_id, first->machine_id);
  EXPECT_EQ(second->member_id, first->member_id);
  EXPECT_NE(second->token, first->token);
  EXPECT_EQ(second->machine_name, "Laptop");
  EXPECT_EQ(read_file(identity_file()), pallastro_identity_text(*second));
  // The second call reached the service too; a stored identity does not save the request.
  EXPECT_EQ(service.requests_for(kRegister).size(), 2u);
}

TEST_F(EnsurePallastroIdentityTest, AFailedRefreshKeepsTheStoredIdentityWithItsNameFilledIn) {
  // The name is missing and the token is only blanks. Both still count as usable, whereas an empty
  // token or a null name does not, as the test of unusable files shows.
  write_identity(R"({"machine_id":"m-1","member_id":"x","token":"   "})");
  // A register reply may carry a token: its body is never quoted, on standard error least of all.
  service.reply_next(std::string(kRegister), 500, R"({"token":"t0k3n"})");
  ::testing::internal::CaptureStderr();
  const auto identity = ensure_pallastro_identity(account());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Tavo could not sync Pallastro machine metadata: Pallastro register failed: 500 Internal Server "
            "Error\n");
  ASSERT_TRUE(identity);
  EXPECT_EQ(*identity, (PallastroIdentity{"m-1", "Workstation", "x", "   "}));
  // The filled-in name is saved even though the refresh failed.
  EXPECT_EQ(read_file(identity_file()), pallastro_identity_text(*identity));
  EXPECT_EQ(service.requests_for(kRegister).at(0).header("X-User-ID"), "m-1");
}

TEST_F(EnsurePallastroIdentityTest, AnUnreachableServiceLeavesAUsableFileAloneAndFailsWithout) {
  write_identity(R"({"machine_id":"m-1","machine_name":"Old","member_id":"x","token":"t"})");
  ::testing::internal::CaptureStderr();
  const auto kept = ensure_pallastro_identity(unreachable_account());
  EXPECT_THAT(
      ::testing::internal::GetCapturedStderr(),
      StartsWith("Tavo could not sync Pallastro machine metadata: Pallastro register request failed: "));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->token, "t");
  // A stored name is kept when the refresh fails, although the computer is called "Workstation"
  // here.
  EXPECT_EQ(kept->machine_name, "Old");

  // The same network failure is now an error, because there is no stored identity to fall back on,
  // and no file may be left behind.
  std::filesystem::remove(identity_file());
  const auto none = ensure_pallastro_identity(unreachable_account());
  ASSERT_FALSE(none);
  EXPECT_THAT(none.error().message(), StartsWith("Pallastro register request failed: "));
  EXPECT_FALSE(std::filesystem::exists(identity_file()));
}

TEST_F(EnsurePallastroIdentityTest, AnUnusableFileIsMovedAsideBeforeANewMachineRegisters) {
  const std::string unusable[] = {
      R"({"machine_id":"m-1","member_id":"x","token":""})",
      R"({"machine_id":"m-1","machine_name":null,"member_id":"x","token":"t"})",
      R"({"machine_id":"m-1","member_id":"x","token":5})",
      "not json",
  };
  for (const std::string& text : unusable) {
    // Each row gets its own folder, so the listing below holds just the new file and the one moved
    // aside.
    test_support::TempDir fresh;
    PallastroAccount own = account();
    own.identity_file = fresh.path() / "pallastro_identity.json";
    std::ofstream(own.identity_file) << text;
    const auto identity = ensure_pallastro_identity(own);
    ASSERT_TRUE(identity) << text;
    EXPECT_NE(identity->machine_id, "m-1");
    EXPECT_EQ(read_file(own.identity_file), pallastro_identity_text(*identity));
    const auto names = test_support::folder_entries(fresh.path());
    ASSERT_EQ(names.size(), 2u) << text;
    // Index 1 relies on the listing being in name order, where the plain file name comes before
    // the longer one that begins with it.
    EXPECT_THAT(names[1], StartsWith("pallastro_identity.json.unreadable-"));
    // The old content survives unchanged under the new name.
    EXPECT_EQ(read_file(fresh.path() / names[1]), text);
  }
}

TEST_F(EnsurePallastroIdentityTest, RefusalsAndUnsafeHeaderValuesWriteNothing) {
  PallastroAccount wrong_key = account();
  wrong_key.signing_key = "not the service's key";
  const auto refused = ensure_pallastro_identity(wrong_key);
  ASSERT_FALSE(refused);
  // The service's own message is passed on without a prefix.
  EXPECT_EQ(refused.error().message(), "bad signature");

  // A line break inside a header value would begin a header of its own, so the request has to be
  // refused before it is sent. The display name is the first header to carry the computer name and
  // is therefore the one reported.
  computer_name = "evil\r\nX-Injected: 1";
  const auto unsafe = ensure_pallastro_identity(account());
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().message(),
            "Pallastro register request failed: invalid value for header X-User-Display-Name");
  // The single request is the one with the wrong key; the call with the line break sent nothing.
  EXPECT_EQ(service.requests_for(kRegister).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(identity_file()));
}

TEST_F(EnsurePallastroIdentityTest, AFolderThatCannotBeMadeFailsTheFirstRegistration) {
  // A plain file takes the folder's name, so creating the folder has to fail.
  std::ofstream(data.path() / "brovanthe") << "a file where the folder belongs";
  const auto identity = ensure_pallastro_identity(account());
  ASSERT_FALSE(identity);
  EXPECT_EQ(identity.error().message(),
            "failed to create " + (data.path() / "brovanthe").string() + ": Not a directory");
}

TEST_F(EnsurePallastroIdentityTest, ConcurrentFirstCallsRegisterOneMachine) {
  // Starting from an error means that a caller that never stored its outcome fails the checks
  // below.
  std::vector<Result<PallastroIdentity>> results(4, Error("not run"));
  std::vector<std::thread> callers;
  // Each thread writes only its own element, and the vector is not resized while they run, so the
  // captured references stay valid.
  for (auto& result : results) callers.emplace_back([&] { result = ensure_pallastro_identity(account()); });
  for (auto& caller : callers) caller.join();
  std::set<std::string> machines;
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error().chain();
    machines.insert(result->machine_id);
  }
  // Adding the ids seen by the service also catches a second machine that was registered but whose
  // result was thrown away.
  for (const auto& request : service.requests_for(kRegister)) machines.insert(request.header("X-User-ID"));
  EXPECT_EQ(machines.size(), 1u);
}

// Game opens against a stalled service: each caller queued behind the one under way would wait
// out a request of its own after it, one after another.
TEST_F(EnsurePallastroIdentityTest, CallsMadeWhileOneWaitsOnTheServiceTakeItsOutcome) {
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "a refresh" : "a first registration");
    // Removes what the previous round saved, so that the unstored case really is a first
    // registration.
    std::filesystem::remove_all(identity_file().parent_path());
    if (stored) {
      ASSERT_TRUE(ensure_pallastro_identity(account()));
    }
    const std::size_t before = service.requests_for(kRegister).size();
    // Both the limit and the delay are far longer than the test, so the request under way cannot
    // end by itself while the other callers gather behind it.
    PallastroAccount held = account();
    held.request_limit = std::chrono::minutes(10);
    service.delay_replies(std::chrono::minutes(10));

    std::vector<Result<PallastroIdentity>> results(3, Error("not run"));
    std::vector<std::thread> callers;
    for (auto& result : results) callers.emplace_back([&] { result = ensure_pallastro_identity(held); });
    // Of three callers one holds the request, so two waiting means that all have arrived.
    const bool joined = test_support::eventually([&] { return ensure_pallastro_identity_waiting(held) == 2; },
                                                 std::chrono::seconds(30));
    // Replies are released and the threads joined before the assertion on joined. A failed
    // assertion returns at once, and destroying a thread that is not joined ends the whole
    // program.
    service.delay_replies(std::chrono::milliseconds(0));
    for (auto& caller : callers) caller.join();
    ASSERT_TRUE(joined);
    EXPECT_EQ(service.requests_for(kRegister).size(), before + 1);
    for (const auto& result : results) {
      ASSERT_TRUE(result) << result.error().chain();
      // Registering again yields a new token, so equal tokens mean that the callers share one
      // outcome.
      EXPECT_EQ(result->token, results[0]->token);
    }
  }
}

}  // namespace
}  // namespace brovanthe
