// ControlObject: the session object CGif89a3 as an embeddable control. It
// adds the framework's parts to the session: reference counting and
// interface queries (alone or as an aggregated part of an outer object), the
// client site, in-place activation with a window of its own, extent, the
// stock properties' notifications, drawing without a window, persistence
// (which stores nothing) and the safety options.
//
// IGif89a3 (and IDispatch, the same pointer) has no IUnknown slots of its
// own here: the reference a query for it adds belongs to the object and is
// given back through any of its other interfaces (e.g. the IUnknown the
// creator holds).
//
// Made only by the class object (module.h). Lives on its creator's thread:
// every call, site callback and window message arrives there; the session's
// worker threads never call the framework.
#pragma once
#include <atomic>
#include <functional>
#include <span>
#include <string_view>

#include "control/framework/ole_interfaces.h"
#include "control/gif89a3.h"
#include "control/stock_property.h"

namespace control::framework {

class ControlObject;

// One row of the interface map: the interfaces the object answers to, in the
// order a query matches them.
struct InterfaceEntry {
  const IID* iid;
  std::string_view name;
  void* (*cast)(ControlObject&);
};
std::span<const InterfaceEntry> InterfaceMap();

class ControlObject final : public CGif89a3,
                            public IViewObjectEx,
                            public IOleInPlaceObjectWindowless,
                            public IOleInPlaceActiveObject,
                            public IOleControl,
                            public IOleObject,
                            public IQuickActivate,
                            public IPersistStorage,
                            public IPersistStreamInit,
                            public IDataObject,
                            public IProvideClassInfo2,
                            public IObjectSafety {
 public:
  // `outer` non-null: an aggregated part whose IUnknown calls go to outer.
  // The count starts at 0; the creator's first query takes it to 1.
  explicit ControlObject(IUnknown* outer);
  ~ControlObject() override;

  // The non-delegating IUnknown (what an aggregating outer object holds).
  IUnknown* inner() { return &inner_; }

  // IUnknown (delegating: to the outer object when aggregated).
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The framework's message handling for the control's window: paint with
  // the container's ambient colours, UI activation on focus, then the
  // session's own handling (window_proc.cpp). Returns the message's result.
  intptr_t HandleMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);

  // A stock property put: asks the site (unless events are frozen), applies
  // the change, marks the control dirty and tells the site. S_FALSE when the
  // site refused (nothing changed).
  HRESULT PutStockProperty(DISPID id, const std::function<void()>& apply);

  bool dirty() const { return dirty_; }
  DWORD safety() const { return safety_; }

  // IViewObject, IViewObject2, IViewObjectEx
  HRESULT Draw(DWORD aspect, gdi::Surface* dc, const RECT* bounds) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;  // also IOleObject's
  HRESULT GetViewStatus(DWORD* status) override;
  HRESULT GetNaturalExtent(DWORD aspect, SIZEL* size) override;
  // IOleWindow, IOleInPlaceObject(Windowless)
  HRESULT GetWindow(win::HWND* hwnd) override;
  HRESULT InPlaceDeactivate() override;
  HRESULT SetObjectRects(const RECT* pos) override;
  HRESULT OnWindowMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t* result) override;
  // IOleControl
  HRESULT OnAmbientPropertyChange(DISPID id) override;
  HRESULT FreezeEvents(bool freeze) override;
  // IOleObject
  HRESULT SetClientSite(ControlSite* site) override;
  HRESULT GetClientSite(ControlSite** site) override;
  HRESULT DoVerb(LONG verb, const RECT* pos) override;
  HRESULT Close() override;
  HRESULT SetExtent(DWORD aspect, const SIZEL* size) override;
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  // IPersistStreamInit, IPersistStorage
  HRESULT IsDirty() override;
  HRESULT Load(ByteStream* stream) override;
  HRESULT Save(ByteStream* stream, bool clear_dirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;
  HRESULT InitNew() override;
  HRESULT InitNew(Storage* storage) override;
  HRESULT Load(Storage* storage) override;
  HRESULT Save(Storage* storage, bool same_as_load) override;
  HRESULT SaveCompleted(Storage* storage) override;
  HRESULT HandsOffStorage() override;
  // IObjectSafety
  HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) override;
  HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) override;

  // The control flags: it always runs in a window of its own (a site's
  // offer of windowless activation is not taken up), it recomposes when its
  // extent changes, and a new extent is also its natural extent.
  static constexpr bool kWindowOnly = true;
  static constexpr bool kRecomposeOnResize = true;
  static constexpr bool kResizeNatural = true;
  // Two inches square.
  static constexpr SIZEL kInitialExtent{5080, 5080};

 private:
  class Inner final : public IUnknown {
   public:
    explicit Inner(ControlObject* o) : o_(o) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    ControlObject* o_;
  };

  HRESULT InPlaceActivate(bool ui_activate, const RECT* pos);
  void RefreshAmbient();
  gdi::COLORREF Background();
  // The window's size in pixels for an extent at 96 pixels an inch.
  static int32_t ToPixels(int32_t himetric) { return int32_t((int64_t(himetric) * 96 + 1270) / 2540); }

  Inner inner_{this};
  IUnknown* outer_;
  std::atomic<ULONG> refs_{0};
  ControlSite* site_ = nullptr;
  bool ui_active_ = false;
  int freeze_ = 0;
  bool dirty_ = false;
  DWORD safety_ = 0;
  SIZEL extent_ = kInitialExtent;
  SIZEL natural_ = kInitialExtent;
};

}  // namespace control::framework
