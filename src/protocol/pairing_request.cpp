/*
 * Reads the body of a pairing request into a PairingRequest, or reports why it can't. Enum values
 * are matched by name, and each record has a shape that ties its JSON keys to struct members. The
 * shapes build from the inside out: the reader for the binding serves the controller's shape, the
 * controller's reader serves the request's shape, and deserialize passes that last one to
 * read_request_body. Each reader therefore stands ahead of the shape that uses it.
 */
#include "protocol/pairing_request.h"

#include <array>
#include <nlohmann/json.hpp>

#include "json/field_readers.h"
#include "json/record_reader.h"
#include "protocol/request_body_reader.h"
#include "protocol/terminal_target_json.h"

namespace brovanthe {

namespace {

// In declared order: the order of the "unknown variant" listing.
constexpr std::array<std::string_view, 3> kModeNames = {"observe", "control", "takeover"};
// The order must match the enumerators of ClientPlatform, because a name's position is cast to the
// enum: "ios_swift" at index 3 becomes ClientPlatform::ios_swift.
constexpr std::array<std::string_view, 6> kPlatformNames = {"linux_desktop", "windows_desktop", "mac_desktop",
                                                            "ios_swift",     "android_kotlin",  "browser"};

// Works only for enums that count from 0 in the order of `names`: "control" is found at index 1
// and becomes ControllerMode::control. On failure `out` keeps its value.
template <typename Enum, std::size_t N>
bool read_enum(JsonReader& in, const std::array<std::string_view, N>& names, Enum& out) {
  std::size_t index = 0;
  if (!read_enum_name(in, names.data(), names.size(), index)) return false;
  out = static_cast<Enum>(index);
  return true;
}

// The same mapping for an already parsed value. There is no reader here to hold the error, so it
// goes out through `error`.
template <typename Enum, std::size_t N>
bool read_enum(const nlohmann::json& value, const std::array<std::string_view, N>& names, Enum& out,
               JsonError& error) {
  std::size_t index = 0;
  if (!read_enum_name(value, names.data(), names.size(), index, error)) return false;
  out = static_cast<Enum>(index);
  return true;
}

}  // namespace

// The field readers of the nested types. Static in brovanthe rather than in the unnamed namespace:
// the record shapes find them by argument-dependent lookup, which does not look into the unnamed one.
// A record shape wants a reader from generic values too; only the text readers are used.
static bool read_json(JsonReader& in, ControllerMode& out) { return read_enum(in, kModeNames, out); }
static bool read_json(const nlohmann::json& value, ControllerMode& out, JsonError& error) {
  return read_enum(value, kModeNames, out, error);
}
static bool read_json(JsonReader& in, ClientPlatform& out) { return read_enum(in, kPlatformNames, out); }
static bool read_json(const nlohmann::json& value, ClientPlatform& out, JsonError& error) {
  return read_enum(value, kPlatformNames, out, error);
}

constexpr auto kBindingShape =
    json_record<DeviceBinding>("struct DeviceBinding", json_field<&DeviceBinding::device_id>("device_id"),
                               json_field<&DeviceBinding::display_name>("display_name"),
                               json_field<&DeviceBinding::platform>("platform"));

static bool read_json(JsonReader& in, DeviceBinding& out) { return read_record(in, kBindingShape, out); }
static bool read_json(const nlohmann::json& value, DeviceBinding& out, JsonError& error) {
  return read_record(value, kBindingShape, out, error);
}

constexpr auto kControllerShape = json_record<RemoteController>(
    "struct RemoteController", json_field<&RemoteController::binding>("binding"),
    json_field<&RemoteController::mode>("mode"), json_field<&RemoteController::origin>("origin"));

static bool read_json(JsonReader& in, RemoteController& out) {
  return read_record(in, kControllerShape, out);
}
static bool read_json(const nlohmann::json& value, RemoteController& out, JsonError& error) {
  return read_record(value, kControllerShape, out, error);
}

// The requested mode and the controller's own mode are separate values; nothing here compares
// them, so a body may carry "control" in one and "observe" in the other.
constexpr auto kRequestShape = json_record<PairingRequest>(
    "struct PairingRequest", json_field<&PairingRequest::terminal_target>("terminal_target"),
    json_field<&PairingRequest::requested_mode>("requested_mode"),
    json_field<&PairingRequest::controller>("controller"));

JsonResult<PairingRequest> PairingRequest::deserialize(std::string_view body) {
  return read_request_body(body, kRequestShape);
}

}  // namespace brovanthe
