// Per-user folders from the shell's known folders, and file replacement that survives a crash,
// listing and removal, confined to one folder.
#include "platform/files.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdint>
#include <expected>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/utf16.hpp"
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

// Creates the folder and every missing folder above it; the system's error code, or 0.
DWORD create_folders(const fs::path& folder) {
  if (folder.empty() || !folder.has_relative_path()) return 0;
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  if (::GetLastError() != ERROR_PATH_NOT_FOUND) return ::GetLastError();
  if (const DWORD above = create_folders(folder.parent_path()); above != 0) return above;
  if (::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  return ::GetLastError();
}

// Paths below the data folder can be longer than MAX_PATH (a store name part alone may take 244
// characters): they go to the system in the form that has no such limit.
std::wstring long_path(const fs::path& path) {
  std::wstring text = fs::path(path).make_preferred().native();
  if (text.starts_with(LR"(\\?\)")) return text;
  if (text.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + text.substr(2);
  return LR"(\\?\)" + text;
}

bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A folder on the way to a file, opened as itself (a link or junction is not followed but refused)
// and held without delete sharing, so nobody can rename it or swap it for a link while it is open.
std::expected<win32::Handle, DWORD> hold_folder(const fs::path& folder) {
  win32::Handle handle(::CreateFileW(long_path(folder).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  if (!handle) return std::unexpected(::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) return std::unexpected(::GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return std::unexpected(DWORD{ERROR_CANT_ACCESS_FILE});
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::unexpected(DWORD{ERROR_DIRECTORY});
  return handle;
}

// Every folder from `folder` down to `folder / below`, held open; missing ones are created when
// `create`.
std::expected<std::vector<win32::Handle>, DWORD> hold_folders(const fs::path& folder, const fs::path& below,
                                                               bool create) {
  if (create) {
    if (const DWORD above = create_folders(folder.parent_path()); above != 0) return std::unexpected(above);
  }
  std::vector<win32::Handle> held;
  fs::path at = folder;
  auto part = below.begin();
  for (;;) {
    if (create && !::CreateDirectoryW(long_path(at).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return std::unexpected(::GetLastError());
    auto handle = hold_folder(at);
    if (!handle) return std::unexpected(handle.error());
    held.push_back(std::move(*handle));
    if (part == below.end()) return held;
    at /= *part++;
  }
}

std::wstring temp_name(const std::wstring& name) {
  static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::minstd_rand random(std::random_device{}());
  std::wstring out = name + L".tmp-";
  for (int i = 0; i < 6; ++i) out += letters[random() % (std::size(letters) - 1)];
  return out;
}

std::unexpected<Error> error_text(DWORD code) { return fail(os_error_text(static_cast<int>(code))); }

// FILETIME counts 100-nanosecond steps from 1601; the system clock counts from 1970.
constexpr std::int64_t filetime_to_unix_epoch = 116444736000000000;
using FileTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

std::chrono::system_clock::time_point to_time_point(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(FileTicks(ticks - filetime_to_unix_epoch)));
}

FILETIME to_filetime(std::chrono::system_clock::time_point when) {
  const auto ticks = std::chrono::duration_cast<FileTicks>(when.time_since_epoch()).count() + filetime_to_unix_epoch;
  return FILETIME{static_cast<DWORD>(static_cast<std::uint64_t>(ticks) & 0xffffffffU),
                  static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
}

}  // namespace

// A till's data belongs to the machine it runs on, so it lives in the local (not roaming) folder.
// A folder redirected somewhere new is created rather than reported missing.
Result<fs::path> user_data_dir() { return known_folder(FOLDERID_LocalAppData, KF_FLAG_CREATE); }

Result<fs::path> user_home_dir() { return known_folder(FOLDERID_Profile, KF_FLAG_DEFAULT); }

Result<std::optional<std::string>> read_file_below(const fs::path& folder, const fs::path& relative,
                                                   std::size_t max_bytes) {
  auto held = hold_folders(folder, relative.parent_path(), false);
  if (!held) {
    if (missing(held.error())) return std::optional<std::string>();
    return error_text(held.error());
  }
  const win32::Handle file(::CreateFileW(long_path(folder / relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    if (missing(::GetLastError())) return std::optional<std::string>();
    return last_error();
  }
  if (auto regular = win32::is_regular_file(file.get()); !regular) return std::unexpected(std::move(regular.error()));
  else if (!*regular) return fail("not a regular file");
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return last_error();
  const auto too_large = [max_bytes](std::uint64_t bytes) { return bytes > max_bytes; };
  if (too_large(static_cast<std::uint64_t>(size.QuadPart))) return fail("larger than expected");
  std::string content;
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return last_error();
    if (got == 0) break;
    // The file may grow while it is read.
    if (too_large(content.size() + got)) return fail("larger than expected");
    content.append(chunk, got);
  }
  return std::optional(std::move(content));
}

Result<fs::path> machine_data_dir(std::string_view app_name) {
  auto program_data = known_folder(FOLDERID_ProgramData, KF_FLAG_DEFAULT);
  if (!program_data) return program_data;
  return *program_data / text_path(app_name);
}

// The file and its folders inherit the permissions of the folder they are made in, whoever reads.
Result<void> replace_file_below(const fs::path& folder, const fs::path& relative, std::string_view bytes, Readers,
                                Flush flush) {
  auto held = hold_folders(folder, relative.parent_path(), true);
  if (!held) return error_text(held.error());
  const fs::path parent = (folder / relative).parent_path();
  fs::path temp;
  win32::Handle file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temp = parent / temp_name(relative.filename().native());
    file = win32::Handle(::CreateFileW(long_path(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && ::GetLastError() != ERROR_FILE_EXISTS) return last_error();
  }
  if (!file) return last_error();
  Result<void> written = win32::write_all(file.get(), bytes);
  if (written && flush == Flush::to_disk && !::FlushFileBuffers(file.get())) written = last_error();
  file.reset();  // a file cannot be renamed while it is open here
  // A rename puts the file in the place of a link there; it never writes through it.
  const DWORD move_flags = MOVEFILE_REPLACE_EXISTING | (flush == Flush::to_disk ? MOVEFILE_WRITE_THROUGH : 0);
  if (written && !::MoveFileExW(long_path(temp).c_str(), long_path(folder / relative).c_str(), move_flags))
    written = last_error();
  if (!written) ::DeleteFileW(long_path(temp).c_str());
  return written;
}

void remove_leftovers_below(const fs::path& folder, const fs::path& relative) {
  auto held = hold_folders(folder, relative.parent_path(), false);
  if (!held) return;
  const fs::path parent = (folder / relative).parent_path();
  const std::wstring prefix = relative.filename().native() + L".tmp-";
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(long_path(parent / (prefix + L"*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring_view name = found.cFileName;
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      ::DeleteFileW(long_path(parent / std::wstring(name)).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

Result<std::vector<FileEntry>> list_files_below(const fs::path& folder, const fs::path& relative) {
  auto held = hold_folders(folder, relative, false);
  if (!held) {
    if (missing(held.error())) return std::vector<FileEntry>();
    return error_text(held.error());
  }
  std::vector<FileEntry> files;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(long_path(folder / relative / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return files;
    return last_error();
  }
  do {
    constexpr DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if ((found.dwFileAttributes & not_plain) != 0) continue;
    auto name = win32::to_utf8(found.cFileName);
    if (!name) continue;
    files.push_back({std::move(*name), (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                     to_time_point(found.ftLastWriteTime)});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return files;
}

Result<void> remove_file_below(const fs::path& folder, const fs::path& relative) {
  auto held = hold_folders(folder, relative.parent_path(), false);
  if (!held) {
    if (missing(held.error())) return {};
    return error_text(held.error());
  }
  // DeleteFileW removes a link itself, never its target.
  if (!::DeleteFileW(long_path(folder / relative).c_str()) && !missing(::GetLastError())) return last_error();
  return {};
}

Result<void> set_modified_below(const fs::path& folder, const fs::path& relative,
                                std::chrono::system_clock::time_point when) {
  auto held = hold_folders(folder, relative.parent_path(), false);
  if (!held) return error_text(held.error());
  const win32::Handle file(::CreateFileW(long_path(folder / relative).c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return last_error();
  const FILETIME modified = to_filetime(when);
  if (!::SetFileTime(file.get(), nullptr, nullptr, &modified)) return last_error();
  return {};
}

}  // namespace lv::platform
