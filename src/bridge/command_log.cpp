#include "bridge/command_log.hpp"

#include "base/json_input.hpp"
#include "platform/log.hpp"
#include "printing/printer_class.hpp"

namespace lv::bridge {

namespace {

std::string_view class_name(printing::PrinterClass kind) {
  switch (kind) {
    case printing::PrinterClass::preview: return "preview";
    case printing::PrinterClass::receipt: return "receipt";
    case printing::PrinterClass::virtual_document: return "to file";
    case printing::PrinterClass::standard: return "document";
  }
  return "document";
}

const std::string* string_at(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A rejection for arguments that do not decode quotes the start of a value, which may be a
// receipt's text: only the part that names the argument and the command is kept.
std::string rejection(std::string_view message) {
  if (message.starts_with("invalid args ")) {
    const std::size_t command_end = message.find("`: ");
    if (command_end != std::string_view::npos) return std::string(message.substr(0, command_end + 1));
  }
  return log::without_queries(message);
}

}  // namespace

std::string logged_call(std::string_view command, const Json& args) {
  if (command == "lv_print_html") {
    const auto request = args.is_object() ? args.find("request") : args.end();
    const std::string* printer = request != args.end() ? string_at(*request, "printer_id") : nullptr;
    if (printer == nullptr) return {};
    return "printer `" + quote_prefix(*printer) + "` (" + std::string(class_name(printing::classify_printer(*printer))) + ")";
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
  if (command == "lv_rasterize_receipt_logo" && value.is_string())
    return "raster of " + std::to_string(value.get_ref<const std::string&>().size() / 2) + " bytes";
  return "resolved";
}

}  // namespace lv::bridge
