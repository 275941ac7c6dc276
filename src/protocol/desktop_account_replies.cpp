/*
 * Writes the account replies as JSON objects, with keys in the order of the write_member calls.
 * The figures go out exactly as stored: nothing here adds up, converts or compares them.
 */
#include "protocol/desktop_account_replies.h"

#include "protocol/serializable_json.h"

namespace brovanthe {

void DesktopBalance::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "balance", balance);
  write_member(out, "total_recharge", total_recharge);
  write_member(out, "total_consume", total_consume);
  out.end_object();
}

void DesktopPaymentResult::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "ok", ok);
  write_member(out, "message", message);
  // Both optional members are handed over as they are, without regard to ok, so a refused order is
  // written with the same calls as an accepted one.
  write_member(out, "purchase_id", purchase_id);
  write_member(out, "amount", amount);
  write_member(out, "quantity", quantity);
  write_member(out, "method", method);
  write_member(out, "payment_url", payment_url);
  out.end_object();
}

void DesktopUsageMonth::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "month", month);
  write_member(out, "calls", calls);
  write_member(out, "input_tokens", input_tokens);
  write_member(out, "output_tokens", output_tokens);
  // Not derived from the two counts above: with 30 input and 12 output tokens, a total left at 0
  // is written as 0.
  write_member(out, "total_tokens", total_tokens);
  out.end_object();
}

void DesktopUsageSummary::serialize(JsonWriter& out) const {
  out.begin_object();
  write_member(out, "total_calls", total_calls);
  write_member(out, "total_input_tokens", total_input_tokens);
  write_member(out, "total_output_tokens", total_output_tokens);
  write_member(out, "total_tokens", total_tokens);
  write_member(out, "total_amount", total_amount);
  write_member(out, "months", months);
  out.end_object();
}

}  // namespace brovanthe
