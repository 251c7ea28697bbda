/*
 * Carries the answer to one resource request from the app to the log. A Response is built from raw
 * header text, which its constructor splits once into name and value pairs; get_Headers and
 * GetIterator then expose those pairs through small COM objects holding copies of them.
 * ResourceRequestedArgs keeps the response that a handler sets while the event is raised.
 * Afterwards describe_response reads it back through the COM interface into JSON, so the log shows
 * what a caller of that interface would get.
 */
#include "stand_in/web_resources.hpp"

#include "stand_in/call_log.hpp"

namespace lv::stand_in {

namespace {

class HeaderIterator final : public Object<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(std::vector<Header> headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
    if (const HRESULT named = hand_out_text(headers_[at_].first, name); FAILED(named)) return named;
    return hand_out_text(headers_[at_].second, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
    if (has == nullptr) return E_POINTER;
    *has = at_ < headers_.size() ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
    // The position stops at headers_.size(), so further calls past the end keep reporting that
    // there is no current header.
    if (at_ < headers_.size()) ++at_;
    return get_HasCurrentHeader(has);
  }

 private:
  std::vector<Header> headers_;
  std::size_t at_ = 0;
};

class ResponseHeaders final : public Object<ICoreWebView2HttpResponseHeaders> {
 public:
  explicit ResponseHeaders(std::vector<Header> headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
    // Each iterator gets its own copy of the headers and its own position, so two iterators do not
    // disturb each other and both start at the first header.
    return hand_out(make<HeaderIterator>(headers_), iterator);
  }

 private:
  std::vector<Header> headers_;
};

// Returns a view into the caller's text, which must outlive it. The carriage return is cut only at
// the end, where a line ending in "\r\n" leaves one after the split at '\n'.
std::wstring_view trimmed(std::wstring_view text) {
  while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r')) text.remove_suffix(1);
  return text;
}

// Reads from the stream's current position until a read fails or yields no bytes. A null stream
// gives an empty body.
std::string read_all(IStream* stream) {
  std::string out;
  if (stream == nullptr) return out;
  char chunk[16384];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) out.append(chunk, got);
  return out;
}

}  // namespace

const char* context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  switch (context) {
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL: return "all";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT: return "document";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT: return "script";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET: return "stylesheet";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE: return "image";
    case COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH: return "fetch";
    default: return "other";
  }
}

Response::Response(IStream* content, int status, std::wstring reason, std::wstring_view headers)
    : content_(ComPtr<IStream>::share(content)), status_(status), reason_(std::move(reason)) {
  while (!headers.empty()) {
    const std::size_t end = headers.find(L'\n');
    const std::wstring_view line = trimmed(headers.substr(0, end));
    // With no '\n' left, the whole rest is consumed, which ends the loop; otherwise the newline
    // goes too, so that the next search starts on the following line.
    headers.remove_prefix(end == std::wstring_view::npos ? headers.size() : end + 1);
    if (line.empty()) continue;
    // Only the first colon separates: "X-A: b:c" gives the name "X-A" and the value "b:c". A colon
    // at position 0 would leave an empty name, so that line is a fault too.
    const std::size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos || colon == 0)
      log_line({{"fault", "a response header line without a name"}, {"line", utf8(line)}});
    else
      headers_.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
}

Json describe_response(ICoreWebView2WebResourceResponse* response) {
  int status = 0;
  response->get_StatusCode(&status);
  Json out = {{"status", status}};
  LPWSTR reason = nullptr;
  if (SUCCEEDED(response->get_ReasonPhrase(&reason))) out["reason"] = utf8(reason);
  ::CoTaskMemFree(reason);
  // Set before the headers are asked for, so the log has an empty array when they cannot be read.
  out["headers"] = Json::array();
  ComPtr<ICoreWebView2HttpResponseHeaders> headers;
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  BOOL has = FALSE;
  if (SUCCEEDED(response->get_Headers(headers.put())) && SUCCEEDED(headers->GetIterator(iterator.put()))) {
    for (iterator->get_HasCurrentHeader(&has); has != FALSE; iterator->MoveNext(&has)) {
      LPWSTR name = nullptr;
      LPWSTR value = nullptr;
      if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value))) out["headers"].push_back({utf8(name), utf8(value)});
      ::CoTaskMemFree(name);
      ::CoTaskMemFree(value);
    }
  }
  ComPtr<IStream> content;
  response->get_Content(content.put());
  out["body"] = read_all(content.get());
  return out;
}

HRESULT Response::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  return hand_out(make<ResponseHeaders>(headers_), headers);
}

HRESULT Response::get_StatusCode(int* status) {
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT ResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  log_call("WebResourceRequestedEventArgs.put_Response", {{"context", context_name(context_)}});
  response_ = ComPtr<ICoreWebView2WebResourceResponse>::share(response);
  return S_OK;
}

HRESULT ResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (context == nullptr) return E_POINTER;
  *context = context_;
  return S_OK;
}

}  // namespace lv::stand_in
