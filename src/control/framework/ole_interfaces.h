// The embedding interfaces the control answers to, as small stand-ins: each
// is an IUnknown with the methods whose behaviour the control defines.
// Interfaces that carry no behaviour of the control's own here (the
// container negotiates them, or they only say "I am an embeddable control")
// have no methods beyond IUnknown's; a query for them still succeeds.
//
// Device contexts are gdi::Surface; window handles win::HWND; sizes in
// HIMETRIC (0.01 mm) units; rectangles in pixels.
#pragma once
#include <cstdint>

#include "control/framework/control_site.h"
#include "control/framework/storage.h"
#include "platform/com/unknown.h"
#include "platform/gdi/surface.h"
#include "platform/win/window.h"

namespace control::framework {

using gdi::RECT;
struct SIZEL {
  int32_t cx, cy;
  friend bool operator==(const SIZEL&, const SIZEL&) = default;
};

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;
constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;
constexpr DWORD VIEWSTATUS_OPAQUE = 1;
constexpr DWORD VIEWSTATUS_SOLIDBKGND = 2;
constexpr LONG OLEIVERB_PRIMARY = 0, OLEIVERB_SHOW = -1, OLEIVERB_HIDE = -3, OLEIVERB_UIACTIVATE = -4,
               OLEIVERB_INPLACEACTIVATE = -5;
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

// The name of the stream that IPersistStorage keeps the control's data in.
constexpr const char* kContentsStream = "Contents";

#define TAVIK_INTERFACE_END(name) \
 protected:                       \
  ~name() = default;

class IViewObject : public IUnknown {
 public:
  // Draws the control into `dc` within `bounds` (required: the control is
  // windowed, so a caller always says where).
  virtual HRESULT Draw(DWORD aspect, gdi::Surface* dc, const RECT* bounds) = 0;
  TAVIK_INTERFACE_END(IViewObject)
};
class IViewObject2 : public IViewObject {
 public:
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  TAVIK_INTERFACE_END(IViewObject2)
};
class IViewObjectEx : public IViewObject2 {
 public:
  virtual HRESULT GetViewStatus(DWORD* status) = 0;
  virtual HRESULT GetNaturalExtent(DWORD aspect, SIZEL* size) = 0;
  TAVIK_INTERFACE_END(IViewObjectEx)
};

class IOleWindow : public IUnknown {
 public:
  // The control's window; E_FAIL and 0 while it has none.
  virtual HRESULT GetWindow(win::HWND* hwnd) = 0;
  TAVIK_INTERFACE_END(IOleWindow)
};
class IOleInPlaceObject : public IOleWindow {
 public:
  // Destroys the window (the video stops) and leaves the active state.
  virtual HRESULT InPlaceDeactivate() = 0;
  // The container moved or resized the control: `pos` is its new client
  // rectangle in pixels.
  virtual HRESULT SetObjectRects(const RECT* pos) = 0;
  TAVIK_INTERFACE_END(IOleInPlaceObject)
};
class IOleInPlaceObjectWindowless : public IOleInPlaceObject {
 public:
  // A message the container routes to the control; *result is its result.
  virtual HRESULT OnWindowMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t* result) = 0;
  TAVIK_INTERFACE_END(IOleInPlaceObjectWindowless)
};
class IOleInPlaceActiveObject : public IOleWindow {
  TAVIK_INTERFACE_END(IOleInPlaceActiveObject)
};

class IOleControl : public IUnknown {
 public:
  // An ambient property changed (DISPID; -1: all of them).
  virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
  // While frozen (count > 0) the control sends no property notifications.
  virtual HRESULT FreezeEvents(bool freeze) = 0;
  TAVIK_INTERFACE_END(IOleControl)
};

