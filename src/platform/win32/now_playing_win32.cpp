#include "platform/now_playing.h"

// Now playing on Windows: the system media session manager of Windows.Media.Control, reached through
// the raw WinRT ABI. MinGW carries no header for that namespace, so the few interfaces used are
// declared here with their published IIDs, each with its methods in vtable order (after
// IInspectable's three, which come after IUnknown's three) up to the last one called.
//
// The runtime's asynchronous operations are waited for by blocking on an event that a completion
// handler of ours sets. The handler is agile, so the runtime calls it on whatever thread finishes
// the work and never needs this thread to pump messages.

#include <windows.h>
#include <asyncinfo.h>
#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

constexpr wchar_t kSessionManagerClass[] = L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";

// IGlobalSystemMediaTransportControlsSessionManagerStatics
constexpr GUID kManagerStaticsIid{0x2050c4ee, 0x11a0, 0x57de, {0xae, 0xd7, 0xc9, 0x7c, 0x70, 0x33, 0x82, 0x45}};
// IAsyncOperationCompletedHandler<GlobalSystemMediaTransportControlsSessionManager>
constexpr GUID kManagerCompletedIid{0x10f0074e, 0x923d, 0x5510, {0x8f, 0x4a, 0xdd, 0xe3, 0x77, 0x54, 0xca, 0x0e}};
// IAsyncOperationCompletedHandler<GlobalSystemMediaTransportControlsSessionMediaProperties>
constexpr GUID kPropertiesCompletedIid{0x84593a3d, 0x951a, 0x55b6, {0x83, 0x53, 0x52, 0x05, 0xe5, 0x77, 0x79, 0x7b}};
constexpr GUID kUnknownIid{0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kAsyncInfoIid{0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kAgileObjectIid{0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

// GlobalSystemMediaTransportControlsSessionPlaybackStatus: Closed, Opened, Changing, Stopped,
// Playing, Paused.
constexpr int kPlaybackPlaying = 4;

// The manager is asked for once, at start-up; the system may have to start its media service.
constexpr DWORD kManagerRequestLimitMs = 2000;

// The runtime's functions, looked up in combase.dll rather than linked: Windows 7 has none of them,
// and the program must still start there (without media information).
struct WinRtFunctions {
  decltype(&RoInitialize) initialize = nullptr;
  decltype(&RoGetActivationFactory) activation_factory = nullptr;
  decltype(&WindowsCreateString) create_string = nullptr;
  decltype(&WindowsDeleteString) delete_string = nullptr;
  decltype(&WindowsGetStringRawBuffer) string_buffer = nullptr;
};

template <typename F>
bool look_up(HMODULE module, const char* name, F& function) {
  function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

// Loaded on first use and kept for the process's life; none when the system lacks them.
const WinRtFunctions* winrt_functions() {
  static const std::optional<WinRtFunctions> loaded = []() -> std::optional<WinRtFunctions> {
    HMODULE combase = LoadLibraryW(L"combase.dll");
    if (combase == nullptr) return std::nullopt;
    WinRtFunctions f;
    if (look_up(combase, "RoInitialize", f.initialize) && look_up(combase, "RoGetActivationFactory", f.activation_factory) &&
        look_up(combase, "WindowsCreateString", f.create_string) &&
        look_up(combase, "WindowsDeleteString", f.delete_string) &&
        look_up(combase, "WindowsGetStringRawBuffer", f.string_buffer)) {
      return f;
    }
    return std::nullopt;
  }();
  return loaded ? &*loaded : nullptr;
}

// IAsyncOperation<T>: the same methods for every T (only its IID differs, and it is only ever handed
// to us, never asked for).
struct AsyncOperationAbi : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetResults(void** results) = 0;
};

// IAsyncOperationCompletedHandler<T>
struct AsyncCompletedHandlerAbi : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(AsyncOperationAbi* operation, int status) = 0;
};

// IGlobalSystemMediaTransportControlsSessionManagerStatics
struct SessionManagerStaticsAbi : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE RequestAsync(AsyncOperationAbi** operation) = 0;
};

// IGlobalSystemMediaTransportControlsSessionPlaybackInfo
struct PlaybackInfoAbi : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Controls(IInspectable** controls) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PlaybackStatus(int* status) = 0;
};

// IGlobalSystemMediaTransportControlsSession
struct SessionAbi : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_SourceAppUserModelId(HSTRING* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE TryGetMediaPropertiesAsync(AsyncOperationAbi** operation) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTimelineProperties(IInspectable** timeline) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPlaybackInfo(PlaybackInfoAbi** info) = 0;
};

// IGlobalSystemMediaTransportControlsSessionManager
struct SessionManagerAbi : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetCurrentSession(SessionAbi** session) = 0;
};

