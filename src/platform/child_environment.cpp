/*
 * Builds the "NAME=value" lists that children start with. Both public builders feed the inherited
 * entries and then the overlay through one EnvironmentBuilder, so later assignments win;
 * child_environment sets its terminal variables last, over the overlay too. A malformed inherited
 * entry is dropped, while a bad overlay pair fails the whole build.
 */
#include "platform/child_environment.h"

#include <fmt/format.h>
#include <unistd.h>

#include <unordered_map>

namespace brovanthe::platform {
namespace {

// Keeps entries in their first position while later assignments replace them.
class EnvironmentBuilder {
 public:
  // Setting A=1, B=2 and then A=3 leaves "A=3", "B=2". The stored indexes stay valid because
  // entries are appended or overwritten but not removed.
  void set(std::string_view name, std::string_view value) {
    std::string entry = fmt::format("{}={}", name, value);
    // The size before the append is the index a new entry will get; for a known name try_emplace
    // keeps the old index.
    auto [it, inserted] = positions_.try_emplace(std::string(name), entries_.size());
    if (inserted) {
      entries_.push_back(std::move(entry));
    } else {
      entries_[it->second] = std::move(entry);
    }
  }

  bool has_non_empty(std::string_view name) const {
    auto value = environment_value(entries_, name);
    return value && !value->empty();
  }

  // Callable only on an rvalue, since the builder is spent afterwards: positions_ would point into
  // a list that has been moved out.
  std::vector<std::string> take() && { return std::move(entries_); }

 private:
  std::vector<std::string> entries_;
  std::unordered_map<std::string, std::size_t> positions_;
};

Result<void> check_overlay_pair(const std::string& name, const std::string& value) {
  // The length 2 is given because a view made from the literal alone would stop at the NUL and
  // search for '=' only.
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string::npos) {
    return Error(fmt::format("invalid environment variable name `{}`", name));
  }
  if (value.find('\0') != std::string::npos) {
    return Error(fmt::format("the value of environment variable `{}` holds a NUL byte", name));
  }
  return Ok{};
}

}  // namespace

namespace {

Result<EnvironmentBuilder> overlaid_builder(const std::vector<std::string>& inherited,
                                            const std::vector<std::pair<std::string, std::string>>& overlay) {
  EnvironmentBuilder builder;
  for (const std::string& entry : inherited) {
    // The first '=' separates, so "A=b=c" is the name "A" with the value "b=c".
    auto separator = entry.find('=');
    // An entry without a name or without '=' cannot be passed on faithfully.
    if (separator == 0 || separator == std::string::npos) continue;
    builder.set(std::string_view(entry).substr(0, separator), std::string_view(entry).substr(separator + 1));
  }
  for (const auto& [name, value] : overlay) {
    if (auto checked = check_overlay_pair(name, value); !checked) return std::move(checked).error();
    builder.set(name, value);
  }
  return builder;
}

}  // namespace

Result<std::vector<std::string>> overlaid_environment(
    const std::vector<std::string>& inherited,
    const std::vector<std::pair<std::string, std::string>>& overlay) {
  auto builder = overlaid_builder(inherited, overlay);
  if (!builder) return std::move(builder).error();
  return std::move(*builder).take();
}

Result<std::vector<std::string>> child_environment(
    const std::vector<std::string>& inherited,
    const std::vector<std::pair<std::string, std::string>>& overlay) {
  auto built = overlaid_builder(inherited, overlay);
  if (!built) return std::move(built).error();
  EnvironmentBuilder& builder = *built;
  builder.set("TERM", "xterm-256color");
  builder.set("COLORTERM", "truecolor");
  // An empty value counts as unset: with LANG="" and the other two missing, LANG becomes C.UTF-8
  // in its old position.
  if (!builder.has_non_empty("LC_ALL") && !builder.has_non_empty("LC_CTYPE") &&
      !builder.has_non_empty("LANG")) {
    builder.set("LANG", "C.UTF-8");
  }
  return std::move(builder).take();
}

std::vector<std::string> inherited_environment() {
  std::vector<std::string> entries;
  // environ itself can be null, for instance after clearenv().
  for (char** entry = ::environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// The result points into `environment` and is valid only while that list lives unchanged. The
// first matching entry wins.
std::optional<std::string_view> environment_value(const std::vector<std::string>& environment,
                                                  std::string_view name) {
  for (const std::string& entry : environment) {
    std::string_view view(entry);
    // The '=' must follow the name directly, so "PATH" does not match "PATHEXT=x". The strict size
    // check keeps the index in range, and "PATH=" yields an empty value rather than none.
    if (view.size() > name.size() && view.substr(0, name.size()) == name && view[name.size()] == '=') {
      return view.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace brovanthe::platform
