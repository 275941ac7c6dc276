#pragma once

#include <fstream>

#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace brovanthe::test_support {

// HOME in a fresh folder for one scope: a shell started meanwhile reads none of the user's own
// startup files, which may take long (a version manager's set-up on a busy machine) or print. It
// holds an empty .zshrc: with none, zsh run by anyone but root opens its new-user menu.
class ScratchHome {
 public:
  ScratchHome() { std::ofstream(folder_.path() / ".zshrc").flush(); }

 private:
  TempDir folder_;
  ScopedEnv home_{{{"HOME", folder_.path().string()}}};
};

}  // namespace brovanthe::test_support