// IGlobalSystemMediaTransportControlsSessionMediaProperties
struct MediaPropertiesAbi : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Subtitle(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AlbumArtist(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Artist(HSTRING* value) = 0;
};

// One reference, released when dropped.
template <typename T>
class WinRtRef {
 public:
  WinRtRef() = default;
  explicit WinRtRef(T* p) : p_(p) {}
  ~WinRtRef() { reset(); }
  WinRtRef(WinRtRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  WinRtRef& operator=(WinRtRef&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  WinRtRef(const WinRtRef&) = delete;
  WinRtRef& operator=(const WinRtRef&) = delete;

  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  /// The place a call writes a new reference into; what was held is released first.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T* p_ = nullptr;
};

// The completion handler: sets its event when the operation ends, however it ends. Reference
// counted, as the operation holds it and may call it after the waiter has given up.
class CompletionEvent final : public AsyncCompletedHandlerAbi {
 public:
  explicit CompletionEvent(const GUID& handler_iid)
      : handler_iid_(handler_iid), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == kUnknownIid || iid == handler_iid_ || iid == kAgileObjectIid) {
      AddRef();
      *out = static_cast<AsyncCompletedHandlerAbi*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(AsyncOperationAbi*, int) override {
    SetEvent(event_);
    return S_OK;
  }

  [[nodiscard]] HANDLE event() const { return event_; }

 private:
  ~CompletionEvent() {
    if (event_ != nullptr) CloseHandle(event_);
  }
  const GUID handler_iid_;
  HANDLE event_;
  std::atomic<ULONG> references_{1};
};

// Waits up to `limit_ms` for the operation and writes its result; a failure when it failed, was
// cancelled or took too long (it is then cancelled: nobody wants its answer any more).
HRESULT wait_for_result(AsyncOperationAbi* operation, const GUID& handler_iid, DWORD limit_ms, void** result) {
  WinRtRef<CompletionEvent> completion(new CompletionEvent(handler_iid));
  if (completion->event() == nullptr) return E_OUTOFMEMORY;
  if (const HRESULT hr = operation->put_Completed(completion.get()); FAILED(hr)) return hr;
  if (WaitForSingleObject(completion->event(), limit_ms) != WAIT_OBJECT_0) {
    WinRtRef<IAsyncInfo> info;
    if (SUCCEEDED(operation->QueryInterface(kAsyncInfoIid, info.put_void()))) info->Cancel();
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
  }
  return operation->GetResults(result);
}

// An HSTRING out of a getter, as UTF-8; empty when the getter fails.
template <typename Getter>
std::string hstring_text(const WinRtFunctions& winrt, Getter&& get) {
  HSTRING value = nullptr;
  if (FAILED(get(&value)) || value == nullptr) return {};
  UINT32 length = 0;
  const wchar_t* raw = winrt.string_buffer(value, &length);
  std::string text = raw == nullptr ? std::string() : to_utf8(std::wstring_view(raw, length));
  winrt.delete_string(value);
  return text;
}

HRESULT manager_statics(const WinRtFunctions& winrt, WinRtRef<SessionManagerStaticsAbi>& statics) {
  HSTRING name = nullptr;
  const auto length = static_cast<UINT32>(std::size(kSessionManagerClass) - 1);
  if (const HRESULT hr = winrt.create_string(kSessionManagerClass, length, &name); FAILED(hr)) return hr;
  HRESULT hr = winrt.activation_factory(name, kManagerStaticsIid, statics.put_void());
  // A thread that has not joined an apartment joins the multithreaded one, where the runtime's
  // completions need nothing from it.
  if (hr == CO_E_NOTINITIALIZED && SUCCEEDED(winrt.initialize(RO_INIT_MULTITHREADED))) {
    hr = winrt.activation_factory(name, kManagerStaticsIid, statics.put_void());
  }
  winrt.delete_string(name);
  return hr;
}

class WindowsMediaSessions final : public MediaSessions {
 public:
  WindowsMediaSessions(const WinRtFunctions& winrt, WinRtRef<SessionManagerAbi> manager)
      : winrt_(winrt), manager_(std::move(manager)) {}

  std::optional<PlayingMedia> now_playing() override {
    WinRtRef<SessionAbi> session;
    if (FAILED(manager_->GetCurrentSession(session.put())) || !session) return std::nullopt;
    WinRtRef<AsyncOperationAbi> asking;
    if (FAILED(session->TryGetMediaPropertiesAsync(asking.put())) || !asking) return std::nullopt;
    WinRtRef<MediaPropertiesAbi> properties;
    if (FAILED(wait_for_result(asking.get(), kPropertiesCompletedIid, static_cast<DWORD>(media_query_bound.count()),
                               properties.put_void())) ||
        !properties) {
      return std::nullopt;
    }
    PlayingMedia media;
    media.title = hstring_text(winrt_, [&](HSTRING* value) { return properties->get_Title(value); });
    media.artist = hstring_text(winrt_, [&](HSTRING* value) { return properties->get_Artist(value); });
    WinRtRef<PlaybackInfoAbi> playback;
    int status = 0;
    if (SUCCEEDED(session->GetPlaybackInfo(playback.put())) && playback &&
        SUCCEEDED(playback->get_PlaybackStatus(&status))) {
      media.playing = status == kPlaybackPlaying;
    }
    return media;
  }

 private:
  const WinRtFunctions& winrt_;
  WinRtRef<SessionManagerAbi> manager_;
};

}  // namespace

std::unique_ptr<MediaSessions> open_media_sessions() {
  const WinRtFunctions* winrt = winrt_functions();
  if (winrt == nullptr) return nullptr;
  WinRtRef<SessionManagerStaticsAbi> statics;
  if (FAILED(manager_statics(*winrt, statics)) || !statics) return nullptr;
  WinRtRef<AsyncOperationAbi> request;
  if (FAILED(statics->RequestAsync(request.put())) || !request) return nullptr;
  WinRtRef<SessionManagerAbi> manager;
  if (FAILED(wait_for_result(request.get(), kManagerCompletedIid, kManagerRequestLimitMs, manager.put_void())) ||
      !manager) {
    return nullptr;
  }
  return std::make_unique<WindowsMediaSessions>(*winrt, std::move(manager));
}

}  // namespace korrimand::platform
