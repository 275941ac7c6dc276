#pragma once

#include <string>
#include <utility>

namespace brovanthe {

// One origin that the gateway's origin checks accept.
struct OriginRule {
  enum class Kind {
    any,    // every origin, also a request that names none
    exact,  // the origin equal to `origin`, byte for byte
  };

  Kind kind = Kind::any;
  std::string origin;  // empty for `any`

  static OriginRule any() { return {}; }
  static OriginRule exact(std::string origin) { return {Kind::exact, std::move(origin)}; }

  friend bool operator==(const OriginRule&, const OriginRule&) = default;
};

}  // namespace brovanthe
