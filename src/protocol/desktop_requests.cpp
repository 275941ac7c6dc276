/*
 * Parses the bodies of the desktop requests. Each request type has a constant shape that ties JSON
 * names to struct members, and its deserialize only passes the body and that shape to
 * read_request_body, so all of them share one set of parsing rules. A new field needs both a
 * member in the struct and an entry in the shape.
 */
#include "protocol/desktop_requests.h"

#include "json/record_reader.h"
#include "protocol/request_body_reader.h"
#include "protocol/terminal_target_json.h"

namespace brovanthe {

namespace {

// The order of the entries matters as well as their names, because a body may be an array: it must
// match the declared order of the members.
constexpr auto kPickShape = json_record<DesktopPickRequest>(
    "struct DesktopPickRequest", json_field<&DesktopPickRequest::target>("target"),
    json_field<&DesktopPickRequest::current_cwd>("current_cwd"));

constexpr auto kOpenHistoryShape = json_record<DesktopOpenHistoryRequest>(
    "struct DesktopOpenHistoryRequest", json_field<&DesktopOpenHistoryRequest::entry_id>("entry_id"));

// Same single field as the open request, but a type and shape of its own, so the two requests
// cannot be mixed up in code.
constexpr auto kDeleteHistoryShape = json_record<DesktopDeleteHistoryRequest>(
    "struct DesktopDeleteHistoryRequest", json_field<&DesktopDeleteHistoryRequest::entry_id>("entry_id"));

// In array form ["k","c"] gives captcha_key "k" and captcha_code "c"; swapping the entries would
// swap the values.
constexpr auto kRelayLoginShape = json_record<DesktopRelayLoginRequest>(
    "struct DesktopRelayLoginRequest", json_field<&DesktopRelayLoginRequest::captcha_key>("captcha_key"),
    json_field<&DesktopRelayLoginRequest::captcha_code>("captcha_code"));

constexpr auto kRechargeShape = json_record<DesktopRechargeRequest>(
    "struct DesktopRechargeRequest", json_field<&DesktopRechargeRequest::code>("code"));

// The shape sets no range for the amount, so -5 is well formed here and has to be refused by the
// operation that uses it.
constexpr auto kRechargePaymentShape = json_record<DesktopRechargePaymentRequest>(
    "struct DesktopRechargePaymentRequest",
    json_field<&DesktopRechargePaymentRequest::amount_yuan>("amount_yuan"),
    json_field<&DesktopRechargePaymentRequest::method>("method"));

}  // namespace

JsonResult<DesktopPickRequest> DesktopPickRequest::deserialize(std::string_view body) {
  return read_request_body(body, kPickShape);
}

JsonResult<DesktopOpenHistoryRequest> DesktopOpenHistoryRequest::deserialize(std::string_view body) {
  return read_request_body(body, kOpenHistoryShape);
}

JsonResult<DesktopDeleteHistoryRequest> DesktopDeleteHistoryRequest::deserialize(std::string_view body) {
  return read_request_body(body, kDeleteHistoryShape);
}

JsonResult<DesktopRelayLoginRequest> DesktopRelayLoginRequest::deserialize(std::string_view body) {
  return read_request_body(body, kRelayLoginShape);
}

JsonResult<DesktopRechargeRequest> DesktopRechargeRequest::deserialize(std::string_view body) {
  return read_request_body(body, kRechargeShape);
}

JsonResult<DesktopRechargePaymentRequest> DesktopRechargePaymentRequest::deserialize(std::string_view body) {
  return read_request_body(body, kRechargePaymentShape);
}

}  // namespace brovanthe
