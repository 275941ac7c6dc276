/*
 * Covers how a machine registers with the service: the signed text and its HMAC, the user key
 * taken from the machine id, and the choice of display name. The plain tests call these helpers
 * directly, while the fixture tests register against the test service and inspect the headers it
 * received. Replacing the account's clock controls the timestamp that is signed and sent.
 */
#include "app/online/account/pallastro_registration.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/online/account/account_fixture.h"
#include "app/online/account/hmac_sha256.h"
#include "app/online/account/machine_display_name.h"
#include "platform/host_name.h"

namespace brovanthe {
namespace {

TEST(PallastroRegistrationTest, SignsMethodPathMachineAndTime) {
  EXPECT_EQ(registration_signing_text("M", "1700000000"), "POST\n/api/client/register\nM\n1700000000");
  // RFC 4231, test case 2.
  EXPECT_EQ(hmac_sha256_hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(PallastroRegistrationTest, UserKeyIsTheIdsFirstTwelveDigits) {
  // Dashes are dropped before cutting: "0f8fad5b" and "d9cb" make the twelve. A shorter id is used
  // whole.
  EXPECT_EQ(registration_user_key("0f8fad5b-d9cb-469f-a165-70867728950e"), "0f8fad5bd9cb");
  EXPECT_EQ(registration_user_key("ab-cd-ef"), "abcdef");
  EXPECT_EQ(registration_user_key(""), "");
}

TEST(PallastroRegistrationTest, MachineNameComesFromTheFirstSetVariable) {
  struct Case {
    std::optional<std::string> computer_name;
    std::optional<std::string> host_name;
    std::string expected;
  };
  // A blank first variable still counts as set and gives "Tavo" without a look at the second. One
  // that is unset or not valid UTF-8 is passed over.
  const Case cases[] = {
      {" Workstation\t", "ignored", "Workstation"},
      {"   ", "ignored", "Tavo"},
      {std::nullopt, " build-box ", "build-box"},
      {"\xff\xfe", "build-box", "build-box"},
      {std::nullopt, "", "Tavo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(machine_display_name_from(c.computer_name, c.host_name), c.expected)
        << c.computer_name.value_or("(unset)");
  }
  const auto host = platform::system_host_name();
  ASSERT_TRUE(host);
  // With both variables unset the system's host name decides, so the expected value depends on the
  // machine running the test.
  EXPECT_EQ(machine_display_name_from(std::nullopt, std::nullopt), host->empty() ? "Tavo" : *host);
}

// A separate suite is needed because GoogleTest does not allow TEST and TEST_F to share a suite
// name.
class PallastroRegistrationServiceTest : public test_support::AccountFixture {};

TEST_F(PallastroRegistrationServiceTest, AClockBeforeTheEpochFailsBeforeSending) {
  // The this-> is required: the new variable hides the fixture's method of the same name, even in
  // its own initializer.
  PallastroAccount account = this->account();
  account.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(-5)); };
  const auto registered = register_pallastro_machine(account, "m-1");
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error().message(), "system clock is set before the Unix epoch");
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(PallastroRegistrationServiceTest, TheServiceChecksTheSignatureOverTheTimestampSent) {
  PallastroAccount account = this->account();
  // Taken once, so the timestamp header can be compared with the same instant below.
  const auto now = std::chrono::system_clock::now();
  account.clock = [now] { return now - std::chrono::hours(1); };
  const auto stale = register_pallastro_machine(account, "m-1");
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(), "stale timestamp");

  account.clock = [now] { return now; };
  const auto registered = register_pallastro_machine(account, "m-1");
  ASSERT_TRUE(registered) << registered.error().chain();
  // The token is not known beforehand, so it is copied from the result and not really checked
  // here.
  EXPECT_EQ(*registered, (PallastroIdentity{"m-1", "Workstation", "member-1", registered->token}));
  const auto request = service.requests().back();
  EXPECT_EQ(request.header("X-Site-Timestamp"),
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count()));
  // The user key of "m-1" is "m1", the id without its dash.
  EXPECT_EQ(request.header("X-User-Name"), "tunderix-m1");
}

// An account made without a name from the environment still names the machine.
TEST_F(PallastroRegistrationServiceTest, AnAccountFromItsSettingsNamesTheMachine) {
  PallastroAccount account =
      pallastro_account_from(service.base_url().c_str(), nullptr, nullptr, data.path() / "brovanthe");
  const std::string name = machine_display_name_from(std::nullopt, std::nullopt);
  // Without this, two empty names would pass as equal.
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(account.machine_name, name);

  ASSERT_TRUE(register_pallastro_machine(account, "m-1"));
  const auto registrations = service.requests_for("/api/client/register");
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].header("X-Machine-Name"), name);
  EXPECT_EQ(registrations[0].header("X-User-Display-Name"), "Tunderix " + name);
}

}  // namespace
}  // namespace brovanthe
