/*
 * Wraps a command body so that a call leaves one log line once its body has returned, while the
 * caller gets the body's reply unchanged. The line joins a head fixed at wrapping time, the
 * loggable part of the arguments, the time taken and the outcome. Commands are told apart by name;
 * one without a case of its own shows no arguments, and just "resolved" when it succeeds.
 */
#include "bridge/command_log.hpp"

#include <chrono>

#include "base/json_input.hpp"
#include "platform/log.hpp"

namespace lv::bridge {

namespace {

const std::string* string_at(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A rejection for arguments that do not decode quotes the start of a value, which may be a
// receipt's text: only the part that names the argument and the command is kept.
std::string rejection(std::string_view message) {
  // Cuts before the decoder's error: "invalid args `url` for command `lv_rasterize_receipt_logo`:
  // invalid type" is kept up to the backtick that closes the command's name.
  if (message.starts_with("invalid args ")) {
    const std::size_t command_end = message.find("`: ");
    if (command_end != std::string_view::npos) return std::string(message.substr(0, command_end + 1));
  }
  return log::without_queries(message);
}

}  // namespace

std::string logged_call(std::string_view command, const Json& args, const RouteOf& route) {
  if (command == "lv_print_html") {
    // Arguments that are no object give the end iterator too, so they and a missing key share the
    // one path that shows nothing of the call.
    const auto request = args.is_object() ? args.find("request") : args.end();
    const std::string* printer = request != args.end() ? string_at(*request, "printer_id") : nullptr;
    if (printer == nullptr) return {};
    const printing::PrinterClass kind = route ? route(*printer) : printing::classify_printer(*printer);
    return "printer `" + quote_prefix(*printer) + "` (" + std::string(printing::printer_class_name(kind)) + ")";
  }
  if (command == "lv_set_printer_settings") {
    const std::string* printer = string_at(args, "printer_id");
    return printer != nullptr ? "printer `" + quote_prefix(*printer) + "`" : std::string();
  }
  if (command == "lv_rasterize_receipt_logo") {
    const std::string* url = string_at(args, "url");
    return url != nullptr ? "url " + log::without_queries(quote_prefix(*url)) : std::string();
  }
  return {};
}

std::string logged_outcome(std::string_view command, const Reply& reply) {
  if (!reply) return "rejected: " + rejection(reply.error());
  const Json& value = *reply;
  if (command == "lv_print_html" && value.is_object()) {
    if (value.value("ok", false)) {
      const std::string* job = string_at(value, "native_job_id");
      return "handed over, job " + (job != nullptr ? *job : std::string("(none)"));
    }
    const std::string* message = string_at(value, "error_message");
    return "failed: " + (message != nullptr ? log::without_queries(*message) : std::string("no reason given"));
  }
  if (command == "lv_list_printers" && value.is_array()) return std::to_string(value.size()) + " printers";
  // The raster text counts two characters to a byte, so 1152 characters are logged as 576 bytes.
  if (command == "lv_rasterize_receipt_logo" && value.is_string())
    return "raster of " + std::to_string(value.get_ref<const std::string&>().size() / 2) + " bytes";
  return "resolved";
}

CommandBody logged(std::string_view command, std::string_view lane, CommandBody body, RouteOf route) {
  // Command and lane are the same for every call, so this part is built once. The name is copied
  // into the lambda because the lambda may outlive the text behind the view.
  std::string head = "command " + std::string(command) + " lane " + (lane.empty() ? "main" : std::string(lane));
  return [head = std::move(head), name = std::string(command), body = std::move(body),
          route = std::move(route)](const Json& args) {
    // A steady clock, so that a change of the system time while the body runs cannot distort the
    // duration.
    const auto started = std::chrono::steady_clock::now();
    Reply reply = body(args);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // Described after the body ran: the route is the one the job took.
    const std::string call = logged_call(name, args, route);
    log::write(head + (call.empty() ? "" : " " + call) + " " + std::to_string(took.count()) + " ms: " +
               logged_outcome(name, reply));
    return reply;
  };
}

}  // namespace lv::bridge
