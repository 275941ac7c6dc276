#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fakes/fake_account_service.h"
#include "shell/web_backend/pallastro_account.h"
#include "test_support/scoped_env.h"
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
    return account;
  }
  std::filesystem::path identity_file() const {
    return data.path() / "brovanthe" / "pallastro_identity.json";
  }

  ScopedEnv machine{{{"COMPUTERNAME", "Workstation"}}};
  TempDir data;
  fakes::FakeAccountService service;
};

}  // namespace brovanthe::test_support
