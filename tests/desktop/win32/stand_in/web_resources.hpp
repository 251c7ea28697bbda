#pragma once
// A page's request for a resource and the app's answer to it, as the WebResourceRequested event
// carries them: the request, the response the environment makes for the app, its headers.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/reply.hpp"
#include "stand_in/object.hpp"

namespace lv::stand_in {

using Header = std::pair<std::wstring, std::wstring>;

class Response final : public Object<ICoreWebView2WebResourceResponse> {
 public:
  // As the environment makes it from the app's arguments: `headers` is the raw header text, a
  // line a header; a line that is no header is logged as a fault.
  Response(IStream* content, int status, std::wstring reason, std::wstring_view headers);

  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return hand_out(content_, content); }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { return hand_out_text(reason_, reason); }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  std::vector<Header> headers_;
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return hand_out_text(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return hand_out_text(L"GET", method); }

 private:
  std::wstring uri_;
};

class ResourceRequestedArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : request_(make<Request>(std::move(uri))), context_(context) {}
  // The app's answer once its handlers ran; nothing when none set one (the request then goes to
  // the network).
  const ComPtr<ICoreWebView2WebResourceResponse>& response() const { return response_; }

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return hand_out(request_, request);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    return hand_out(response_, response);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

 private:
  ComPtr<Request> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

// What the page gets from a response: status, reason, headers, and the body read from its content.
Json describe_response(ICoreWebView2WebResourceResponse* response);

const char* context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

}  // namespace lv::stand_in
