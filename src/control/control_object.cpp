/*
 * Gives the camera session its COM face: interface lookup and reference counting, the container's
 * site, the window, drawing, persistence and safety options. Interface requests go to the outer
 * object when there is one, otherwise to the inner unknown, which searches the interface map.
 * InPlaceActivate makes the window and its surface, HandleMessage then paints or passes messages
 * on, and InPlaceDeactivate takes everything down again. The site may be null at any time, so it
 * is tested before it is called.
 */
#include "control/control_object.h"

#include "control/framework/identity.h"
#include "control/module.h"
#include "platform/gdi/window_surface.h"
#include "session/pipeline.h"

namespace control::framework {
namespace {

// With several base interfaces, the address of each base within the object can differ. The cast to
// I* has to come before the conversion to void*, because the caller reads the pointer back as an
// I*.
template <typename I>
void* As(ControlObject& o) {
  return static_cast<I*>(&o);
}
// IOleWindow is reached through two paths; the in-place object's is the one.
void* AsOleWindow(ControlObject& o) { return static_cast<IOleWindow*>(static_cast<IOleInPlaceObject*>(&o)); }
// IDispatch is the automation interface itself (it is dual).
void* AsAutomation(ControlObject& o) { return static_cast<IGif89a3*>(&o); }

// Searched from the top by Inner::QueryInterface. IID_IUnknown is not listed because that function
// answers it itself, with a different pointer.
const InterfaceEntry kInterfaceMap[] = {
    {&IID_IGif89a3, "IGif89a3", AsAutomation},
    {&IID_IDispatch, "IDispatch", AsAutomation},
    {&IID_IViewObjectEx, "IViewObjectEx", As<IViewObjectEx>},
    {&IID_IViewObject2, "IViewObject2", As<IViewObject2>},
    {&IID_IViewObject, "IViewObject", As<IViewObject>},
    {&IID_IOleInPlaceObjectWindowless, "IOleInPlaceObjectWindowless", As<IOleInPlaceObjectWindowless>},
    {&IID_IOleInPlaceObject, "IOleInPlaceObject", As<IOleInPlaceObject>},
    {&IID_IOleWindow, "IOleWindow", AsOleWindow},
    {&IID_IOleInPlaceActiveObject, "IOleInPlaceActiveObject", As<IOleInPlaceActiveObject>},
    {&IID_IOleControl, "IOleControl", As<IOleControl>},
    {&IID_IOleObject, "IOleObject", As<IOleObject>},
    {&IID_IQuickActivate, "IQuickActivate", As<IQuickActivate>},
    {&IID_IPersistStorage, "IPersistStorage", As<IPersistStorage>},
    {&IID_IPersistStreamInit, "IPersistStreamInit", As<IPersistStreamInit>},
    {&IID_IDataObject, "IDataObject", As<IDataObject>},
    {&IID_IProvideClassInfo, "IProvideClassInfo", As<IProvideClassInfo>},
    {&IID_IProvideClassInfo2, "IProvideClassInfo2", As<IProvideClassInfo2>},
    {&IID_IObjectSafety, "IObjectSafety", As<IObjectSafety>},
};

// Also the limit for SetInterfaceSafetyOptions, which refuses a mask with any other bit.
constexpr DWORD kSupportedSafety = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
constexpr DWORD kViewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;

// OleTranslateColor for the colours a container passes: a COLORREF as it is,
// the window and button-face system colours by their usual values.
std::optional<gdi::COLORREF> TranslateColor(OLE_COLOR c) {
  // A zero top byte marks a plain colour and 0x80 a system colour index: 0x8000000F is index 15,
  // the button face. Other forms give nullopt, and Background then falls back to its default.
  if ((c & 0xFF000000u) == 0) return c;
  if ((c & 0xFF000000u) != 0x80000000u) return std::nullopt;
  switch (c & 0xFFFFFF) {
    case 5:  // COLOR_WINDOW
      return gdi::RGB(255, 255, 255);
    case 15:  // COLOR_BTNFACE
      return gdi::RGB(240, 240, 240);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::span<const InterfaceEntry> InterfaceMap() { return kInterfaceMap; }

// Counts the object in; the destructor counts it out again with ObjectDestroyed.
ControlObject::ControlObject(IUnknown* outer) : outer_(outer) { ObjectCreated(); }

// The window goes before the session's own teardown (CGif89a3's destructor
// then stops the rest of its work).
ControlObject::~ControlObject() {
  // Runs while site_ is still set, so that the container hears of the deactivation. Only then is
  // the site dropped.
  InPlaceDeactivate();
  site_ = nullptr;
  ObjectDestroyed();
}

// --- IUnknown --------------------------------------------------------------

HRESULT ControlObject::Inner::QueryInterface(REFIID riid, void** ppv) {
  // The result is set to null before the search, so a caller never finds a stale pointer after
  // E_NOINTERFACE. For IUnknown the inner object hands out itself: an outer object needs this
  // pointer to control the lifetime of the control, as the other interfaces count on the outer.
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown) {
    *ppv = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  for (const InterfaceEntry& e : kInterfaceMap) {
    if (*e.iid != riid) continue;
    *ppv = e.cast(*o_);
    o_->AddRef();  // through the interface handed out: the outer's when aggregated
    return S_OK;
  }
  return E_NOINTERFACE;
}
ULONG ControlObject::Inner::AddRef() { return ++o_->refs_; }
// The count is copied to n because this object is part of *o_: after the delete, no member may be
// touched.
ULONG ControlObject::Inner::Release() {
  ULONG n = --o_->refs_;
  if (n == 0) delete o_;
  return n;
}

// When aggregated, all three calls go to the outer object, so a client sees one identity and one
// reference count whichever interface it holds.
HRESULT ControlObject::QueryInterface(REFIID riid, void** ppv) {
  return outer_ ? outer_->QueryInterface(riid, ppv) : inner_.QueryInterface(riid, ppv);
}
ULONG ControlObject::AddRef() { return outer_ ? outer_->AddRef() : inner_.AddRef(); }
ULONG ControlObject::Release() { return outer_ ? outer_->Release() : inner_.Release(); }

// --- site, ambient properties, stock properties ----------------------------

HRESULT ControlObject::SetClientSite(ControlSite* site) {
  // A null site is accepted and detaches the control; RefreshAmbient then leaves the last known
  // user mode in place.
  site_ = site;
  RefreshAmbient();
  return S_OK;
}
// Without a site this still returns S_OK, with a null pointer, so the caller has to test the
// pointer too.
HRESULT ControlObject::GetClientSite(ControlSite** site) {
  if (!site) return E_POINTER;
  *site = site_;
  return S_OK;
}

// The container's UserMode, kept while it gives none.
void ControlObject::RefreshAmbient() {
  if (!site_) return;
  if (auto mode = site_->AmbientUserMode()) video.m_bUserMode = *mode ? 1 : 0;
}

gdi::COLORREF ControlObject::Background() {
  // The colour is asked for at each call and not stored, so a changed ambient colour takes effect
  // with the next drawing. A missing site, a missing colour or one that cannot be translated all
  // end at the default.
  if (site_)
    if (auto c = site_->AmbientBackColor())
      if (auto t = TranslateColor(*c)) return *t;
  return session::kDefaultBackground;
}

// Which property changed is ignored: the user mode is read again in every case and the view is
// reported as changed.
HRESULT ControlObject::OnAmbientPropertyChange(DISPID) {
  RefreshAmbient();
  if (site_) site_->OnViewChange();
  return S_OK;
}

// Freezes nest: after two freezes and one thaw the count is 1 and events are still held back. A
// thaw without a freeze is ignored, so the count never drops below zero.
HRESULT ControlObject::FreezeEvents(bool freeze) {
  if (freeze)
    ++freeze_;
  else if (freeze_ > 0)
    --freeze_;
  return S_OK;
}

// The container is asked before `apply` runs, so its refusal, S_FALSE, leaves the property and the
// dirty flag unchanged. While events are frozen it is neither asked nor sent OnChanged, but the
// view and data notifications still go out.
HRESULT ControlObject::PutStockProperty(DISPID id, const std::function<void()>& apply) {
  if (site_ && freeze_ == 0 && site_->OnRequestEdit(id) == S_FALSE) return S_FALSE;
  apply();
  dirty_ = true;
  if (site_) {
    if (freeze_ == 0) site_->OnChanged(id);
    site_->OnViewChange();
    site_->OnDataChange();
  }
  return S_OK;
}

// Lets code that knows only the session class set a property. If the object is not a ControlObject
// there is no site to ask or notify, and the value is simply applied.
HRESULT PutStockProperty(CGif89a3& c, DISPID id, const std::function<void()>& apply) {
  if (auto* o = dynamic_cast<ControlObject*>(&c)) return o->PutStockProperty(id, apply);
  apply();
  return S_OK;
}

// --- activation and the window ---------------------------------------------

HRESULT ControlObject::DoVerb(LONG verb, const RECT* pos) {
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
      return InPlaceActivate(false, pos);
    case OLEIVERB_UIACTIVATE:
      return InPlaceActivate(true, pos);
    case OLEIVERB_HIDE:
      ui_active_ = false;
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

// Always windowed, whatever the site offers: the window and its surface are
// made here, at `pos` or at the extent's size.
HRESULT ControlObject::InPlaceActivate(bool ui_activate, const RECT* pos) {
  static_assert(kWindowOnly, "windowless activation is not built");
  // An existing window is kept and `pos` is then ignored; such a call can only add the UI
  // activation below.
  if (Window() == 0) {
    int32_t w = pos ? pos->right - pos->left : ToPixels(extent_.cx);
    int32_t h = pos ? pos->bottom - pos->top : ToPixels(extent_.cy);
    // Tested before anything is created, so a refused size leaves nothing to undo. A `pos` from
    // (10, 20) to (330, 260) gives 320 by 240.
    if (w <= 0 || h <= 0) return E_INVALIDARG;
    win::HWND hwnd = win::CreateWindow();
    // The surface is made before the window is attached and painted, so that the first WM_PAINT
    // has something to draw on.
    gdi::CreateWindowSurface(hwnd, w, h);
    AttachWindow(hwnd);
    if (site_) site_->OnInPlaceActivate(false);
    HandleMessage(win::WM_PAINT, 0, 0);
  }
  if (ui_activate && !ui_active_) {
    // Set before the site is called: if the container answers by sending WM_SETFOCUS,
    // HandleMessage finds the flag set and does not activate a second time.
    ui_active_ = true;
    if (site_) site_->OnUIActivate();
  }
  return S_OK;
}

// DetachWindow delivers WM_DESTROY, which stops the video.
HRESULT ControlObject::InPlaceDeactivate() {
  // The handle is kept in a local because the surface and the window are still destroyed by it
  // after DetachWindow. Without a window the call succeeds and does nothing, so Close and the
  // destructor may both come here.
  win::HWND hwnd = Window();
  if (hwnd == 0) return S_OK;
  ui_active_ = false;
  DetachWindow();
  gdi::DestroyWindowSurface(hwnd);
  win::DestroyWindow(hwnd);
  if (site_) site_->OnInPlaceDeactivate();
  return S_OK;
}

HRESULT ControlObject::Close() { return InPlaceDeactivate(); }

HRESULT ControlObject::GetWindow(win::HWND* hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = Window();
  return *hwnd ? S_OK : E_FAIL;
}

// Only the width and height matter here; the position is not used. If the window has no surface,
// the call still returns S_OK.
HRESULT ControlObject::SetObjectRects(const RECT* pos) {
  if (!pos) return E_POINTER;
  int32_t w = pos->right - pos->left, h = pos->bottom - pos->top;
  if (w <= 0 || h <= 0) return E_INVALIDARG;
  if (auto ws = gdi::FindWindowSurface(Window())) {
    ws->Resize(w, h);
    HandleMessage(win::WM_PAINT, 0, 0);
  }
  return S_OK;
}

intptr_t ControlObject::HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  switch (msg) {
    case win::WM_PAINT:
      // The user mode is read again before each paint, since it decides what PaintWindow draws.
      RefreshAmbient();
      return session::PaintWindow(Window(), video.m_bUserMode.load() != 0, Background());
    case win::WM_SETFOCUS:
      // Gaining focus also makes the control UI active. The null position does no harm to an
      // existing window, whose size InPlaceActivate leaves alone.
      if (!ui_active_) InPlaceActivate(true, nullptr);
      if (site_) site_->OnFocus(true);
      return 0;
    case win::WM_KILLFOCUS:
      if (site_) site_->OnFocus(false);
      return 0;
    default:
      return WindowProc(msg, wparam, lparam);
  }
}

// The return value says only that the message was handled; the message's own result goes to
// `result`, which may be null.
HRESULT ControlObject::OnWindowMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t* result) {
  intptr_t r = HandleMessage(msg, wparam, lparam);
  if (result) *result = r;
  return S_OK;
}

// --- extent and drawing ----------------------------------------------------

HRESULT ControlObject::SetExtent(DWORD aspect, const SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  // Changes the stored size only. A window that already exists is resized by SetObjectRects, while
  // the extent sets the size of a window activated later without a position.
  extent_ = *size;
  if (kResizeNatural) natural_ = *size;
  if (kRecomposeOnResize && site_) {
    site_->OnDataChange();
    site_->OnViewChange();
  }
  return S_OK;
}

HRESULT ControlObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = extent_;
  return S_OK;
}

HRESULT ControlObject::GetNaturalExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = natural_;
  return S_OK;
}

HRESULT ControlObject::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = kMiscStatus;
  return S_OK;
}

