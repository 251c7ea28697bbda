/*
 * Reads the owner SID from the file's security descriptor and compares it with two SIDs from the
 * process token, the user and the default owner; either match gives true, and a failed query gives
 * an error, never false.
 */
#include "platform/win32/owner.hpp"

#include <aclapi.h>

#include <vector>

#include "platform/platform.hpp"
#include "platform/win32/handle.hpp"

namespace lv::platform::win32 {

namespace {

// One SID-bearing part of the process token, as its raw bytes.
Result<std::vector<BYTE>> token_part(HANDLE token, TOKEN_INFORMATION_CLASS part) {
  // The first call has no buffer, so it fails but reports the size needed.
  DWORD size = 0;
  ::GetTokenInformation(token, part, nullptr, 0, &size);
  std::vector<BYTE> bytes(size);
  if (size == 0 || !::GetTokenInformation(token, part, bytes.data(), size, &size))
    return fail(os_error_text(static_cast<int>(::GetLastError())));
  // The SID pointer in the structure points into this same buffer, which moving the vector leaves
  // in place.
  return bytes;
}

}  // namespace

Result<bool> owned_by_this_user(HANDLE file) {
  // This will point into the descriptor, so the descriptor is freed only after the comparisons.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                      nullptr, &descriptor);
  // GetSecurityInfo returns its error code directly instead of setting the last error.
  if (got != ERROR_SUCCESS) return fail(os_error_text(static_cast<int>(got)));
  HANDLE raw_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw_token)) {
    ::LocalFree(descriptor);
    return fail(os_error_text(static_cast<int>(::GetLastError())));
  }
  const Handle token(raw_token);
  auto user = token_part(token.get(), TokenUser);
  auto default_owner = token_part(token.get(), TokenOwner);
  Result<bool> owned = false;
  if (!user)
    owned = std::unexpected(std::move(user.error()));
  else if (!default_owner)
    owned = std::unexpected(std::move(default_owner.error()));
  else
    owned = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user->data())->User.Sid) ||
            ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(default_owner->data())->Owner);
  ::LocalFree(descriptor);
  return owned;
}

}  // namespace lv::platform::win32
