#include "bridge/command_table.hpp"

#include <iostream>
#include <memory>

#include "bridge/call_arguments.hpp"
#include "bridge/command_log.hpp"
#include "bridge/printer_settings_commands.hpp"
#include "bridge/records.hpp"
#include "printing/print_html.hpp"

namespace lv::bridge {

namespace {

// The one form of a rejection for arguments that do not decode: command, key, decoder's error.
Reply argument_error(std::string_view command, std::string_view key, std::string_view error) {
  return Reply(std::unexpect,
               "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(error));
}

Reply app_info_body(const CommandServices& services, std::string_view, const Json&) {
  return Reply(to_json(app_info(services.identity, services.platform)));
}

Reply list_printers_body(const CommandServices& services, std::string_view, const Json&) {
  // The paper width is the technician's setting; the listing never fails, so a settings file that
  // cannot be read leaves the default width.
  const auto settings = services.settings.all();
  printing::PrinterListing listing = printing::list_printers(services.platform);
  // The reply has no place for it, so the technician finds why the list is short in the log.
  if (listing.problem) std::cerr << services.identity.product_name << ": printer listing: " << *listing.problem << std::endl;
  Json list = Json::array();
  for (printing::PrinterInfo& printer : listing.printers) {
    if (settings)
      if (const auto it = settings->find(printer.id); it != settings->end()) printer.width_mm = it->second.settings.width_mm;
    list.push_back(to_json(printer));
  }
  return Reply(std::move(list));
}

Reply print_html_body(const CommandServices& services, std::string_view command, const Json& args) {
  auto value = argument(args, "request");
  if (!value) return argument_error(command, "request", value.error().text);
  auto request = decode_print_request(**value);
  if (!request) return argument_error(command, "request", request.error().text);
  const printing::PrintHtmlResponse response = printing::print_html(*request, services.platform, services.settings);
  if (response.job_id && services.follow_job) services.follow_job(request->printer_id, *response.job_id);
  return Reply(to_json(response));
}

Reply get_printer_settings_body(const CommandServices& services, std::string_view, const Json& args) {
  return get_printer_settings(args, services.settings);
}

Reply set_printer_settings_body(const CommandServices& services, std::string_view, const Json& args) {
  return set_printer_settings(args, services.settings);
}

Reply preview_receipt_body(const CommandServices&, std::string_view, const Json& args) { return preview_receipt(args); }

Reply rasterize_logo_body(const CommandServices& services, std::string_view command, const Json& args) {
  auto value = argument(args, "url");
  if (!value) return argument_error(command, "url", value.error().text);
  if (!(*value)->is_string()) return argument_error(command, "url", "invalid type: expected a string");
  auto raster = services.rasterize_logo((*value)->get_ref<const std::string&>());
  if (!raster) return Reply(std::unexpect, std::move(raster.error()));
  return Reply(Json(std::move(*raster)));
}

}  // namespace

std::vector<NativeCommand> command_table(CommandServices services) {
  const auto shared = std::make_shared<const CommandServices>(std::move(services));
  // A body is told its row's name, for its rejections; each call is written to the log, a print
  // with the route its printer's settings give it (a settings file that cannot be read: the name's).
  using Body = Reply (*)(const CommandServices&, std::string_view command, const Json& args);
  const RouteOf route = [shared](std::string_view printer_id) {
    const auto stored = shared->settings.get(printer_id);
    return printing::classify_printer(printer_id, stored ? stored->settings.route : printing::RouteChoice::automatic);
  };
  struct Traits {
    bool finishes_without_page = false;
    bool logged = true;
  };
  const auto row = [&shared, &route](std::string_view name, std::string_view lane, Body body, Traits traits = {}) {
    CommandBody bound = [shared, name, body](const Json& args) { return body(*shared, name, args); };
    return NativeCommand{.name = name,
                         .lane = lane,
                         .body = traits.logged ? logged(name, lane, std::move(bound), route) : std::move(bound),
                         .finishes_without_page = traits.finishes_without_page};
  };
  // The application information is not written: it only reads the app's own record, cannot fail,
  // and a page may ask for it as often as it likes, whose lines would push the prints out of the log.
  return {row("lv_app_info", "", app_info_body, {.logged = false}),
          row("lv_list_printers", "printers", list_printers_body),
          // A print already begun finishes without its page: the spooler may have it.
          row("lv_print_html", "printers", print_html_body, {.finishes_without_page = true}),
          // The printer settings are files, and a print reads them: the printers' worker keeps
          // their order. A settings write begun is finished too.
          row("lv_get_printer_settings", "printers", get_printer_settings_body),
          row("lv_set_printer_settings", "printers", set_printer_settings_body, {.finishes_without_page = true}),
          row("lv_preview_receipt", "printers", preview_receipt_body),
          row("lv_rasterize_receipt_logo", "logo", rasterize_logo_body)};
}

}  // namespace lv::bridge
