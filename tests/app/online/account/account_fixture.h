#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/online/account/machine_display_name.h"
#include "app/online/account/pallastro_account.h"
#include "fakes/fake_account_service.h"
#include "test_support/temp_dir.h"

namespace brovanthe::test_support {

// The client's account pointed at a fake service on loopback, with its identity file in a fresh
// data folder and a known machine name.
class AccountFixture : public ::testing::Test {
 protected:
  PallastroAccount account() const {
    PallastroAccount account =
        pallastro_account_from(service.base_url().c_str(), nullptr, nullptr, data.path() / "brovanthe");
    account.request_limit = std::chrono::seconds(10);
    account.machine_name = machine_display_name_from(computer_name, std::nullopt);
    return account;
  }
  std::filesystem::path identity_file() const {
    return data.path() / "brovanthe" / "pallastro_identity.json";
  }

  // COMPUTERNAME as the program would have found it.
  std::optional<std::string> computer_name = "Workstation";
  TempDir data;
  fakes::FakeAccountService service;
};

}  // namespace brovanthe::test_support
