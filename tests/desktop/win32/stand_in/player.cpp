/*
 * Plays the scenario's steps one at a time on the message loop of the thread that called open(). A
 * hidden window drives it: post() sends it tasks, and procedure() runs them and passes the ticks
 * of the wait timer to next(). The first document starts the play, and each finished step posts a
 * message for the next one. A step that must wait for the app leaves its condition in awaited_.
 * open() must succeed before post() is used, and a controller must be attached before a step
 * plays.
 */
#include "stand_in/player.hpp"

#include <memory>
#include <string>

#include "stand_in/call_log.hpp"

namespace lv::stand_in {

namespace {

constexpr UINT run_task_message = WM_APP + 1;
constexpr UINT_PTR wait_timer = 1;
// A wait is checked about every 10 ms and given up after 20 seconds.
constexpr UINT wait_tick_ms = 10;
constexpr ULONGLONG wait_limit_ms = 20000;

using Task = std::function<void()>;

// "first rest" -> {"first", "rest"}
std::pair<std::string, std::string> split(const std::string& text) {
  // Only the first blank splits, so the rest may hold blanks: "image /a b" gives "image" and "/a
  // b".
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return {text, {}};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_named(const std::string& name) {
  if (name == "document") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
  if (name == "script") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT;
  if (name == "stylesheet") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET;
  if (name == "image") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE;
  if (name == "fetch") return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

// Looked up by an address inside this module, as GetModuleHandleW(nullptr) would give the
// program's executable. The reference count is left unchanged, so the handle needs no release.
HMODULE this_module() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&this_module), &module);
  return module;
}

}  // namespace

