// The paths of dropped files as the WebView2 engine reads them from a web message's additional
// objects, against stand-in COM objects of the runtime: which objects count, and that every
// reference taken is given back.
#include "webview/webview2/webview2_drops.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lv::webview::webview2 {
namespace {

// COM objects end through Release, never through a pointer to their interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Counts references; the objects live on the test's stack, so a count back at 1 means none leaked.
template <class Interface>
class Counted : public Interface {
 public:
  // The list decides which interfaces the object admits to. It holds pointers, so the ids must
  // outlive the object, as the library's constants do.
  explicit Counted(std::vector<const IID*> iids) : iids_(std::move(iids)) {}
  // A match hands out a new reference that the caller must release; a miss nulls the output and
  // adds none. One pointer serves each listed id because the interfaces form a single inheritance
  // chain.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    for (const IID* iid : iids_) {
      if (IsEqualIID(riid, *iid)) {
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Nothing is deleted at zero, since the object is not on the heap. One release too many
  // therefore shows up as a count of 0.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  ULONG refs = 1;

 private:
  std::vector<const IID*> iids_;
};

// COM hands over strings that the receiver frees with CoTaskMemFree, so they must come from the
// matching allocator. The extra element carries the terminator: "ab" takes three wchar_t.
LPWSTR co_text(const std::wstring& text) {
  auto* out = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return out;
}

class File final : public Counted<ICoreWebView2File> {
 public:
  File(std::wstring path, HRESULT result = S_OK)
      : Counted({&IID_IUnknown, &IID_ICoreWebView2File}), path_(std::move(path)), result_(result) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* value) override {
    // A failing result leaves the output unwritten, so the caller has no string to read or free.
    if (FAILED(result_)) return result_;
    *value = co_text(path_);
    return S_OK;
  }

 private:
  std::wstring path_;
  HRESULT result_;
};

// Admits only to IUnknown, so a query for the file interface fails, as with an object that is not
// a file.
class Other final : public Counted<IUnknown> {
 public:
  Other() : Counted({&IID_IUnknown}) {}
};

class Objects final : public Counted<ICoreWebView2ObjectCollectionView> {
 public:
  // Keeps bare pointers without taking references, so the items must outlive the collection and
  // their counts stay at 1 until someone fetches them.
  explicit Objects(std::vector<IUnknown*> items)
      : Counted({&IID_IUnknown, &IID_ICoreWebView2ObjectCollectionView}), items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) override {
    *value = static_cast<UINT32>(items_.size());
    return S_OK;
  }
  // The item goes out with a reference added on the caller's behalf, which the caller has to
  // release.
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override {
    if (index >= items_.size()) return E_INVALIDARG;
    *value = items_[index];
    (*value)->AddRef();
    return S_OK;
  }

 private:
  std::vector<IUnknown*> items_;
};

// A message's arguments: with additional objects (a current runtime) or without (an old one).
class Args final : public Counted<ICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  // Null objects leave the newer interface out of the list, so a query for it fails and
  // get_AdditionalObjects cannot be reached that way.
  explicit Args(Objects* objects)
      : Counted(objects != nullptr ? std::vector<const IID*>{&IID_IUnknown, &IID_ICoreWebView2WebMessageReceivedEventArgs,
                                                             &IID_ICoreWebView2WebMessageReceivedEventArgs2}
                                   : std::vector<const IID*>{&IID_IUnknown, &IID_ICoreWebView2WebMessageReceivedEventArgs}),
        objects_(objects) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    *value = co_text(L"http://lumenvale.localhost/");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    *value = co_text(LR"({"drag":"drag-drop","x":1,"y":2})");
    return S_OK;
  }
  // The message is a JSON object rather than a string, which this call reports as an invalid
  // argument.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) override { return E_INVALIDARG; }
  HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** value) override {
    *value = objects_;
    if (objects_ != nullptr) objects_->AddRef();
    return S_OK;
  }

 private:
  Objects* objects_;
};

#pragma GCC diagnostic pop

TEST(WebView2Drops, OnlyFilesWithAPathCountAndEveryReferenceIsGivenBack) {
  // The letters outside ASCII exercise the conversion from wide text to std::string.
  File logo(L"C:\\Users\\\u0141ukasz\\Logo \u00fc.png");
  File menu(L"\\\\till\\share\\menu.txt");
  File no_path(L"");
  File refused(L"C:\\secret.txt", E_ACCESSDENIED);
  Other other;
  // The usable files stand first and last, so skipping the foreign object, the empty path and the
  // failing file must not end the walk, and the result keeps the collection's order.
  Objects objects({&logo, &other, &no_path, &refused, &menu});
  Args args(&objects);
  EXPECT_EQ(posted_file_paths(&args),
            (std::vector<std::string>{"C:\\Users\\\u0141ukasz\\Logo \u00fc.png", "\\\\till\\share\\menu.txt"}));
  // A leaked reference would read 2 or more, a surplus release 0.
  for (const ULONG refs : {logo.refs, menu.refs, no_path.refs, refused.refs, other.refs, objects.refs, args.refs})
    EXPECT_EQ(refs, 1u);
}

TEST(WebView2Drops, NoObjectsOrAnOldRuntimeGiveNoPaths) {
  // Two separate ways to no paths: here the collection exists but is empty, while below the query
  // for the newer interface already fails.
  Objects none({});
  Args empty(&none);
  EXPECT_TRUE(posted_file_paths(&empty).empty());
  Args old(nullptr);
  EXPECT_TRUE(posted_file_paths(&old).empty());
  EXPECT_EQ(none.refs, 1u);
  EXPECT_EQ(old.refs, 1u);
}

}  // namespace
}  // namespace lv::webview::webview2