class IOleObject : public IUnknown {
 public:
  virtual HRESULT SetClientSite(ControlSite* site) = 0;
  virtual HRESULT GetClientSite(ControlSite** site) = 0;
  // OLEIVERB_INPLACEACTIVATE / SHOW / PRIMARY / UIACTIVATE activate the
  // control in place (creating its window at `pos`, or at its extent when
  // null); HIDE leaves the UI-active state. Other verbs: E_NOTIMPL.
  virtual HRESULT DoVerb(LONG verb, const RECT* pos) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT SetExtent(DWORD aspect, const SIZEL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  TAVIK_INTERFACE_END(IOleObject)
};

class IQuickActivate : public IUnknown {
  TAVIK_INTERFACE_END(IQuickActivate)
};

class IPersistStreamInit : public IUnknown {
 public:
  virtual HRESULT IsDirty() = 0;  // S_OK dirty, S_FALSE clean
  virtual HRESULT Load(ByteStream* stream) = 0;
  virtual HRESULT Save(ByteStream* stream, bool clear_dirty) = 0;
  virtual HRESULT GetSizeMax(uint64_t* size) = 0;
  virtual HRESULT InitNew() = 0;
  TAVIK_INTERFACE_END(IPersistStreamInit)
};

class IPersistStorage : public IUnknown {
 public:
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(Storage* storage) = 0;
  virtual HRESULT Load(Storage* storage) = 0;
  virtual HRESULT Save(Storage* storage, bool same_as_load) = 0;
  virtual HRESULT SaveCompleted(Storage* storage) = 0;
  virtual HRESULT HandsOffStorage() = 0;
  TAVIK_INTERFACE_END(IPersistStorage)
};

class IDataObject : public IUnknown {
  TAVIK_INTERFACE_END(IDataObject)
};
class IProvideClassInfo : public IUnknown {
  TAVIK_INTERFACE_END(IProvideClassInfo)
};
class IProvideClassInfo2 : public IProvideClassInfo {
  TAVIK_INTERFACE_END(IProvideClassInfo2)
};

class IObjectSafety : public IUnknown {
 public:
  virtual HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) = 0;
  virtual HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) = 0;
  TAVIK_INTERFACE_END(IObjectSafety)
};

#undef TAVIK_INTERFACE_END

// The published identifiers of these interfaces.
constexpr IID IID_IViewObject = com::MakeGuid("{0000010D-0000-0000-C000-000000000046}");
constexpr IID IID_IViewObject2 = com::MakeGuid("{00000127-0000-0000-C000-000000000046}");
constexpr IID IID_IViewObjectEx = com::MakeGuid("{3AF24292-0C96-11CE-A0CF-00AA00600AB8}");
constexpr IID IID_IOleWindow = com::MakeGuid("{00000114-0000-0000-C000-000000000046}");
constexpr IID IID_IOleInPlaceObject = com::MakeGuid("{00000113-0000-0000-C000-000000000046}");
constexpr IID IID_IOleInPlaceObjectWindowless = com::MakeGuid("{1C2056CC-5EF4-101B-8BC8-00AA003E3B29}");
constexpr IID IID_IOleInPlaceActiveObject = com::MakeGuid("{00000117-0000-0000-C000-000000000046}");
constexpr IID IID_IOleControl = com::MakeGuid("{B196B288-BAB4-101A-B69C-00AA00341D07}");
constexpr IID IID_IOleObject = com::MakeGuid("{00000112-0000-0000-C000-000000000046}");
constexpr IID IID_IQuickActivate = com::MakeGuid("{CF51ED10-62FE-11CF-BF86-00A0C9034836}");
constexpr IID IID_IPersistStorage = com::MakeGuid("{0000010A-0000-0000-C000-000000000046}");
constexpr IID IID_IPersistStreamInit = com::MakeGuid("{7FD52380-4E07-101B-AE2D-08002B2EC713}");
constexpr IID IID_IDataObject = com::MakeGuid("{0000010E-0000-0000-C000-000000000046}");
constexpr IID IID_IProvideClassInfo = com::MakeGuid("{B196B283-BAB4-101A-B69C-00AA00341D07}");
constexpr IID IID_IProvideClassInfo2 = com::MakeGuid("{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}");
constexpr IID IID_IObjectSafety = com::MakeGuid("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");

}  // namespace control::framework
