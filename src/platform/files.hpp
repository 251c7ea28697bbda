#pragma once
// File services the web-view framework and the logo cache need: the per-user data folder and
// crash-safe file writes, listing and removal confined to one folder.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lv::platform {

// The current user's data folder ($XDG_DATA_HOME, else ~/.local/share on Linux).
Result<std::filesystem::path> user_data_dir();

// The current user's home folder.
Result<std::filesystem::path> user_home_dir();

// The folder for an application's data shared by every user of the machine: on Windows
// %ProgramData%\<app_name>, on Linux /var/lib/<app_name in lower case>. It may not exist yet.
Result<std::filesystem::path> machine_data_dir(std::string_view app_name);

// Files below a folder, named by a relative path of plain names (no root, no "." or ".."). Neither
// the folder itself nor anything below it is followed when it is a link (or, on Windows, any other
// reparse point), so a file is never read or written outside the folder; the folders above it
// may be links.

// The file's whole content, or nothing when it does not exist. Anything but a regular file is an
// error, found without blocking (a FIFO is refused, not waited on), and so is a file larger than
// `max_bytes`, which is not read.
Result<std::optional<std::string>> read_file_below(const std::filesystem::path& folder,
                                                   const std::filesystem::path& relative,
                                                   std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// How a replacement ends: flushed to the disk before and after the rename, so that a crash leaves
// the old file or the new one, never half of one; or only renamed, for files that are checked
// when read and may be lost (a cache), which spares waiting for the disk.
enum class Flush { to_disk, no };

// Who may read a file written below a folder: its owner only (a user's own data), or every user of
// the machine (data shared by all, such as printer settings). On Linux the file is made mode 0600 or
// 0644, and a folder it creates 0700-limited by the umask or 0755; on Windows the file and folders
// take the permissions of the folder they are created in.
enum class Readers { owner, everyone };

// Writes the bytes to a new temporary file beside the file and renames it over the file: other
// readers see the old file or the new one, never half of one. Missing folders, `folder` too, are
// created.
Result<void> replace_file_below(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                std::string_view bytes, Readers readers = Readers::owner,
                                Flush flush = Flush::to_disk);

// Removes the temporary files that interrupted replacements of this file left beside it.
void remove_leftovers_below(const std::filesystem::path& folder, const std::filesystem::path& relative);

// A regular file in a folder: its name, size and last modification.
struct FileEntry {
  std::string name;
  std::uint64_t size = 0;
  std::chrono::system_clock::time_point modified;
};

// The regular files directly in the folder `relative` (links and folders are left out); none when
// the folder does not exist.
Result<std::vector<FileEntry>> list_files_below(const std::filesystem::path& folder,
                                                const std::filesystem::path& relative);

// Removes the file (a link in its place is removed, never followed); one already gone is no failure.
Result<void> remove_file_below(const std::filesystem::path& folder, const std::filesystem::path& relative);

// Sets the file's modification time to `when`, exactly as given.
Result<void> set_modified_below(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                std::chrono::system_clock::time_point when);

// The temporary file's name is the file's name followed by ".tmp-" and six letters or digits.
inline constexpr std::size_t temp_suffix_length = 11;

}  // namespace lv::platform
