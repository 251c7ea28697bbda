/*
 * Keeps the switches in one map keyed by property name, which the getters and setters generated in
 * the header read and write through get and put.
 */
#include "stand_in/settings.hpp"

#include "stand_in/call_log.hpp"

namespace lv::stand_in {

Json Settings::snapshot() const {
  Json out = Json::object();
  for (const auto& [name, value] : values_) out[name] = value;
  return out;
}

HRESULT Settings::get(const char* name, BOOL* value) const {
  return hand_out_flag(values_.at(name), value);
}

HRESULT Settings::put(const char* name, BOOL value) {
  log_call(std::string("Settings.put_") + name, {{"value", value != FALSE}});
  // at() throws for an unknown name, so a new switch needs an entry in values_ too.
  values_.at(name) = value != FALSE;
  return S_OK;
}

}  // namespace lv::stand_in
