/*
 * Walks a parsed TOML tree recursively and copies it into typed records, stopping at the first key
 * or value it refuses. Each member type has its read_value overload; the Fields lists tie key
 * names to members, and the record overload looks a key up there and calls the stored reader,
 * which for a nested table is the record overload again. The path grows by one key or index per
 * level, so an error can name its place along with line and column. Readers write their target
 * only on success, so a refused value leaves it as it was.
 */
#include "config/toml_config_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/config_key_error.h"
#include "config/listen_address.h"
#include "toml/toml_variant.h"

namespace brovanthe {
namespace {

// The words used for a value's type in messages; the three date and time types share one, since no
// field here takes any of them.
std::string_view kind_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "table";
    case toml::node_type::array:
      return "array";
    case toml::node_type::string:
      return "string";
    case toml::node_type::integer:
      return "integer";
    case toml::node_type::floating_point:
      return "float";
    case toml::node_type::boolean:
      return "boolean";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return "date-time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

// Places the error where the value begins, not its key; unknown_key points at the key instead,
// because there the name is what is wrong.
Error refusal(const toml::node& node, const std::string& path, std::string_view problem) {
  const auto& begin = node.source().begin;
  return config_key_error(problem, path, begin.line, begin.column);
}

// A key that nothing reads is refused rather than skipped: a misspelt `listen` or `enabled` would
// otherwise leave a wider default in force without a word.
Error unknown_key(const toml::key& key, const std::string& path, std::span<const std::string_view> names) {
  const auto& begin = key.source().begin;
  return config_key_error(fmt::format("unknown key, expected one of `{}`", fmt::join(names, "`, `")), path,
                          begin.line, begin.column);
}

// Names the kind found but not the value: an integer where text belongs gives "invalid type:
// integer, expected a string".
Error wrong_kind(const toml::node& node, const std::string& path, std::string_view wanted) {
  return refusal(node, path, fmt::format("invalid type: {}, expected {}", kind_name(node), wanted));
}

// Compares byte for byte. For enumerated values the index is cast straight to the enum, so the
// order of `names` carries meaning.
std::optional<std::size_t> index_of(std::span<const std::string_view> names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

Error unknown_variant(const toml::node& node, const std::string& path, std::string_view name,
                      std::span<const std::string_view> names) {
  return refusal(node, path,
                 fmt::format("unknown variant `{}`, expected one of `{}`", name, fmt::join(names, "`, `")));
}

// An enumerated value; returns the name's index in `names`.
Result<std::size_t> read_variant(const toml::node& node, const std::string& path,
                                 std::span<const std::string_view> names) {
  // read_toml_variant decides which form the node has; the callbacks only turn each refusal into
  // an error with a position. They capture by reference, so they must not outlive this call.
  return read_toml_variant(
      node, names,
      {
          .not_name_or_table = [&] { return wrong_kind(node, path, "a variant name"); },
          .not_one_key =
              [&](std::size_t) {
                return refusal(node, path, "expected a table of exactly one variant name");
              },
          .unknown_name = [&](std::string_view name) { return unknown_variant(node, path, name, names); },
          .value_under_name =
              [&](std::string_view name, const toml::node& value) {
                return refusal(value, config_child_path(path, name),
                               "expected an empty table or array under a variant name");
              },
      });
}

Result<void> read_value(const toml::node& node, const std::string& path, std::string& text) {
  const auto* string = node.as_string();
  if (string == nullptr) return wrong_kind(node, path, "a string");
  text = string->get();
  return Ok{};
}

// A present key always sets the value, an empty string included.
Result<void> read_value(const toml::node& node, const std::string& path, std::optional<std::string>& text) {
  std::string value;
  if (auto read = read_value(node, path, value); !read) return read;
  text = std::move(value);
  return Ok{};
}

// No conversion takes place: the string "true" and the integer 1 are both refused.
Result<void> read_value(const toml::node& node, const std::string& path, bool& flag) {
  const auto* boolean = node.as_boolean();
  if (boolean == nullptr) return wrong_kind(node, path, "a boolean");
  flag = boolean->get();
  return Ok{};
}

template <typename Count>
requires std::unsigned_integral<Count> &&
    (!std::same_as<Count, bool>)Result<void> read_value(const toml::node& node, const std::string& path,
                                                        Count& count) {
  // A narrower member such as std::uint32_t fails to compile here, because the cast below has no
  // upper range check and would cut large values.
  static_assert(std::numeric_limits<Count>::max() >= std::uint64_t{std::numeric_limits<std::int64_t>::max()},
                "every non-negative TOML integer must fit");
  const auto* integer = node.as_integer();
  if (integer == nullptr) return wrong_kind(node, path, "a non-negative integer");
  const std::int64_t value = integer->get();
  // Must come before the cast, which would turn -1 into the largest value of Count.
  if (value < 0) {
    return refusal(node, path, fmt::format("invalid value: {}, expected a non-negative integer", value));
  }
  count = static_cast<Count>(value);
  return Ok{};
}

// Keep these in the enum's declared order: "lan_only" is found at index 1 and cast to the
// enumerator with value 1. The assertion compares the last enumerator with the list's length, not
// the order of the others.
constexpr std::array<std::string_view, 3> kExposureNames = {"disabled", "lan_only", "public_gateway"};
static_assert(static_cast<std::size_t>(RemoteExposure::public_gateway) == kExposureNames.size() - 1);

Result<void> read_value(const toml::node& node, const std::string& path, RemoteExposure& exposure) {
  auto index = read_variant(node, path, kExposureNames);
  if (!index) return std::move(index).error();
  exposure = static_cast<RemoteExposure>(*index);
  return Ok{};
}

// The same index-to-enum rule holds here: 0 is `any`, 1 is `exact`.
constexpr std::array<std::string_view, 2> kOriginKindNames = {"any", "exact"};
static_assert(static_cast<std::size_t>(OriginRule::Kind::exact) == kOriginKindNames.size() - 1);

// A rule given its kind and an origin value: only `exact` takes one.
Result<OriginRule> origin_rule_with_value(OriginRule::Kind kind, const toml::node& value,
                                          const std::string& value_path) {
  if (kind == OriginRule::Kind::any) return refusal(value, value_path, "kind `any` takes no value");
  std::string origin;
  if (auto read = read_value(value, value_path, origin); !read) return std::move(read).error();
  return OriginRule::exact(std::move(origin));
}

constexpr std::array<std::string_view, 2> kOriginRuleKeys = {"kind", "value"};

// A table with `kind` and `value` and no other key, or the positional pair [kind, value]. A bare
// origin string is not a rule.
Result<OriginRule> read_origin_rule(const toml::node& node, const std::string& path) {
  if (const auto* table = node.as_table()) {
    // Unknown keys are checked before the missing ones, so a misspelt `kinds` is reported as such
    // and not as a missing `kind`.
    for (const auto& [key, value] : *table) {
      if (!index_of(kOriginRuleKeys, key.str())) {
        return unknown_key(key, config_child_path(path, key.str()), kOriginRuleKeys);
      }
    }
    const toml::node* kind_node = table->get("kind");
    // A missing key has no position of its own, so the error points at the whole rule.
    if (kind_node == nullptr) return refusal(node, path, "missing field `kind`");
    auto kind = read_variant(*kind_node, config_child_path(path, "kind"), kOriginKindNames);
    if (!kind) return std::move(kind).error();
    const auto rule_kind = static_cast<OriginRule::Kind>(*kind);
    // A present value goes to the helper, which refuses it for `any`; an absent one is an error
    // only for `exact`. So { kind = "any" } is complete by itself.
    if (const toml::node* value = table->get("value")) {
      return origin_rule_with_value(rule_kind, *value, config_child_path(path, "value"));
    }
    if (rule_kind == OriginRule::Kind::exact) return refusal(node, path, "missing field `value`");
    return OriginRule::any();
  }
  if (const auto* array = node.as_array()) {
    // A pair always brings a value, so only `exact` can succeed in this form: ["any", ""] gets
    // past the kind check and is then refused by origin_rule_with_value.
    if (array->size() < 2) return refusal(node, path, "expected an array of a kind and a value");
    const toml::node& kind_node = *array->get(0);
    const auto* kind_string = kind_node.as_string();
    const auto kind = kind_string ? index_of(kOriginKindNames, kind_string->get()) : std::nullopt;
    if (!kind) return wrong_kind(kind_node, config_element_path(path, 0), "the string `any` or `exact`");
    return origin_rule_with_value(static_cast<OriginRule::Kind>(*kind), *array->get(1),
                                  config_element_path(path, 1));
  }
  return wrong_kind(node, path, "an origin rule");
}

Result<void> read_value(const toml::node& node, const std::string& path, std::vector<OriginRule>& rules) {
  const auto* array = node.as_array();
  if (array == nullptr) return wrong_kind(node, path, "an array of origin rules");
  // Collected aside and moved in at the end, so the configured list replaces the default rules
  // instead of adding to them; an empty array leaves no rules at all.
  std::vector<OriginRule> read;
  read.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    auto rule = read_origin_rule(*array->get(i), config_element_path(path, i));
    if (!rule) return std::move(rule).error();
    read.push_back(std::move(rule).value());
  }
  rules = std::move(read);
  return Ok{};
}

// One entry of a record's list: the key and a plain function pointer that reads into the matching
// member. Without captured state the lists can be constexpr.
template <typename Record>
struct Field {
  std::string_view name;
  Result<void> (*read)(const toml::node& node, const std::string& path, Record& record);
};

// The fields of each record in declared order, which is also the positional order.
template <typename Record>
struct Fields;

// Holds for types with a Fields specialization. This keeps the record overload from taking a
// member type that has no reader, which then fails to compile.
template <typename Record>
concept ConfigRecord = requires {
  Fields<Record>::list;
};

// Declared ahead of field(), whose lambda must find it for members that are themselves records. An
// overload for a new member type likewise has to be declared above field().
template <ConfigRecord Record>
Result<void> read_value(const toml::node& node, const std::string& path, Record& record);

// Has no body and serves only inside decltype, where it deduces the record type from a pointer to
// member.
template <typename Record, typename Member>
Record record_of(Member Record::*);

// The member is a template argument, so the lambda needs no capture and converts to the function
// pointer in Field. The member's type selects the read_value overload.
template <auto member>
constexpr auto field(std::string_view name) {
  using Record = decltype(record_of(member));
  return Field<Record>{name, [](const toml::node& node, const std::string& path, Record& record) {
                         return read_value(node, path, record.*member);
                       }};
}

template <>
struct Fields<DesktopConfig> {
  static constexpr std::array list = {
      field<&DesktopConfig::app_name>("app_name"),
      field<&DesktopConfig::default_shell>("default_shell"),
      field<&DesktopConfig::restore_last_layout>("restore_last_layout"),
  };
};

// Written by hand because the document holds a string while the member is a parsed address. A bad
// address is reported at the start of the string, with the parser's own reasons as the problem.
Result<void> read_listen(const toml::node& node, const std::string& path, GatewayConfig& gateway) {
  std::string text;
  if (auto read = read_value(node, path, text); !read) return read;
  auto address = parse_listen_address(text);
  if (!address) return refusal(node, path, address.error().chain());
  gateway.listen = *address;
  return Ok{};
}

// Positions count as well as names: a field inserted before the end shifts the later ones for a
// gateway written as an array.
template <>
struct Fields<GatewayConfig> {
  static constexpr std::array list = {
      Field<GatewayConfig>{"listen", read_listen},
      field<&GatewayConfig::public_base_url>("public_base_url"),
      field<&GatewayConfig::allow_lan>("allow_lan"),
      field<&GatewayConfig::allow_remote>("allow_remote"),
      field<&GatewayConfig::require_tls_for_remote>("require_tls_for_remote"),
      field<&GatewayConfig::pairing_ttl_secs>("pairing_ttl_secs"),
      field<&GatewayConfig::session_ttl_secs>("session_ttl_secs"),
      field<&GatewayConfig::max_active_controllers>("max_active_controllers"),
      field<&GatewayConfig::cors_origins>("cors_origins"),
      field<&GatewayConfig::exposure>("exposure"),
  };
};

template <>
struct Fields<MobileConfig> {
  static constexpr std::array list = {
      field<&MobileConfig::ios_bundle_id>("ios_bundle_id"),
      field<&MobileConfig::android_application_id>("android_application_id"),
      field<&MobileConfig::require_device_binding>("require_device_binding"),
  };
};

// These texts include account secrets; a value of the wrong type is reported by kind alone, so its
// content stays out of the message.
template <>
struct Fields<RelayConfig> {
  static constexpr std::array list = {
      field<&RelayConfig::enabled>("enabled"),   field<&RelayConfig::base_url>("base_url"),
      field<&RelayConfig::username>("username"), field<&RelayConfig::password>("password"),
      field<&RelayConfig::email>("email"),
  };
};

// Has to follow the other specializations: naming the nested members here makes the compiler look
// for their Fields.
template <>
struct Fields<AgentConfig> {
  static constexpr std::array list = {
      field<&AgentConfig::desktop>("desktop"),
      field<&AgentConfig::gateway>("gateway"),
      field<&AgentConfig::mobile>("mobile"),
      field<&AgentConfig::relay>("relay"),
  };
};

// The names of a record's fields, for the message that refuses another key.
template <ConfigRecord Record>
constexpr auto field_names() {
  // Returned by value; at the call in read_value the temporary lives until the return statement
  // ends, long enough for unknown_key to format the names.
  std::array<std::string_view, Fields<Record>::list.size()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = Fields<Record>::list[i].name;
  return names;
}

// A record starts from its defaults. A table sets the fields it names (names
// match byte for byte; any other key is refused); an array sets fields by
// position. Anything else, a date-time or an array longer than the record
// included, is refused: taken as absent, it would leave the wider defaults in
// force without a word.
template <ConfigRecord Record>
Result<void> read_value(const toml::node& node, const std::string& path, Record& record) {
  const auto& fields = Fields<Record>::list;
  // Starts from fresh defaults, not from what `record` held, and replaces it only after every
  // field has been read.
  Record filled{};
  if (const auto* table = node.as_table()) {
    // toml++ keeps a table sorted by key, so of two bad keys the one first in that order is
    // reported, not the one first in the document.
    for (const auto& [key, value] : *table) {
      const auto known = std::find_if(fields.begin(), fields.end(),
                                      [&key](const auto& field) { return field.name == key.str(); });
      if (known == fields.end()) {
        return unknown_key(key, config_child_path(path, key.str()), field_names<Record>());
      }
      if (auto read = known->read(value, config_child_path(path, key.str()), filled); !read) return read;
    }
  } else if (const auto* array = node.as_array()) {
    // A shorter array is fine, and the fields it does not reach keep their defaults. The gateway
    // has ten fields: two elements set `listen` and `public_base_url`, while eleven give "invalid
    // length 11, expected at most 10 elements".
    if (array->size() > fields.size()) {
      return refusal(
          node, path,
          fmt::format("invalid length {}, expected at most {} elements", array->size(), fields.size()));
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (auto read = fields[i].read(*array->get(i), config_element_path(path, i), filled); !read)
        return read;
    }
  } else {
    return wrong_kind(node, path, "a table");
  }
  record = std::move(filled);
  return Ok{};
}

}  // namespace

// The root is itself a table, so it goes through the record overload like any nested one, starting
// from an empty path.
Result<AgentConfig> read_agent_config(const toml::table& root) {
  AgentConfig config;
  if (auto read = read_value(root, "", config); !read) return std::move(read).error();
  return config;
}

}  // namespace brovanthe
