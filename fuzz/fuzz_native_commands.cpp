// The four native commands as a page calls them, through the dispatcher, on the test fakes: no
// process starts and no printer prints. The input names the command, how the fake system answers,
// the arguments' JSON text and the printer listing's output. Arguments that do not decode are
// refused before anything runs; a receipt reaches the spooler as exactly its encoded bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_input.hpp"
#include "bridge/dispatcher.hpp"
#include "fuzz_check.hpp"
#include "printing/escpos.hpp"
#include "support/fake_platform.hpp"
#include "support/fake_spooler.hpp"

namespace {

using namespace lv;

constexpr std::string_view commands[] = {"lv_app_info", "lv_list_printers", "lv_print_html",
                                         "lv_rasterize_receipt_logo", "lv_not_ours"};
constexpr const char* spooler_steps[] = {"", "open_printer", "start_document", "start_page", "write"};

const AppIdentity app{.product_name = "Lumenvale", .version = {.major = 0, .minor = 1, .patch = 1}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view command = commands[data[0] % std::size(commands)];
  const std::uint8_t system = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = std::min(rest.find('\0'), rest.size());
  const auto args = parse_json(rest.substr(0, split));
  if (!args) return 0;
  const std::string listing(rest.substr(std::min(split + 1, rest.size())));

  testing::FakePlatform platform;
  testing::SpoolerLog spooler;
  platform.os_kind = (system & 1) != 0 ? platform::Os::windows : platform::Os::linux;
  if ((system & 2) != 0) platform.write_error = "disk full";
  spooler.fail_at = spooler_steps[(system >> 2) % std::size(spooler_steps)];
  platform.make_spooler = testing::fake_spoolers(spooler);
  const std::uint32_t exit_codes[] = {0, 1, 0xC0000005U};
  const std::uint32_t exit_code = exit_codes[(system >> 5) % 3];
  const bool launches = (system >> 7) == 0;
  platform.on_process = [&](const platform::ProcessRequest&) -> Result<platform::ProcessOutcome> {
    if (!launches) return fail("program not found");
    return testing::exited(exit_code, listing);
  };
  // On Linux the spooler names the printers: the same lines, one name each.
  std::vector<platform::InstalledPrinter> installed;
  for (std::string_view lines = listing; !lines.empty();) {
    const std::size_t lf = std::min(lines.find('\n'), lines.size());
    installed.push_back({.name = std::string(lines.substr(0, lf)), .state = {}, .reasons = {}});
    lines.remove_prefix(std::min(lf + 1, lines.size()));
  }
  if (launches) platform.installed = std::move(installed);
  else platform.installed = fail("Cannot reach the print service at 127.0.0.1:631: Connection refused (os error 111)");
  std::vector<std::string> logo_urls;
  const bridge::Dispatcher dispatcher(platform, [&](std::string_view url) -> std::expected<std::string, std::string> {
    logo_urls.emplace_back(url);
    if (url.size() % 2 == 1) return std::unexpected(std::string("Logo fetch failed"));
    return std::string("1d76");
  }, app);

  const std::optional<Reply> reply = dispatcher.dispatch(command, *args);
  const bool nothing_ran = platform.processes.empty() && platform.files.empty() && spooler.spoolers_made == 0;
  if (command == "lv_not_ours") {
    LV_FUZZ_CHECK(!reply && nothing_ran);
    return 0;
  }
  LV_FUZZ_CHECK(reply.has_value());
  // A rejection is one line of text.
  if (!*reply) LV_FUZZ_CHECK(reply->error().find_first_of("\r\n") == std::string::npos);

  if (command == "lv_print_html") {
    if (!*reply) {
      LV_FUZZ_CHECK(nothing_ran);
      return 0;
    }
    const Json& response = **reply;
    LV_FUZZ_CHECK(response.is_object() && response.size() == 4 && response["ok"].is_boolean());
    // Only a handed-over raw receipt has the spooler's number.
    LV_FUZZ_CHECK(response["job_id"].is_null() || (response["ok"].get<bool>() && !spooler.writes.empty()));
    LV_FUZZ_CHECK(response["ok"].get<bool>() == response["native_job_id"].is_string());
    LV_FUZZ_CHECK(response["ok"].get<bool>() != response["error_message"].is_string());
    if (!spooler.writes.empty()) {
      Bytes written;
      for (const Bytes& write : spooler.writes) written.insert(written.end(), write.begin(), write.end());
      LV_FUZZ_CHECK(written == printing::encode_receipt((*args)["request"]["text"].get<std::string>()));
    }
  } else if (command == "lv_rasterize_receipt_logo") {
    const bool is_url = args->is_object() && args->contains("url") && (*args)["url"].is_string();
    LV_FUZZ_CHECK(logo_urls.size() == (is_url ? 1U : 0U));
    if (is_url) LV_FUZZ_CHECK(logo_urls[0] == (*args)["url"].get<std::string>());
    LV_FUZZ_CHECK(reply->has_value() == (is_url && logo_urls[0].size() % 2 == 0));
  } else {
    // The app information and the printer list answer whatever the arguments.
    LV_FUZZ_CHECK(reply->has_value());
    if (command == "lv_list_printers") {
      const Json& list = **reply;
      LV_FUZZ_CHECK(list.is_array() && !list.empty() && list.back()["id"] == "preview-pdf");
      for (const Json& printer : list) LV_FUZZ_CHECK(printer.size() == 7 && printer["online"] == (printer["state"] == "ready") && !printer["id"].get<std::string>().empty());
    }
  }
  return 0;
}
