// Per-user folders from the shell's known folders, and file replacement that survives a crash.
#include "platform/files.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/platform.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/win32.hpp"
#include "platform/win32/write_all.hpp"

namespace lv::platform {

namespace {

namespace fs = std::filesystem;

using win32::last_error;

Result<fs::path> known_folder(const KNOWNFOLDERID& id, DWORD flags) {
  // The shell allocates the folder's text with the COM allocator.
  win32::CoTaskMemText folder;
  if (const HRESULT result = ::SHGetKnownFolderPath(id, flags, nullptr, folder.put()); FAILED(result))
    return fail(win32::hresult_text(result));
  return fs::path(folder.view());
}

// Creates the folder and every missing folder above it.
Result<void> create_folders(const fs::path& folder) {
  if (folder.empty() || !folder.has_relative_path()) return {};
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return {};
  if (::GetLastError() != ERROR_PATH_NOT_FOUND) return last_error();
  if (auto above = create_folders(folder.parent_path()); !above) return above;
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return {};
  return last_error();
}

Result<void> write_durably(const fs::path& file, std::string_view bytes) {
  const win32::Handle handle(
      ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return last_error();
  if (auto written = win32::write_all(handle.get(), bytes); !written) return written;
  if (!::FlushFileBuffers(handle.get())) return last_error();
  return {};
}

}  // namespace

// A till's data belongs to the machine it runs on, so it lives in the local (not roaming) folder.
// A folder redirected somewhere new is created rather than reported missing.
Result<fs::path> user_data_dir() { return known_folder(FOLDERID_LocalAppData, KF_FLAG_CREATE); }

Result<fs::path> user_home_dir() { return known_folder(FOLDERID_Profile, KF_FLAG_DEFAULT); }

Result<void> replace_file(const fs::path& path, std::string_view bytes) {
  if (auto folders = create_folders(path.parent_path()); !folders) return folders;
  fs::path temp = path;
  temp += L".tmp-" + std::to_wstring(::GetCurrentProcessId());
  // The handle is closed before the move: a file cannot be renamed while it is open here.
  Result<void> written = write_durably(temp, bytes);
  if (written && !::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    written = last_error();
  if (!written) ::DeleteFileW(temp.c_str());
  return written;
}

}  // namespace lv::platform
