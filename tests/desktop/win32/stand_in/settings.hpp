#pragma once
// The web view's settings as the runtime keeps them: every switch on until the app turns it off
// (the runtime's defaults), each change logged.
#include <map>
#include <string>

#include "base/reply.hpp"
#include "stand_in/object.hpp"

namespace lv::stand_in {

class Settings final : public Object<ICoreWebView2Settings> {
 public:
  // Whether a switch is on now.
  bool on(const std::string& name) const { return values_.at(name); }
  Json snapshot() const;

#define LV_SWITCH(Name)                                                                     \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { return get(#Name, value); } \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { return put(#Name, value); }
  LV_SWITCH(IsScriptEnabled)
  LV_SWITCH(IsWebMessageEnabled)
  LV_SWITCH(AreDefaultScriptDialogsEnabled)
  LV_SWITCH(IsStatusBarEnabled)
  LV_SWITCH(AreDevToolsEnabled)
  LV_SWITCH(AreDefaultContextMenusEnabled)
  LV_SWITCH(AreHostObjectsAllowed)
  LV_SWITCH(IsZoomControlEnabled)
  LV_SWITCH(IsBuiltInErrorPageEnabled)
#undef LV_SWITCH

 private:
  HRESULT get(const char* name, BOOL* value) const;
  HRESULT put(const char* name, BOOL value);

  std::map<std::string, bool> values_{
      {"IsScriptEnabled", true},     {"IsWebMessageEnabled", true},  {"AreDefaultScriptDialogsEnabled", true},
      {"IsStatusBarEnabled", true},  {"AreDevToolsEnabled", true},   {"AreDefaultContextMenusEnabled", true},
      {"AreHostObjectsAllowed", true}, {"IsZoomControlEnabled", true}, {"IsBuiltInErrorPageEnabled", true}};
};

}  // namespace lv::stand_in
