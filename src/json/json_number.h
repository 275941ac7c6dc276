#pragma once

#include <cstdint>

namespace brovanthe {

// A JSON number as the readers take it: integers that fit 64 bits stay integers (non-negative ones
// unsigned, negative ones signed); everything else, fractions and exponents included, is a double.
struct JsonNumber {
  enum class Kind { unsigned_integer, signed_integer, floating };

  Kind kind = Kind::unsigned_integer;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double floating_value = 0.0;

  static JsonNumber from_unsigned(std::uint64_t value) { return {Kind::unsigned_integer, value, 0, 0.0}; }
  static JsonNumber from_signed(std::int64_t value) { return {Kind::signed_integer, 0, value, 0.0}; }
  static JsonNumber from_floating(double value) { return {Kind::floating, 0, 0, value}; }
};

}  // namespace brovanthe