bool Player::open(std::vector<Step> steps) {
  steps_ = std::move(steps);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = procedure;
  type.hInstance = this_module();
  type.lpszClassName = L"LumenvaleStandInRuntime";
  // A class that is already there is reused, since an open() that failed to create its window
  // leaves it registered.
  if (::RegisterClassExW(&type) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  window_ = ::CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  if (window_ == nullptr) return false;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void Player::post(std::function<void()> task) {
  auto owned = std::make_unique<Task>(std::move(task));
  // Once posted, the task belongs to procedure(), which frees it after the run; if posting fails,
  // owned frees it here and it never runs.
  if (::PostMessageW(window_, run_task_message, 0, reinterpret_cast<LPARAM>(owned.get())) != 0) owned.release();
}

LRESULT CALLBACK Player::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for messages that arrive while the window is being created, before open() stores the
  // pointer; those go to DefWindowProcW.
  auto* self = reinterpret_cast<Player*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == run_task_message) {
    const std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
    (*task)();
    return 0;
  }
  if (self != nullptr && message == WM_TIMER && wparam == wait_timer) {
    self->next();
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// The first document starts the scenario; later ones just raise the count that the process-failure
// steps wait on. next() is posted, so the code that reports the document finishes first.
void Player::document_created() {
  ++documents_;
  if (started_) return;
  started_ = true;
  post([this] { next(); });
}

void Player::message_posted() { ++messages_posted_; }

// While waiting_ is set, at_ still names the waiting step; once the wait ends, at_ moves on and
// the following step plays in this same call. After the last step nothing more is posted and the
// play stops.
void Player::next() {
  if (waiting_) {
    if (!waited()) return;  // the timer calls again
    waiting_ = false;
    ::KillTimer(window_, wait_timer);
    ++at_;
  }
  if (at_ >= steps_.size()) return;
  const Step& step = steps_[at_];
  log_line({{"step", step.verb}, {"argument", step.argument}});
  if (!play(step)) {
    waiting_ = true;
    ::SetTimer(window_, wait_timer, wait_tick_ms, nullptr);
    return;
  }
  ++at_;
  // Each step from a message of its own, so that what the app posted meanwhile runs between them.
  post([this] { next(); });
}

// True when the wait is over, met or not: a timeout is logged as a fault and the scenario goes on.
// The condition is asked before the clock, so one met late still counts. A wait begun at tick 5000
// is given up at the first check from tick 25000 on.
bool Player::waited() {
  if (awaited_()) return true;
  if (::GetTickCount64() < wait_deadline_) return false;
  Json fault = {{"fault", "waited in vain"}};
  fault.update(awaited_what_);
  log_line(fault);
  return true;
}

// Stores the condition without waiting. It must own what it captures, as it is called again after
// play() has returned.
void Player::wait_until(std::function<bool()> done, Json what) {
  awaited_ = std::move(done);
  awaited_what_ = std::move(what);
  wait_deadline_ = ::GetTickCount64() + wait_limit_ms;
}

// Returns true when the step is done and false when next() must start the timer. An unknown verb
// is logged as a fault and counts as done.
bool Player::play(const Step& step) {
  WebView& view = controller_->view();
  if (step.verb == "navigate") {
    view.navigate(utf16(step.argument));
  } else if (step.verb == "request") {
    const auto [context, uri] = split(step.argument);
    view.request(utf16(uri), context_named(context));
  } else if (step.verb == "post") {
    view.post_message(view.source(), utf16(step.argument));
  } else if (step.verb == "post-from") {
    const auto [source, json] = split(step.argument);
    view.post_message(utf16(source), utf16(json));
  } else if (step.verb == "wait-replies") {
    // The count is a running total: with 2 messages so far, "wait-replies 3" waits for one more
    // and "wait-replies 2" goes on at once.
    const std::size_t replies = std::stoul(step.argument);
    wait_until([this, replies] { return messages_posted_ >= replies; },
               {{"awaited_messages", replies}});
    return awaited_();
  } else if (step.verb == "new-window") {
    view.request_new_window(utf16(step.argument));
  } else if (step.verb == "page-close") {
    view.request_close();
  } else if (step.verb == "user-close") {
    ::PostMessageW(controller_->parent(), WM_CLOSE, 0, 0);
  } else if (step.verb == "dpi") {
    change_dpi(static_cast<UINT>(std::stoul(step.argument)));
  } else if (step.verb == "browser-exits" || step.verb == "render-exits" || step.verb == "render-unresponsive") {
    const COREWEBVIEW2_PROCESS_FAILED_KIND kind =
        step.verb == "browser-exits"  ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
        : step.verb == "render-exits" ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                                      : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE;
    // Taken before fail_process(), as the app may open its new document while the event is raised,
    // and a later count would miss that one.
    const std::size_t before = documents_;
    view.fail_process(kind);
    // The next step plays in the page the app brought back.
    wait_until([this, before] { return documents_ > before; }, {{"awaited", "a new document after " + step.verb}});
    return false;
  } else if (step.verb == "activate") {
    activate();
  } else if (step.verb == "minimize") {
    const HWND parent = controller_->parent();
    ::ShowWindow(parent, SW_MINIMIZE);
    log_line({{"event", "Minimized"}, {"iconic", ::IsIconic(parent) != 0}});
  } else if (step.verb == "wait-file") {
    const std::wstring path = utf16(step.argument);
    wait_until([path] { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
               {{"awaited_file", step.argument}});
    return awaited_();
  } else if (step.verb == "report-window") {
    const HWND parent = controller_->parent();
    log_line({{"event", "WindowReport"}, {"iconic", ::IsIconic(parent) != 0},
              {"foreground", ::GetForegroundWindow() == parent}});
  } else if (step.verb == "focus") {
    // As when a window of the app's that had the keyboard goes: the keyboard is nowhere, then the
    // app's window is given it.
    const HWND parent = controller_->parent();
    ::SetFocus(nullptr);
    // Read before the focus is given back, which would hide whether it had gone.
    const bool unfocused = ::GetFocus() == nullptr;
    ::SetFocus(parent);
    log_line({{"event", "Focused"}, {"was_unfocused", unfocused}, {"parent_has_focus", ::GetFocus() == parent}});
  } else {
    log_line({{"fault", "a step the stand-in does not know"}, {"step", step.verb}});
  }
  return true;
}

void Player::activate() {
  // As after an alt-tab away and back: the window is deactivated, then activated.
  const HWND parent = controller_->parent();
  ::SetActiveWindow(nullptr);
  const bool deactivated = ::GetActiveWindow() != parent;
  ::SetActiveWindow(parent);
  log_line({{"event", "Activated"}, {"was_deactivated", deactivated}, {"parent_active", ::GetActiveWindow() == parent}});
}

void Player::change_dpi(UINT dpi) {
  // As the system does when the window reaches a monitor of another DPI: a suggested window
  // rectangle scaled to the new DPI, which the window is expected to take.
  const HWND parent = controller_->parent();
  const UINT old_dpi = ::GetDpiForWindow(parent);
  RECT suggested{};
  ::GetWindowRect(parent, &suggested);
  // Left and top stay and the size is scaled: 800 wide at 96 DPI becomes 1200 at 144.
  suggested.right = suggested.left + ::MulDiv(suggested.right - suggested.left, static_cast<int>(dpi), static_cast<int>(old_dpi));
  suggested.bottom = suggested.top + ::MulDiv(suggested.bottom - suggested.top, static_cast<int>(dpi), static_cast<int>(old_dpi));
  ::SendMessageW(parent, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  // Measured after SendMessageW has returned, so the log shows the client area as the app's
  // handling of the message left it.
  RECT client{};
  ::GetClientRect(parent, &client);
  log_line({{"event", "DpiChanged"}, {"dpi", dpi}, {"from_dpi", old_dpi}, {"suggested", rect_json(suggested)},
            {"client", rect_json(client)}});
}

}  // namespace lv::stand_in