HRESULT ControlObject::GetViewStatus(DWORD* status) {
  if (!status) return E_POINTER;
  *status = kViewStatus;
  return S_OK;
}

// Container drawing (a metafile, a print) goes through the same drawing
// routine as WM_PAINT.
HRESULT ControlObject::Draw(DWORD, gdi::Surface* dc, const RECT* bounds) {
  // Works without a window, as the surface and the bounds both come from the caller.
  if (!dc || !bounds) return E_INVALIDARG;
  RefreshAmbient();
  return session::DrawControl(*dc, *bounds, video.m_bUserMode.load() != 0, Background());
}

// --- persistence: no property is stored ------------------------------------

HRESULT ControlObject::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

// Reads nothing from the stream; loading only marks the object as unchanged.
HRESULT ControlObject::Load(ByteStream* stream) {
  if (!stream) return E_POINTER;
  dirty_ = false;
  return S_OK;
}
HRESULT ControlObject::Save(ByteStream* stream, bool clear_dirty) {
  if (!stream) return E_POINTER;
  if (clear_dirty) dirty_ = false;
  return S_OK;
}
HRESULT ControlObject::GetSizeMax(uint64_t* size) {
  // Zero is exact, because Save writes no bytes.
  if (!size) return E_POINTER;
  *size = 0;
  return S_OK;
}
HRESULT ControlObject::InitNew() {
  // A new object counts as changed, so a container that asks IsDirty will save it once.
  dirty_ = true;
  return S_OK;
}

