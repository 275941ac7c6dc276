#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_core/emulator_model/terminal_emulator.h"

// Random scripts for the emulator's fuzz tests, fed in chunks.
namespace brovanthe::test_support {

// Pieces that real output is made of; the fuzzer strings them together,
// breaks them and fills in numbers, so sequences meet in unusual orders.
inline const std::vector<std::string> kPieces = {
    "a",
    "hello world",
    "\xe4\xb8\xad",
    "e\xcc\x81",
    "\xf0\x9f\x98\x80",
    "\xcc\x81",
    "\r",
    "\n",
    "\b",
    "\t",
    "\x0e",
    "\x0f",
    "\x1b(0",
    "\x1b(B",
    "\x1b)0",
    "\x1b"
    "7",
    "\x1b"
    "8",
    "\x1b"
    "D",
    "\x1b"
    "E",
    "\x1bH",
    "\x1bM",
    "\x1b"
    "c",
    "\x1b#8",
    "\x1b[#;#H",
    "\x1b[#A",
    "\x1b[#B",
    "\x1b[#C",
    "\x1b[#D",
    "\x1b[#G",
    "\x1b[#d",
    "\x1b[#J",
    "\x1b[#K",
    "\x1b[#X",
    "\x1b[#@",
    "\x1b[#P",
    "\x1b[#L",
    "\x1b[#M",
    "\x1b[#S",
    "\x1b[#T",
    "\x1b[#b",
    "\x1b[#I",
    "\x1b[#Z",
    "\x1b[#;#r",
    "\x1b[r",
    "\x1b[?6h",
    "\x1b[?6l",
    "\x1b[?7l",
    "\x1b[?7h",
    "\x1b[4h",
    "\x1b[4l",
    "\x1b[?25l",
    "\x1b[?47h",
    "\x1b[?47l",
    "\x1b[?1047h",
    "\x1b[?1047l",
    "\x1b[?1049h",
    "\x1b[?1049l",
    "\x1b[?2026h",
    "\x1b[?2026l",
    "\x1b[#;#;#m",
    "\x1b[38:2::#:#:#m",
    "\x1b[4:#m",
    "\x1b[38;5;#m",
    "\x1b[#g",
    "\x1b[6n",
    "\x1b[?#$p",
    "\x1b]4;#;?\x07",
    "\x1b]11;?\x1b\\",
    "\x1b]10;#fff\x07",
    "\x1bP$qm\x1b\\",
    "\x1b[",
    ";",
    ":",
    "\x1b",
    "\x18",
    "\xff",
    "\xe4",
};

inline std::string fill_numbers(const std::string& piece, std::mt19937& random) {
  std::string out;
  for (char c : piece) {
    if (c != '#') {
      out += c;
      continue;
    }
    // Mostly small values, now and then the edges.
    const unsigned kind = random() % 10;
    const unsigned value = kind < 7 ? random() % 12 : kind < 9 ? random() % 300 : 4294967295u;
    if (kind != 0) out += std::to_string(value);
  }
  return out;
}

inline std::string random_script(std::mt19937& random) {
  std::string script;
  const std::size_t piece_count = 1 + random() % 60;
  for (std::size_t i = 0; i < piece_count; ++i)
    script += fill_numbers(kPieces[random() % kPieces.size()], random);
  // Mutations: flipped, dropped and doubled bytes.
  const std::size_t mutations = random() % 4;
  for (std::size_t i = 0; i < mutations && !script.empty(); ++i) {
    const std::size_t at = random() % script.size();
    switch (random() % 3) {
      case 0:
        script[at] = static_cast<char>(random());
        break;
      case 1:
        script.erase(at, 1);
        break;
      default:
        script.insert(at, 1, script[at]);
        break;
    }
  }
  return script;
}

// A slice runs with every build; BROVANTHE_FUZZ_CASES=1000000 runs the long
// search by hand.
inline std::size_t cases_or(std::size_t slice) {
  const char* asked = std::getenv("BROVANTHE_FUZZ_CASES");
  return asked != nullptr ? std::strtoull(asked, nullptr, 10) : slice;
}

// Feeds `script` in chunks of random sizes, now and then resizing, and checks
// after each chunk; stops at the first failure. `check` is given how many
// bytes are in.
template <typename Check>
::testing::AssertionResult feed_in_chunks(TerminalEmulator& emulator, std::string_view script,
                                          std::mt19937& random, Check check) {
  std::size_t at = 0;
  while (at < script.size()) {
    const std::size_t chunk = 1 + random() % 64;
    emulator.feed(script.substr(at, chunk));
    at += chunk;
    if (random() % 16 == 0) emulator.resize(1 + random() % 30, 1 + random() % 12);
    if (auto checked = check(std::min(at, script.size())); !checked) return checked;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace brovanthe::test_support
