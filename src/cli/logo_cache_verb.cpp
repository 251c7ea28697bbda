/*
 * Lists or clears the cache of logo rasters for lvctl. The shorter overload opens the
 * application's own cache and hands it to the longer one, which works on whatever cache it is
 * given. Results go to out, problems to err, and the exit code is returned; out is not flushed
 * here, which is left to the caller.
 */
#include "cli/logo_cache_verb.hpp"

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

#include "logo/logo_command.hpp"
#include "platform/platform.hpp"
#include "shell/app_identity.hpp"

namespace lv::cli {

namespace {

constexpr std::string_view usage = "usage: lvctl logo-cache list | lvctl logo-cache clear\n";

// 2025-06-01T10:00:00Z
std::string utc_text(logo::SystemTime time) {
  // Taking the day off the time leaves the time of day. floor rounds towards the past, so even a
  // time before 1970 gives hours from 0 to 23.
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::seconds>(time - day));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::string fresh_until(const logo::CachedResponse& response, logo::SystemTime now) {
  if (!logo::is_fresh(response, now)) return "-";
  // What is left is the lifetime less the age: 3600 seconds less 600 gives 3000, shown as 50
  // minutes from now. A stale entry has returned above, since it has no such time.
  const auto left = logo::freshness_lifetime(response) - logo::current_age(response, now);
  return utc_text(now + std::chrono::duration_cast<logo::SystemTime::duration>(left));
}

}  // namespace

int logo_cache_verb(std::span<const std::string_view> args, const logo::LogoCache& cache, std::ostream& out,
                    std::ostream& err) {
  const auto failed = [&](const Error& error) {
    err << "lvctl: the logo cache in " << platform::path_text(cache.folder()) << ": " << error.text << '\n';
    return 1;
  };
  if (args.size() == 1 && args[0] == "list") {
    const auto listed = cache.list();
    if (!listed) return failed(listed.error());
    // Taken once, so that every row is judged at the same moment.
    const auto now = cache.now();
    out << "last used\tfresh until\tbytes\taddress\n";
    for (const auto& logo : *listed)
      out << utc_text(logo.last_used) << '\t' << fresh_until(logo.entry.response, now) << '\t' << logo.file_bytes << '\t'
          << logo.entry.url << '\n';
    return 0;
  }
  if (args.size() == 1 && args[0] == "clear") {
    const auto removed = cache.clear();
    if (!removed) return failed(removed.error());
    out << "removed " << *removed << (*removed == 1 ? " cached logo\n" : " cached logos\n");
    return 0;
  }
  // No argument, an unknown word and a word too many all end here, before the cache is touched.
  err << usage;
  return 2;
}

int logo_cache_verb(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const auto cache = logo::app_logo_cache(shell::identifier);
  if (!cache) {
    err << "lvctl: the system names no data folder for this user\n";
    return 1;
  }
  return logo_cache_verb(args, *cache, out, err);
}

}  // namespace lv::cli
