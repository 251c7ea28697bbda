/*
 * Assembles the Content-Security-Policy text from connection origins fixed by build macros and the
 * script hashes handed in.
 */
#include "shell/content_policy.hpp"

namespace lv::shell {

ConnectSources built_connect_sources() {
  return {.api_origin = LV_CONNECT_API_ORIGIN,
          .site_origin = LV_CONNECT_SITE_ORIGIN,
          .error_ingest_source = LV_CONNECT_ERROR_INGEST};
}

std::string content_policy(const ConnectSources& connect, std::span<const std::string> script_hashes) {
  std::string script_src = "script-src 'self'";
  // A hash already carries its own quotes, so only a space goes before it. With no hashes,
  // script-src stays at 'self' and inline scripts do not run.
  for (const std::string& hash : script_hashes) script_src += " " + hash;
  const std::string directives[] = {
      "default-src 'self'",
      script_src,
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: blob: https:",
      "font-src 'self' data:",
      "connect-src 'self' " + connect.api_origin + " " + connect.site_origin + " " + connect.error_ingest_source,
      "object-src 'none'",
      "frame-src 'none'",
      "base-uri 'self'",
      "form-action 'none'",
  };
  std::string policy;
  for (const std::string& directive : directives) {
    // Written before each directive but the first, so the text has no trailing separator.
    if (!policy.empty()) policy += "; ";
    policy += directive;
  }
  return policy;
}

}  // namespace lv::shell
