#pragma once
// Test helpers that change process-wide Windows state and put it back.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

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

// Points a per-user shell folder (a value of HKCU's "User Shell Folders" key, such as
// "Local AppData") at another folder; the old value comes back at the end of the scope.
class ScopedUserShellFolder {
 public:
  ScopedUserShellFolder(std::wstring value_name, const std::filesystem::path& folder) : name_(std::move(value_name)) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                      nullptr);
    std::wstring old(32768, L'\0');
    DWORD bytes = static_cast<DWORD>(old.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key_, name_.c_str(), nullptr, &old_type_, reinterpret_cast<BYTE*>(old.data()), &bytes) ==
        ERROR_SUCCESS) {
      old.resize(bytes / sizeof(wchar_t));
      old_ = std::move(old);
    }
    set(REG_EXPAND_SZ, folder.native() + L'\0');
  }
  ScopedUserShellFolder(const ScopedUserShellFolder&) = delete;
  ScopedUserShellFolder& operator=(const ScopedUserShellFolder&) = delete;
  ~ScopedUserShellFolder() {
    if (old_)
      set(old_type_, *old_);
    else
      ::RegDeleteValueW(key_, name_.c_str());
    ::RegCloseKey(key_);
  }

 private:
  static constexpr const wchar_t* key_path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  // `data` holds its terminating nul, as the registry stores it.
  void set(DWORD type, const std::wstring& data) {
    ::RegSetValueExW(key_, name_.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  }

  std::wstring name_;
  HKEY key_ = nullptr;
  DWORD old_type_ = REG_EXPAND_SZ;
  std::optional<std::wstring> old_;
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
