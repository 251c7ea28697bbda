// The download library, loaded when the first logo address is read (see
// platform/posix/shared_library.hpp). Without it every download fails as one whose client could not
// start, and the log says why.
#define CURL_DISABLE_TYPECHECK  // the two functions with a variable argument are defined here
#include <curl/curl.h>

#include <cstdarg>

#include "platform/posix/shared_library.hpp"

namespace {

lv::platform::posix::SharedLibrary& curl() {
  static lv::platform::posix::SharedLibrary library("libcurl.so.4");
  return library;
}

}  // namespace

LV_FORWARD(curl(), CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
LV_FORWARD(curl(), CURL*, curl_easy_init, nullptr, (), ())
LV_FORWARD_VOID(curl(), curl_easy_cleanup, (CURL* handle), (handle))
LV_FORWARD_VOID(curl(), curl_free, (void* p), (p))
LV_FORWARD(curl(), time_t, curl_getdate, -1, (const char* p, const time_t* unused), (p, unused))
LV_FORWARD(curl(), CURLM*, curl_multi_init, nullptr, (), ())
LV_FORWARD(curl(), CURLMcode, curl_multi_add_handle, CURLM_BAD_HANDLE, (CURLM* multi, CURL* easy), (multi, easy))
LV_FORWARD(curl(), CURLMcode, curl_multi_remove_handle, CURLM_BAD_HANDLE, (CURLM* multi, CURL* easy), (multi, easy))
LV_FORWARD(curl(), CURLMcode, curl_multi_cleanup, CURLM_BAD_HANDLE, (CURLM* multi), (multi))
LV_FORWARD(curl(), CURLMcode, curl_multi_perform, CURLM_BAD_HANDLE, (CURLM* multi, int* running), (multi, running))
LV_FORWARD(curl(), CURLMcode, curl_multi_poll, CURLM_BAD_HANDLE,
           (CURLM* multi, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret),
           (multi, extra_fds, extra_nfds, timeout_ms, ret))
LV_FORWARD(curl(), CURLMsg*, curl_multi_info_read, nullptr, (CURLM* multi, int* msgs_in_queue), (multi, msgs_in_queue))
LV_FORWARD(curl(), struct curl_slist*, curl_slist_append, nullptr, (struct curl_slist* list, const char* data),
           (list, data))
LV_FORWARD_VOID(curl(), curl_slist_free_all, (struct curl_slist* list), (list))
LV_FORWARD(curl(), CURLU*, curl_url, nullptr, (), ())
LV_FORWARD_VOID(curl(), curl_url_cleanup, (CURLU* handle), (handle))
LV_FORWARD(curl(), CURLUcode, curl_url_get, CURLUE_BAD_HANDLE,
           (CURLU* handle, CURLUPart what, char** part, unsigned int flags), (handle, what, part, flags))
LV_FORWARD(curl(), CURLUcode, curl_url_set, CURLUE_BAD_HANDLE,
           (CURLU* handle, CURLUPart what, const char* part, unsigned int flags), (handle, what, part, flags))

// CURLoption and CURLINFO are enumerations, which C++ (unlike C, in which libcurl defines these
// two functions) does not promise as va_start's last parameter. They are int-sized and passed as
// an int is, so the value after them is found where libcurl itself finds it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"

// The one value after the option is of the type that the option's number says, and is read as
// libcurl itself reads it.
extern "C" CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  static const auto real = curl().find<decltype(&curl_easy_setopt)>("curl_easy_setopt");
  if (real == nullptr) return CURLE_FAILED_INIT;
  va_list values;
  va_start(values, option);
  CURLcode result = CURLE_OK;
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = real(handle, option, va_arg(values, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    result = real(handle, option, va_arg(values, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    result = real(handle, option, va_arg(values, void (*)()));
  else if (option < CURLOPTTYPE_BLOB)
    result = real(handle, option, va_arg(values, curl_off_t));
  else
    result = real(handle, option, va_arg(values, void*));
  va_end(values);
  return result;
}

// Every kind of information is written through the one pointer that follows.
extern "C" CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  static const auto real = curl().find<decltype(&curl_easy_getinfo)>("curl_easy_getinfo");
  if (real == nullptr) return CURLE_FAILED_INIT;
  va_list values;
  va_start(values, info);
  void* const out = va_arg(values, void*);
  va_end(values);
  return real(handle, info, out);
}

#pragma GCC diagnostic pop
