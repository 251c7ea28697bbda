#pragma once
// Test helpers that change process-wide Windows state and put it back.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace lv::testing {

// Sets (or, given nothing, removes) an environment variable of this process, which children
// inherit; the previous state comes back at the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::wstring name, const std::optional<std::wstring>& value) : name_(std::move(name)) {
    std::wstring old(32768, L'\0');
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(name_.c_str(), old.data(), static_cast<DWORD>(old.size()));
    if (length != 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
      old.resize(length);
      old_ = std::move(old);
    }
    ::SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// Sets a value under HKEY_CURRENT_USER; the old value, or its absence, comes back at the end of
// the scope. `data` is the value's bytes as the registry stores them.
class ScopedUserRegistryValue {
 public:
  ScopedUserRegistryValue(const wchar_t* key_path, std::wstring name, DWORD type, const std::string& data)
      : name_(std::move(name)) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                      nullptr);
    DWORD old_type = REG_NONE;
    std::string old(65536, '\0');
    auto bytes = static_cast<DWORD>(old.size());
    if (::RegQueryValueExW(key_, name_.c_str(), nullptr, &old_type, reinterpret_cast<BYTE*>(old.data()), &bytes) ==
        ERROR_SUCCESS) {
      old.resize(bytes);
      old_ = {old_type, std::move(old)};
    }
    set(type, data);
  }
  ScopedUserRegistryValue(const ScopedUserRegistryValue&) = delete;
  ScopedUserRegistryValue& operator=(const ScopedUserRegistryValue&) = delete;
  ~ScopedUserRegistryValue() {
    if (old_)
      set(old_->first, old_->second);
    else
      ::RegDeleteValueW(key_, name_.c_str());
    ::RegCloseKey(key_);
  }

 private:
  void set(DWORD type, const std::string& data) {
    ::RegSetValueExW(key_, name_.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size()));
  }

  std::wstring name_;
  HKEY key_ = nullptr;
  std::optional<std::pair<DWORD, std::string>> old_;
};

// Points a per-user shell folder (a value of HKCU's "User Shell Folders" key, such as
// "Local AppData") at another folder.
class ScopedUserShellFolder : public ScopedUserRegistryValue {
 public:
  ScopedUserShellFolder(std::wstring value_name, const std::filesystem::path& folder)
      : ScopedUserRegistryValue(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                std::move(value_name), REG_EXPAND_SZ, text_bytes(folder.native())) {}

 private:
  static std::string text_bytes(const std::wstring& text) {
    return {reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t)};  // with its nul
  }
};

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& prefix) {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / (prefix + L"-" + std::to_wstring(seed()));
    std::filesystem::create_directories(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lv::testing
