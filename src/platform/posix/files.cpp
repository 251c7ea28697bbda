/*
 * Reads, replaces, lists and removes files below a given folder, refusing links among the folders
 * it walks through. The functions ending in _below first open the containing folder through
 * open_parent or open_folder, then act on one name relative to that descriptor, so a folder
 * renamed or swapped meanwhile cannot redirect them. Replacing writes a temporary file beside the
 * target and renames it into place; temporary files left by an interrupted run are found again by
 * the shape of their names. Reading, listing and removing treat a missing file or folder as an
 * ordinary result, not as an error.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <expected>
#include <random>
#include <system_error>
#include <utility>

#include "platform/platform.hpp"
#include "platform/posix/fd.hpp"
#include "platform/posix/write_all.hpp"

namespace lv::platform {

namespace {

namespace fs = std::filesystem;

using posix::Fd;

// Reads errno when called, so it must come directly after the failed call, before anything else
// can change errno.
std::unexpected<Error> errno_error() { return fail(os_error_text(errno)); }

// O_NOFOLLOW guards only the last name of a path, which is why open_folder opens each name
// separately.
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder `below` inside `folder`, opened one name at a time from `folder` down, so a link
// anywhere below the folders above `folder` ends the walk (ELOOP or ENOTDIR). Fails with errno.
// A folder created for files every user reads is made 0755 whatever the umask; the folders above
// `folder` are left to the umask.
std::expected<Fd, int> open_folder(const fs::path& folder, const fs::path& below, bool create,
                                   Readers readers = Readers::owner) {
  const mode_t folder_mode = readers == Readers::everyone ? 0755 : 0777;
  // On false, errno tells why. An existing folder gives EEXIST, which both callers accept, and
  // keeps the mode it has.
  const auto make_folder = [&](int at, const char* name) {
    if (::mkdirat(at, name, folder_mode) != 0) return false;
    // A shared folder that other users cannot read would hide the settings from them.
    return readers != Readers::everyone || ::fchmodat(at, name, folder_mode, 0) == 0;
  };
  if (create) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return std::unexpected(ec.value());
    // EEXIST proves only that the name is taken, perhaps by a file or a link; the open below
    // decides whether it is a folder.
    if (!make_folder(AT_FDCWD, folder.c_str()) && errno != EEXIST) return std::unexpected(errno);
  }
  Fd dir(::open(folder.c_str(), folder_flags));
  if (dir.get() < 0) return std::unexpected(errno);
  // An empty `below` runs no step and gives `folder` itself; "a/b" opens a in `folder`, then b in
  // a.
  for (const fs::path& part : below) {
    int next = ::openat(dir.get(), part.c_str(), folder_flags);
    if (next < 0 && errno == ENOENT && create) {
      if (!make_folder(dir.get(), part.c_str()) && errno != EEXIST) return std::unexpected(errno);
      // Opened again even after EEXIST, since another process may have made the folder between the
      // two calls.
      next = ::openat(dir.get(), part.c_str(), folder_flags);
    }
    if (next < 0) return std::unexpected(errno);
    // The assignment closes the parent, which is no longer needed once the next folder is open.
    dir = Fd(next);
  }
  return dir;
}

// The folder that holds `relative`.
std::expected<Fd, int> open_parent(const fs::path& folder, const fs::path& relative, bool create,
                                   Readers readers = Readers::owner) {
  return open_folder(folder, relative.parent_path(), create, readers);
}

std::chrono::system_clock::time_point to_time_point(const timespec& time) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// Gives, for example, "a.json.tmp-k3x9qz". remove_leftovers_below recognises exactly this shape,
// ".tmp-" and six characters, so the two must change together.
std::string temp_name(const std::string& name) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::minstd_rand random(std::random_device{}());
  std::string out = name + ".tmp-";
  for (int i = 0; i < 6; ++i) out += letters[random() % (sizeof letters - 1)];
  return out;
}

}  // namespace

Result<fs::path> user_data_dir() {
  // Only an absolute value counts, as the XDG rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return fail("neither XDG_DATA_HOME nor HOME names an absolute folder");
  return fs::path(home) / ".local" / "share";
}

Result<fs::path> user_home_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return fail("HOME does not name an absolute folder");
  return fs::path(home);
}

// An empty optional means that the file or a folder on its way does not exist; a link in the
// file's place is an error. A file of exactly max_bytes is still accepted.
Result<std::optional<std::string>> read_file_below(const fs::path& folder, const fs::path& relative,
                                                   std::size_t max_bytes) {
  auto dir = open_parent(folder, relative, false);
  if (!dir) {
    if (dir.error() == ENOENT) return std::optional<std::string>();
    return fail(os_error_text(dir.error()));
  }
  // Without O_NONBLOCK a FIFO would hold the open until someone writes to it.
  const Fd file(::openat(dir->get(), relative.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return errno_error();
  }
  // Asks the open descriptor, not the name, so the checks hold for the very file that is read.
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return errno_error();
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  const auto too_large = [max_bytes](std::uint64_t size) { return size > max_bytes; };
  if (too_large(static_cast<std::uint64_t>(info.st_size))) return fail("larger than expected");
  std::string content;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error();
    }
    // The file may grow while it is read.
    if (too_large(content.size() + static_cast<std::size_t>(n))) return fail("larger than expected");
    content.append(chunk, static_cast<std::size_t>(n));
  }
  return std::optional(std::move(content));
}

// Lowers only ASCII letters, whatever the locale: "MyApp" gives /var/lib/myapp. The folder is
// neither created nor checked.
Result<fs::path> machine_data_dir(std::string_view app_name) {
  std::string name(app_name);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return fs::path("/var/lib") / name;
}

// Whoever opens the file sees the whole old content or the whole new one, because the name moves
// only after writing, flushing and closing have succeeded. A failure before that leaves the old
// file as it was.
Result<void> replace_file_below(const fs::path& folder, const fs::path& relative, std::string_view bytes,
                                Readers readers, Flush flush) {
  auto dir = open_parent(folder, relative, true, readers);
  if (!dir) return fail(os_error_text(dir.error()));
  const std::string name = relative.filename().string();
  std::string temp;
  Fd file;
  // O_EXCL turns a taken name into EEXIST, which only leads to another random name. After 100
  // taken names errno still holds EEXIST for the error below.
  for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
    temp = temp_name(name);
    file = Fd(::openat(dir->get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0 && errno != EEXIST) return errno_error();
  }
  if (file.get() < 0) return errno_error();
  // Set explicitly: the umask must not take away what other users need to read.
  Result<void> written = readers == Readers::everyone && ::fchmod(file.get(), 0644) != 0 ? errno_error() : Result<void>{};
  if (written) written = posix::write_all(file.get(), bytes);
  // Must come before the rename: otherwise a crash could leave the new name on content that never
  // reached the disk.
  if (written && flush == Flush::to_disk && ::fsync(file.get()) != 0) written = errno_error();
  // Closed by hand because a late write error may show only here; release() keeps the destructor
  // from closing the number again. An earlier error is kept.
  if (::close(file.release()) != 0 && written) written = errno_error();
  // A rename replaces a link in the file's place; it never writes through it.
  if (written && ::renameat(dir->get(), temp.c_str(), dir->get(), name.c_str()) != 0) written = errno_error();
  if (!written) {
    ::unlinkat(dir->get(), temp.c_str(), 0);
    return written;
  }
  if (flush == Flush::to_disk) ::fsync(dir->get());  // makes the rename itself durable
  return {};
}

// For "a.json" this removes "a.json.tmp-k3x9qz" but leaves "a.json.tmp-old", whose ending is not
// six characters long. It must not run during a replacement of the same file, whose temporary file
// it would take away. Failures are ignored.
void remove_leftovers_below(const fs::path& folder, const fs::path& relative) {
  auto dir = open_parent(folder, relative, false);
  if (!dir) return;
  const std::string prefix = relative.filename().string() + ".tmp-";
  DIR* listing = ::fdopendir(::dup(dir->get()));
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name.size() == prefix.size() + 6 && entry_name.starts_with(prefix))
      ::unlinkat(dir->get(), entry->d_name, 0);
  }
  ::closedir(listing);
}

// Here `relative` names the folder to list, not a file. Subfolders, links and other special
// entries are left out, and the order is the one readdir gives.
Result<std::vector<FileEntry>> list_files_below(const fs::path& folder, const fs::path& relative) {
  auto dir = open_folder(folder, relative, false);
  if (!dir) {
    if (dir.error() == ENOENT) return std::vector<FileEntry>();
    return fail(os_error_text(dir.error()));
  }
  // closedir closes the descriptor its listing was made from, so the listing gets a duplicate and
  // `dir` stays usable for fstatat.
  const int listed_fd = ::dup(dir->get());
  if (listed_fd < 0) return errno_error();
  DIR* listing = ::fdopendir(listed_fd);
  if (listing == nullptr) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(listed_fd);
    return fail(os_error_text(error));
  }
  std::vector<FileEntry> files;
  while (const dirent* entry = ::readdir(listing)) {
    struct stat info {};
    // A file removed between the listing and this look is simply not listed.
    if (::fstatat(dir->get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back({entry->d_name, static_cast<std::uint64_t>(info.st_size), to_time_point(info.st_mtim)});
  }
  ::closedir(listing);
  return files;
}

// Removing what is already gone succeeds, so a repeated call does no harm.
Result<void> remove_file_below(const fs::path& folder, const fs::path& relative) {
  auto dir = open_parent(folder, relative, false);
  if (!dir) {
    if (dir.error() == ENOENT) return {};
    return fail(os_error_text(dir.error()));
  }
  if (::unlinkat(dir->get(), relative.filename().c_str(), 0) != 0 && errno != ENOENT) return errno_error();
  return {};
}

// A missing file is an error here; nothing is created.
Result<void> set_modified_below(const fs::path& folder, const fs::path& relative,
                                std::chrono::system_clock::time_point when) {
  auto dir = open_parent(folder, relative, false);
  if (!dir) return fail(os_error_text(dir.error()));
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  // Rounds down, not toward zero, because tv_nsec must lie between 0 and 999,999,999. A time 1.5 s
  // before the epoch becomes -2 s and 500,000,000 ns.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const timespec modified{static_cast<time_t>(seconds.count()), static_cast<long>((since_epoch - seconds).count())};
  // The access time stays; a link in the file's place is changed itself, never its target.
  const timespec times[2] = {{0, UTIME_OMIT}, modified};
  if (::utimensat(dir->get(), relative.filename().c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return errno_error();
  return {};
}

}  // namespace lv::platform
