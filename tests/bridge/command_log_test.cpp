// What the log says of each command: enough for a technician, never a receipt's text, a
// document's HTML or an address's query.
#include "bridge/command_log.hpp"

#include <gtest/gtest.h>

namespace lv::bridge {
namespace {

// One command with its arguments and reply, and the two log texts expected from them.
struct LogCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string_view command;
  Json args;
  // Either a JSON value or an error text. A print that fails still resolves, with `ok` false, and
  // is logged as "failed: ..."; an error text is logged as "rejected: ...".
  Reply reply;
  // Empty where the call names nothing worth logging, as for the printer list or the preview, and
  // where the arguments do not decode.
  std::string call;
  std::string outcome;
};

class CommandLog : public ::testing::TestWithParam<LogCase> {};

// The two texts are made separately: the call from the arguments, the outcome from the reply
// alone.
TEST_P(CommandLog, WritesWhatATechnicianNeedsAndNothingOfTheContent) {
  const LogCase& c = GetParam();
  const std::string call = logged_call(c.command, c.args);
  const std::string outcome = logged_outcome(c.command, c.reply);
  EXPECT_EQ(call, c.call);
  EXPECT_EQ(outcome, c.outcome);
  // These marks sit in the rows' receipt texts, HTML and URL queries. Searching for them apart
  // from the comparisons above means that a leak fails even if someone copies it into a row's
  // expected text.
  for (const std::string_view secret : {"SECRET", "<p>", "token="}) {
    EXPECT_EQ(call.find(secret), std::string::npos) << call;
    EXPECT_EQ(outcome.find(secret), std::string::npos) << outcome;
  }
}

// A route the technician set wins over the name's.
TEST(CommandLogRoute, APrintNamesTheRouteItsPrinterIsSetTo) {
  // `Office` is standard by its name when no route lookup is passed.
  const Json call = {{"request", {{"printer_id", "Office"}, {"html", "<p>x</p>"}, {"job_name", "J"}}}};
  EXPECT_EQ(logged_call("lv_print_html", call), "printer `Office` (standard)");
  // The lookup answers receipt whatever name it gets, so the same call now logs the receipt class.
  EXPECT_EQ(logged_call("lv_print_html", call, [](std::string_view) { return printing::PrinterClass::receipt; }),
            "printer `Office` (receipt)");
}

// Carries the secret both in the HTML and in the plain text. Its printer is classed as receipt by
// name, since the rows pass no route lookup.
const Json receipt_call = {{"request",
                            {{"printer_id", "Kitchen Receipt"},
                             {"html", "<p>SECRET</p>"},
                             {"text", "SECRET card 1234"},
                             {"job_name", "Order 1"}}}};

// Some outcomes are derived: the logo's reply `1d4c1a01` is eight hex digits, so it is logged as 4
// bytes, and an array of two objects becomes "2 printers". A URL keeps its path but its query
// turns into `?...`, also where an error text quotes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLog,
    ::testing::Values(
        LogCase{"print_handed_over", "lv_print_html", receipt_call,
                Reply(Json{{"ok", true}, {"error_message", nullptr}, {"native_job_id", "lp:Kitchen Receipt"}}),
                "printer `Kitchen Receipt` (receipt)", "handed over, job lp:Kitchen Receipt"},
        LogCase{"print_failed", "lv_print_html",
                Json{{"request", {{"printer_id", "Office"}, {"html", "<p>SECRET</p>"}, {"job_name", "J"}}}},
                Reply(Json{{"ok", false}, {"error_message", "Print handoff failed: The printer or class does not exist."},
                           {"native_job_id", nullptr}}),
                "printer `Office` (standard)", "failed: Print handoff failed: The printer or class does not exist."},
        LogCase{"print_to_preview", "lv_print_html",
                Json{{"request", {{"printer_id", "preview-pdf"}, {"html", "<p>SECRET</p>"}, {"job_name", "J"}}}},
                Reply(Json{{"ok", false}, {"error_message", "Print handoff failed: program not found: xdg-open"},
                           {"native_job_id", nullptr}}),
                "printer `preview-pdf` (preview)", "failed: Print handoff failed: program not found: xdg-open"},
        // The decoder's text quotes the start of the bad value, which may be the receipt itself.
        LogCase{"arguments_that_do_not_decode", "lv_print_html", Json{{"request", {{"printer_id", 7}}}},
                Reply(std::unexpect,
                      "invalid args `request` for command `lv_print_html`: invalid value: \"SECRET card...\", expected"),
                "", "rejected: invalid args `request` for command `lv_print_html`"},
        LogCase{"logo", "lv_rasterize_receipt_logo", Json{{"url", "https://shop.example/logo.png?token=SECRET"}},
                Reply(Json("1d4c1a01")), "url https://shop.example/logo.png?...", "raster of 4 bytes"},
        LogCase{"logo_failed", "lv_rasterize_receipt_logo", Json{{"url", "http://127.0.0.1:1/l.png?token=SECRET"}},
                Reply(std::unexpect, "request or response body error for url (http://127.0.0.1:1/l.png?token=SECRET)"),
                "url http://127.0.0.1:1/l.png?...", "rejected: request or response body error for url (http://127.0.0.1:1/l.png?...)"},
        LogCase{"printers", "lv_list_printers", Json::object(), Reply(Json::array({Json::object(), Json::object()})), "",
                "2 printers"},
        LogCase{"app_info", "lv_app_info", Json::object(), Reply(Json::object()), "", "resolved"},
        LogCase{"settings_set", "lv_set_printer_settings",
                Json{{"printer_id", "Front Counter"}, {"settings", {{"route", "receipt"}}}},
                Reply(Json{{"printer_id", "Front Counter"}}), "printer `Front Counter`", "resolved"},
        // The preview's text is a receipt's.
        LogCase{"preview", "lv_preview_receipt", Json{{"text", "SECRET card 1234"}, {"charset", "cp858"}},
                Reply(Json{{"text", "SECRET card 1234"}}), "", "resolved"}),
    [](const ::testing::TestParamInfo<LogCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace lv::bridge
