#pragma once
// A plain tar archive (POSIX ustar) of a few text files: every system's archive tools open it, and
// it needs no library.
#include <string>
#include <string_view>
#include <vector>

namespace lv::cli {

struct ArchiveFile {
  std::string name;  // a path within the archive, at most 100 bytes, "/" between folders
  std::string bytes;
};

// The archive's bytes; every file with mode 0644 and the given time (seconds since 1970).
std::string tar_archive(const std::vector<ArchiveFile>& files, long long mtime);

}  // namespace lv::cli