HRESULT ControlObject::InitNew(Storage*) { return InitNew(); }
HRESULT ControlObject::Load(Storage* storage) {
  if (!storage) return E_POINTER;
  // The stream has to exist although nothing is read from it, which is why Save creates it even
  // with no content.
  ByteStream* s = storage->OpenStream(kContentsStream);
  if (!s) return STG_E_FILENOTFOUND;
  return Load(s);
}
HRESULT ControlObject::Save(Storage* storage, bool) {
  if (!storage) return E_POINTER;
  // The dirty flag is cleared here at once and not in SaveCompleted. If no stream could be
  // created, the inner Save returns E_POINTER and the flag stays.
  return Save(storage->CreateStream(kContentsStream), true);
}
HRESULT ControlObject::SaveCompleted(Storage*) { return S_OK; }
HRESULT ControlObject::HandsOffStorage() { return S_OK; }

// --- safety options --------------------------------------------------------

HRESULT ControlObject::GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) {
  if (!supported || !enabled) return E_POINTER;
  void* p = nullptr;
  // The query only tests whether the interface is supported, so the reference it took is given
  // back at once. For an unknown interface both outputs are zero.
  HRESULT hr = QueryInterface(riid, &p);
  if (SUCCEEDED(hr)) {
    Release();
    *supported = kSupportedSafety;
    *enabled = safety_;
  } else {
    *supported = 0;
    *enabled = 0;
  }
  return hr;
}

HRESULT ControlObject::SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) {
  void* p = nullptr;
  HRESULT hr = QueryInterface(riid, &p);
  if (FAILED(hr)) return hr;
  Release();
  // Refused before safety_ is touched, so an unsupported bit in the mask changes nothing.
  if (mask & ~kSupportedSafety) return E_FAIL;
  // Only bits in the mask change: with safety_ 2, mask 1 and enabled 1 the result is 3. The
  // options are shared by all interfaces, as riid is used only for the test above.
  safety_ = (safety_ & ~mask) | (enabled & mask);
  return S_OK;
}

}  // namespace control::framework
