// The print service's library, loaded when the program first talks to the print service (see
// shared_library.hpp). Without it, a connection cannot be made and the last error says why.
#include <cups/cups.h>

#include <cerrno>

#include "platform/posix/shared_library.hpp"

namespace {

// The one library object that the forwarders below share. Being a static local, it is built at the
// first call of this function and not at program start; an object at namespace scope would be
// built at startup and lose that delay. C++ lets one thread finish the construction while others
// wait, so two threads that reach the print service at the same moment still get the same object.
// The name includes the major version because that is what the runtime library is installed under;
// a plain libcups.so usually comes only with the development package.
lv::platform::posix::SharedLibrary& cups() {
  static lv::platform::posix::SharedLibrary library("libcups.so.2");
  return library;
}

}  // namespace

// Each entry gives the return type, the function, a stand-by result for when the library cannot be
// used, and the parameters twice, typed and bare, in the order cups.h declares them. The stand-by
// results must read as failure to CupsConnection. Without the library, connect() gets "localhost"
// and 631 for the address, then a null from httpConnect2, and so returns "Cannot find the print
// service at localhost:631: " followed by the loader's problem. Likewise a null from cupsDoRequest
// makes exchange() fail, and zero from ippGetCount keeps loops over values from running.
LV_FORWARD(cups(), int, cupsCreateJob, 0,
           (http_t* http, const char* name, const char* title, int num_options, cups_option_t* options),
           (http, name, title, num_options, options))
LV_FORWARD(cups(), ipp_t*, cupsDoRequest, nullptr,
           (http_t* http, ipp_t* request, const char* resource), (http, request, resource))
LV_FORWARD(cups(), http_encryption_t, cupsEncryption, HTTP_ENCRYPTION_IF_REQUESTED, (), ())
LV_FORWARD(cups(), ipp_status_t, cupsFinishDocument, IPP_STATUS_ERROR_INTERNAL,
           (http_t* http, const char* name), (http, name))
LV_FORWARD(cups(), ipp_status_t, cupsLastError, IPP_STATUS_ERROR_INTERNAL, (), ())
LV_FORWARD(cups(), const char*, cupsLastErrorString, cups().problem().c_str(), (), ())
LV_FORWARD(cups(), const char*, cupsServer, "localhost", (), ())
LV_FORWARD(cups(), http_status_t, cupsStartDocument, HTTP_STATUS_ERROR,
           (http_t* http, const char* name, int job_id, const char* docname, const char* format, int last_document),
           (http, name, job_id, docname, format, last_document))
LV_FORWARD(cups(), http_status_t, cupsWriteRequestData, HTTP_STATUS_ERROR,
           (http_t* http, const char* buffer, size_t length), (http, buffer, length))
LV_FORWARD_VOID(cups(), httpAddrFreeList, (http_addrlist_t* addrlist), (addrlist))
LV_FORWARD(cups(), http_addrlist_t*, httpAddrGetList, nullptr,
           (const char* hostname, int family, const char* service), (hostname, family, service))
LV_FORWARD(cups(), int, httpAddrLength, 0, (const http_addr_t* addr), (addr))
LV_FORWARD_VOID(cups(), httpClose, (http_t* http), (http))
LV_FORWARD(cups(), http_t*, httpConnect2, nullptr,
           (const char* host, int port, http_addrlist_t* addrlist, int family, http_encryption_t encryption,
            int blocking, int msec, int* cancel),
           (host, port, addrlist, family, encryption, blocking, msec, cancel))
LV_FORWARD(cups(), int, httpError, EIO, (http_t* http), (http))
LV_FORWARD(cups(), int, httpReconnect2, -1, (http_t* http, int msec, int* cancel), (http, msec, cancel))
LV_FORWARD_VOID(cups(), httpSetTimeout,
           (http_t* http, double timeout, http_timeout_cb_t cb, void* user_data), (http, timeout, cb, user_data))
LV_FORWARD(cups(), ipp_attribute_t*, ippAddInteger, nullptr,
           (ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int value),
           (ipp, group, value_tag, name, value))
LV_FORWARD(cups(), ipp_attribute_t*, ippAddString, nullptr,
           (ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, const char* language,
            const char* value),
           (ipp, group, value_tag, name, language, value))
LV_FORWARD(cups(), ipp_attribute_t*, ippAddStrings, nullptr,
           (ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name, int num_values,
            const char* language, const char* const* values),
           (ipp, group, value_tag, name, num_values, language, values))
LV_FORWARD_VOID(cups(), ippDelete, (ipp_t* ipp), (ipp))
LV_FORWARD(cups(), ipp_attribute_t*, ippFindAttribute, nullptr,
           (ipp_t* ipp, const char* name, ipp_tag_t value_tag), (ipp, name, value_tag))
LV_FORWARD(cups(), ipp_attribute_t*, ippFirstAttribute, nullptr, (ipp_t* ipp), (ipp))
LV_FORWARD(cups(), int, ippGetBoolean, 0, (ipp_attribute_t* attr, int element), (attr, element))
LV_FORWARD(cups(), int, ippGetCount, 0, (ipp_attribute_t* attr), (attr))
LV_FORWARD(cups(), ipp_tag_t, ippGetGroupTag, IPP_TAG_ZERO, (ipp_attribute_t* attr), (attr))
LV_FORWARD(cups(), int, ippGetInteger, 0, (ipp_attribute_t* attr, int element), (attr, element))
LV_FORWARD(cups(), const char*, ippGetName, nullptr, (ipp_attribute_t* attr), (attr))
LV_FORWARD(cups(), const char*, ippGetString, nullptr,
           (ipp_attribute_t* attr, int element, const char** language), (attr, element, language))
LV_FORWARD(cups(), ipp_tag_t, ippGetValueTag, IPP_TAG_ZERO, (ipp_attribute_t* attr), (attr))
LV_FORWARD(cups(), ipp_t*, ippNewRequest, nullptr, (ipp_op_t op), (op))
LV_FORWARD(cups(), ipp_attribute_t*, ippNextAttribute, nullptr, (ipp_t* ipp), (ipp))
LV_FORWARD(cups(), int, ippPort, 631, (), ())
