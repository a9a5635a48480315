/*
 * Exercises the embeddable control the way a container does: through the class object, interface
 * queries, a client site and verbs. Most control tests build a Made, borrow further interfaces
 * from it and compare results with what a RecordingSite logged, so the order of site callbacks is
 * checked along with the results. Outer plays the aggregating object and counts references in
 * place of the part. Module lock and live object counts are shared by the whole process, so each
 * test has to give back the references it took or later tests see a wrong count.
 */
#include "control/control_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "control/framework/identity.h"
#include "control/module.h"
#include "platform/gdi/window_surface.h"

using namespace control::framework;

namespace {

// A control made through the class object, as a container makes it.
struct Made {
  // The creator's query for IOleObject supplies the one reference that ole then owns. The downcast
  // from IOleObject to ControlObject is a static one and relies on the class object making this
  // very type; it gives the tests access to members that no interface exposes.
  Made() {
    com::ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_Gif89a3, IID_IClassFactory, factory.out()), S_OK);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IOleObject, ole.out()), S_OK);
    object = static_cast<ControlObject*>(ole.get());
  }
  // Returns a borrowed pointer: the reference the query added is dropped again at once, so the
  // caller must not release the result or use it after this Made is gone.
  template <typename I>
  I* As(REFIID iid) {
    void* p = nullptr;
    EXPECT_EQ(ole->QueryInterface(iid, &p), S_OK);
    ole->Release();  // `ole` keeps the object alive
    return static_cast<I*>(p);
  }
  com::ComPtr<IOleObject> ole;
  ControlObject* object = nullptr;
};

// A client site that logs each callback in arrival order. The optional ambients start empty, which
// stands for a container that does not supply them, and answer is the reply to an edit request, so
// a test can refuse a change by setting S_FALSE.
struct RecordingSite : ControlSite {
  HRESULT answer = S_OK;
  std::vector<std::string> calls;
  std::optional<bool> user_mode;
  std::optional<OLE_COLOR> back;
  HRESULT OnRequestEdit(DISPID id) override {
    calls.push_back("request " + std::to_string(id));
    return answer;
  }
  void OnChanged(DISPID id) override { calls.push_back("changed " + std::to_string(id)); }
  void OnViewChange() override { calls.push_back("view"); }
  void OnDataChange() override { calls.push_back("data"); }
  std::optional<bool> AmbientUserMode() override { return user_mode; }
  std::optional<OLE_COLOR> AmbientBackColor() override { return back; }
  // Offers windowless activation and logs the question, so a control that asked would leave a
  // trace in calls even if it then chose a window.
  bool CanWindowlessActivate() override {
    calls.push_back("windowless?");
    return true;
  }
  void OnInPlaceActivate(bool windowless) override {
    calls.push_back(windowless ? "activated windowless" : "activated windowed");
  }
  void OnInPlaceDeactivate() override { calls.push_back("deactivated"); }
  void OnUIActivate() override { calls.push_back("ui"); }
  void OnFocus(bool got) override { calls.push_back(got ? "focus" : "no focus"); }
};

// An outer object that counts the references its inner part hands on.
struct Outer : IUnknown {
  // Starts at 0 rather than 1, so the value is exactly the number of references handed on by the
  // part and not yet returned.
  int refs = 0;
  // Answers any interface id with itself, so a query that reaches the outer object is recognised
  // by the address it returns.
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = this;
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override { return ULONG(--refs); }
};

constexpr IID IID_IConnectionPointContainer = com::MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
constexpr IID IID_ISpecifyPropertyPages = com::MakeGuid("{B196B28B-BAB4-101A-B69C-00AA00341D07}");
constexpr IID IID_IPersistPropertyBag = com::MakeGuid("{37D84F60-42CB-11CE-8135-00AA004BB851}");

}  // namespace

TEST(ClassObject, OnlyTheControlsClassAndTheFactoryInterfaces) {
  // Seeded with a non-null value so that the null checks below prove a failed request clears the
  // caller's pointer.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(IID_IDispatch, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(DllGetClassObject(LIBID_GIF89Lib, IID_IUnknown, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(DllGetClassObject(CLSID_Gif89a3, IID_IDispatch, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(DllGetClassObject(CLSID_Gif89a3, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Objects and locks, including a held class object, keep the module loaded.
TEST(ClassObject, UnloadOnlyWhenNoObjectAndNoLockIsAlive) {
  // The count is process-wide, so this also requires that earlier tests left no object or lock
  // behind.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  IClassFactory* f = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_Gif89a3, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  IUnknown* obj = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&obj)), S_OK);
  // From here the created object alone holds the module, which separates its count from that of
  // the class object.
  f->Release();
  EXPECT_EQ(LiveObjects(), 1);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // Release returns the remaining count; 0 shows that creation left the caller with exactly one
  // reference.
  EXPECT_EQ(obj->Release(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);

  ASSERT_EQ(DllGetClassObject(CLSID_Gif89a3, IID_IUnknown, reinterpret_cast<void**>(&f)), S_OK);
  f->LockServer(true);
  f->Release();
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  f->LockServer(false);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// Creation can fail before or after an object exists, and either way the caller must get a null
// pointer and the live count must return to 0.
TEST(ClassObject, CreationFailuresLeaveNoObject) {
  com::ComPtr<IClassFactory> f;
  ASSERT_EQ(DllGetClassObject(CLSID_Gif89a3, IID_IClassFactory, f.out()), S_OK);
  Outer outer;
  struct Case {
    IUnknown* outer;
    IID iid;
    HRESULT hr;
  };
  // The first two rows ask for an aggregated part through something other than IUnknown. COM
  // refuses that because the outer object must receive the part's non-delegating IUnknown. The
  // last row has no outer object and fails on the unsupported interface instead.
  const Case cases[] = {
      {&outer, IID_IGif89a3, CLASS_E_NOAGGREGATION},
      {&outer, IID_IObjectSafety, CLASS_E_NOAGGREGATION},
      {nullptr, IID_IConnectionPointContainer, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // Reset on every round, so a null left by the previous case cannot pass for this one.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(f->CreateInstance(c.outer, c.iid, &p), c.hr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(LiveObjects(), 0);
  }
  // The refused aggregations kept no reference on the outer object, which would otherwise stay
  // alive for good.
  EXPECT_EQ(outer.refs, 0);
}

// Two counts are in play. The part's own count is held through inner and decides its lifetime;
// references taken through its other interfaces are counted by the outer object.
TEST(ClassObject, AggregatedPartDelegatesToTheOuterObject) {
  com::ComPtr<IClassFactory> f;
  ASSERT_EQ(DllGetClassObject(CLSID_Gif89a3, IID_IClassFactory, f.out()), S_OK);
  Outer outer;
  IUnknown* inner = nullptr;
  ASSERT_EQ(f->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
  IObjectSafety* safety = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)), S_OK);
  EXPECT_EQ(outer.refs, 1);  // the reference went to the outer object
  // The query made on the part's interface travels to the outer object, as COM identity demands:
  // asking for IUnknown from either must give the same address. It also raises outer.refs from 1
  // to 2.
  void* back = nullptr;
  EXPECT_EQ(safety->QueryInterface(IID_IUnknown, &back), S_OK);
  EXPECT_EQ(back, &outer);
  // Two releases match the two references, one for safety and one for back, and take outer.refs
  // from 2 to 0. The part survives this because its own count is still 1.
  safety->Release();
  safety->Release();
  EXPECT_EQ(outer.refs, 0);
  EXPECT_EQ(LiveObjects(), 1);
  // The reference from creation is the last one on the part's own count, so this release destroys
  // it.
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(LiveObjects(), 0);
}

TEST(ControlObject, AnswersToItsInterfacesOnly) {
  Made m;
  // Pins the size of the map, so adding or removing an interface has to be matched here.
  ASSERT_EQ(InterfaceMap().size(), 18u);
  for (const InterfaceEntry& e : InterfaceMap()) {
    void* p = nullptr;
    EXPECT_EQ(m.ole->QueryInterface(*e.iid, &p), S_OK) << e.name;
    EXPECT_NE(p, nullptr) << e.name;
    // Each successful query adds one reference to the object, and this gives it back before the
    // next row.
    m.ole->Release();
  }
  // IDispatch is the dual automation interface itself.
  void *dispatch = nullptr, *automation = nullptr;
  m.ole->QueryInterface(IID_IDispatch, &dispatch);
  m.ole->QueryInterface(IID_IGif89a3, &automation);
  EXPECT_EQ(dispatch, automation);
  // Compares with the address of the IGif89a3 base inside the object, so the map's cast must
  // select that base and not merely some non-null pointer.
  EXPECT_EQ(automation, static_cast<IGif89a3*>(m.object));
  m.ole->Release();
  m.ole->Release();
  // No events, no property pages, no property bags.
  for (const IID& iid : {IID_IConnectionPointContainer, IID_ISpecifyPropertyPages, IID_IPersistPropertyBag,
                         IID_IClassFactory}) {
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(m.ole->QueryInterface(iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
}

TEST(ControlObject, SafetyOptions) {
  Made m;
  IObjectSafety* s = m.As<IObjectSafety>(IID_IObjectSafety);
  // 9 is none of the expected results, so the checks show that both words are really written.
  DWORD supported = 9, enabled = 9;
  EXPECT_EQ(s->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
  EXPECT_EQ(supported, 3u);
  EXPECT_EQ(enabled, 0u);
  // An interface the object does not answer to is refused, and both outputs are cleared instead of
  // keeping the 3 from the call before.
  EXPECT_EQ(s->GetInterfaceSafetyOptions(IID_IConnectionPointContainer, &supported, &enabled), E_NOINTERFACE);
  EXPECT_EQ(supported, 0u);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(s->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);

  // Set, in order, on the one word: {mask, enabled, result, word after}.
  struct Case {
    IID iid;
    DWORD mask, enabled;
    HRESULT hr;
    DWORD word;
  };
  // The rows run in order on one object, so each starts from the word the row before left. An
  // accepted call replaces just the masked bits: mask 1 with 0 turns 3 into 2, and mask 1 with 3
  // turns 0 into 1. A mask with a bit outside 3 fails as a whole, so mask 7 does not clear the two
  // low bits either. The interface is checked before the mask, which is why mask 4 on an unknown
  // interface gives E_NOINTERFACE and not E_FAIL.
  const Case cases[] = {
      {IID_IDispatch, 3, 3, S_OK, 3},
      {IID_IDispatch, 3, 3, S_OK, 3},
      {IID_IDispatch, 4, 4, E_FAIL, 3},
      {IID_IDispatch, 7, 0, E_FAIL, 3},
      {IID_IConnectionPointContainer, 3, 0, E_NOINTERFACE, 3},
      {IID_IConnectionPointContainer, 4, 0, E_NOINTERFACE, 3},
      {IID_IPersistStreamInit, 1, 0, S_OK, 2},  // only the masked bit changes
      {IID_IGif89a3, 2, 0, S_OK, 0},
      {IID_IUnknown, 0, 3, S_OK, 0},  // nothing selected
      {IID_IUnknown, 1, 3, S_OK, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s->SetInterfaceSafetyOptions(c.iid, c.mask, c.enabled), c.hr) << c.mask << " " << c.enabled;
    EXPECT_EQ(m.object->safety(), c.word) << c.mask << " " << c.enabled;
  }
  // The last change was made under IID_IUnknown and is read back under IID_IObjectSafety: the
  // object keeps one word for all its interfaces.
  EXPECT_EQ(s->GetInterfaceSafetyOptions(IID_IObjectSafety, &supported, &enabled), S_OK);
  EXPECT_EQ(enabled, 1u);
}

TEST(ControlObject, FlagsExtentAndViewStatus) {
  Made m;
  SIZEL size{};
  EXPECT_EQ(m.ole->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  // Extents are in hundredths of a millimetre, 2540 to the inch, so 5080 is two inches.
  EXPECT_EQ(size, (SIZEL{5080, 5080}));
  IViewObjectEx* view = m.As<IViewObjectEx>(IID_IViewObjectEx);
  EXPECT_EQ(view->GetNaturalExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size, (SIZEL{5080, 5080}));
  DWORD status = 0;
  EXPECT_EQ(view->GetViewStatus(&status), S_OK);
  EXPECT_EQ(status, 3u);
  EXPECT_EQ(m.ole->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 131473u);

  RecordingSite site;
  m.ole->SetClientSite(&site);
  // The two sides differ, so a swap of width and height or a forced square would show.
  const SIZEL wide{10000, 2540};
  EXPECT_EQ(m.ole->SetExtent(DVASPECT_CONTENT, &wide), S_OK);
  EXPECT_EQ(view->GetNaturalExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size, wide);  // a new extent is the natural extent too
  EXPECT_EQ(view->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size, wide);
  // The order matters to the comparison: the data notice comes before the view notice.
  EXPECT_EQ(site.calls, (std::vector<std::string>{"data", "view"}));  // recomposed
  EXPECT_EQ(m.ole->SetExtent(4, &wide), DV_E_DVASPECT);
  // The control keeps a plain pointer to its site. The site is declared after m and so is
  // destroyed first, which is why it must be detached before the scope ends.
  m.ole->SetClientSite(nullptr);
}

TEST(ControlObject, EnabledAsksTheSiteAndNotifies) {
  Made m;
  IGif89a3* c = m.As<IGif89a3>(IID_IGif89a3);
  // 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so the next check shows that the
  // getter wrote its result.
  VARIANT_BOOL v = 1;
  EXPECT_EQ(c->get_Enabled(&v), S_OK);
  EXPECT_EQ(v, VARIANT_FALSE);
  // No site: allowed.
  EXPECT_EQ(c->put_Enabled(VARIANT_TRUE), S_OK);
  EXPECT_EQ(c->get_Enabled(&v), S_OK);
  EXPECT_EQ(v, VARIANT_TRUE);
  EXPECT_TRUE(m.object->dirty());

  RecordingSite site;
  m.ole->SetClientSite(&site);
  IPersistStreamInit* persist = m.As<IPersistStreamInit>(IID_IPersistStreamInit);
  ByteStream stream;
  // Saving with clear_dirty set resets the mark left by the put above, so the checks that follow
  // start from an unmodified control.
  persist->Save(&stream, true);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  site.answer = S_FALSE;  // refused: nothing changes, nothing is told
  EXPECT_EQ(c->put_Enabled(VARIANT_FALSE), S_FALSE);
  EXPECT_EQ(c->get_Enabled(&v), S_OK);
  EXPECT_EQ(v, VARIANT_TRUE);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  // The request is the sole entry: no change notice and no redraw follow a refusal. -514 is the
  // dispatch id of Enabled.
  EXPECT_EQ(site.calls, std::vector<std::string>{"request -514"});

  site.answer = S_OK;
  site.calls.clear();
  EXPECT_EQ(c->put_Enabled(5), S_OK);  // any non-zero is true
  EXPECT_EQ(c->get_Enabled(&v), S_OK);
  EXPECT_EQ(v, VARIANT_TRUE);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  // The value was already true, yet the put still asks, marks the control dirty and notifies.
  // There is no shortcut for an unchanged value, and the site is asked before it is told.
  EXPECT_EQ(site.calls, (std::vector<std::string>{"request -514", "changed -514", "view", "data"}));

  // Frozen events: no request and no change notice, the redraw still asked.
  IOleControl* ctl = m.As<IOleControl>(IID_IOleControl);
  // Calls to freeze and unfreeze must be paired, so the matching call below restores normal
  // notification.
  ctl->FreezeEvents(true);
  site.calls.clear();
  // A site that would refuse makes the point: the put can succeed only if the question was not
  // asked.
  site.answer = S_FALSE;
  EXPECT_EQ(c->put_Enabled(VARIANT_FALSE), S_OK);
  EXPECT_EQ(site.calls, (std::vector<std::string>{"view", "data"}));
  ctl->FreezeEvents(false);
  m.ole->SetClientSite(nullptr);
}

// A session hosted without the framework has no site to ask.
TEST(ControlObject, BareSessionEnabledJustStores) {
  CGif89a3 bare;
  VARIANT_BOOL v = 0;
  EXPECT_EQ(bare.put_Enabled(VARIANT_TRUE), S_OK);
  EXPECT_EQ(bare.get_Enabled(&v), S_OK);
  EXPECT_EQ(v, VARIANT_TRUE);
}

// Offered windowless activation or not, the control gets a window of its own;
// deactivation destroys it and stops the video.
TEST(ControlObject, InPlaceActivationIsAlwaysWindowed) {
  // The first round has no site at all, so activation and deactivation must also work with nobody
  // to notify.
  for (bool with_site : {false, true}) {
    Made m;
    RecordingSite site;
    if (with_site) m.ole->SetClientSite(&site);
    IGif89a3* c = m.As<IGif89a3>(IID_IGif89a3);
    LONG hwnd = -1;
    EXPECT_EQ(c->get_Window(&hwnd), S_OK);
    EXPECT_EQ(hwnd, 0);
    IOleInPlaceObject* ip = m.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
    win::HWND w = 1;
    // The two ways to ask for the window differ while there is none: the property succeeds with 0,
    // the interface call fails.
    EXPECT_EQ(ip->GetWindow(&w), E_FAIL);

    ASSERT_EQ(m.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr), S_OK);
    EXPECT_EQ(c->get_Window(&hwnd), S_OK);
    EXPECT_NE(hwnd, 0);
    EXPECT_TRUE(win::IsWindow(hwnd));
    EXPECT_EQ(ip->GetWindow(&w), S_OK);
    EXPECT_EQ(w, hwnd);
    auto surface = gdi::FindWindowSurface(hwnd);
    ASSERT_TRUE(surface);  // at the extent: two inches at 96 pixels an inch
    std::vector<uint32_t> px;
    int32_t width = 0, height = 0;
    surface->CopyOut(&px, &width, &height);
    // With no rectangle given the size comes from the extent: (5080 * 96 + 1270) / 2540 is 192
    // after integer division.
    EXPECT_EQ(width, 192);
    EXPECT_EQ(height, 192);
    if (with_site) {  // not asked about windowless activation
      EXPECT_EQ(site.calls, std::vector<std::string>{"activated windowed"});
    }

    // A second activation keeps the window.
    ASSERT_EQ(m.ole->DoVerb(OLEIVERB_SHOW, nullptr), S_OK);
    LONG again = 0;
    c->get_Window(&again);
    EXPECT_EQ(again, hwnd);

    // Deactivation: WM_DESTROY runs Stop (a playing state is asked to stop).
    m.object->video.m_nPlayState = 5;
    m.object->video.Status = 0;
    // The play state was set to 5 by hand, so finding 1 afterwards shows that destroying the
    // window ran the session's stop handling.
    EXPECT_EQ(ip->InPlaceDeactivate(), S_OK);
    EXPECT_EQ(m.object->video.m_nPlayState.load(), 1);
    EXPECT_EQ(c->get_Window(&again), S_OK);
    EXPECT_EQ(again, 0);
    EXPECT_FALSE(win::IsWindow(hwnd));
    // The surface is looked up by window handle, so its entry has to go along with the window.
    EXPECT_FALSE(gdi::FindWindowSurface(hwnd));
    if (with_site) {
      EXPECT_EQ(site.calls.back(), "deactivated");
      m.ole->SetClientSite(nullptr);
    }
  }
}

TEST(ControlObject, ActivationAtTheGivenRectangleAndResize) {
  Made m;
  // The position must not leak into the size: 330 - 10 gives a width of 320 and 260 - 20 a height
  // of 240.
  const RECT pos{10, 20, 330, 260};
  ASSERT_EQ(m.ole->DoVerb(OLEIVERB_UIACTIVATE, &pos), S_OK);
  win::HWND hwnd = m.object->Window();
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  gdi::FindWindowSurface(hwnd)->CopyOut(&px, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  IOleInPlaceObject* ip = m.As<IOleInPlaceObject>(IID_IOleInPlaceObject);
  const RECT bigger{0, 0, 400, 300};
  EXPECT_EQ(ip->SetObjectRects(&bigger), S_OK);
  // The surface is looked up again after the resize instead of relying on an earlier pointer.
  gdi::FindWindowSurface(hwnd)->CopyOut(&px, &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  // The width is 5 - 5 = 0 while the height is 4, so one empty side is enough for the rectangle to
  // be refused.
  const RECT empty{5, 5, 5, 9};
  EXPECT_EQ(ip->SetObjectRects(&empty), E_INVALIDARG);
  EXPECT_EQ(m.ole->DoVerb(-7, nullptr), E_NOTIMPL);  // no property pages
  // Releasing the last reference with the window still there destroys it.
}

// Drawing without a window goes through the drawing routine: the ambient
// background, and the control's name in design mode.
TEST(ControlObject, DrawIntoACallersSurface) {
  Made m;
  IViewObject* view = m.As<IViewObject>(IID_IViewObject);
  gdi::Surface dc(200, 100);
  const RECT bounds{0, 0, 200, 100};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, &dc, nullptr), E_INVALIDARG);
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, nullptr, &bounds), E_INVALIDARG);

  RecordingSite site;
  site.back = gdi::RGB(0, 0, 255);
  site.user_mode = true;
  m.ole->SetClientSite(&site);
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, &dc, &bounds), S_OK);
  // A COLORREF keeps red in its low byte, so RGB(0, 0, 255) is 0xFF0000, while the surface stores
  // the same blue as 0x0000FF. The conversion has to swap the bytes.
  for (uint32_t p : dc.pixels()) ASSERT_EQ(p, 0x0000FFu);  // all background

  site.user_mode = false;  // design mode: the name in the middle
  // An OLE_COLOR with the top bit set holds a system colour index, not a colour, and must be
  // looked up before painting.
  site.back = 0x80000005;  // the window colour
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, &dc, &bounds), S_OK);
  // The ambients were changed without a call to OnAmbientPropertyChange, so drawing itself must
  // fetch them again from the site.
  EXPECT_EQ(m.object->video.m_bUserMode.load(), 0);
  EXPECT_EQ(dc.pixel(0, 0), 0xFFFFFFu);
  bool dark = false;
  // Row 50 is the middle of the 100 pixel high surface. Any black pixel there counts as text,
  // which keeps the check independent of the font's exact shapes.
  for (int x = 0; x < 200; ++x) dark = dark || dc.pixel(x, 50) == 0;
  EXPECT_TRUE(dark);
  m.ole->SetClientSite(nullptr);
}

TEST(ControlObject, PersistenceStoresNothing) {
  Made m;
  IPersistStreamInit* ps = m.As<IPersistStreamInit>(IID_IPersistStreamInit);
  IPersistStorage* pst = m.As<IPersistStorage>(IID_IPersistStorage);
  EXPECT_EQ(ps->InitNew(), S_OK);
  // A value other than the default, so the check after the loads would notice both a restored
  // value and a reset to defaults.
  m.object->put_RemotePort(1234);

  // Saving writes no bytes, whatever the stream held and wherever it stood.
  for (std::vector<uint8_t> held : {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 2, 3}}) {
    ByteStream s(held);
    // Stands at the end of the held bytes, so a save that rewound or wrote would change the
    // position or the content.
    s.Seek(held.size());
    EXPECT_EQ(ps->Save(&s, true), S_OK);
    EXPECT_EQ(s.bytes(), held);
    EXPECT_EQ(s.position(), held.size());
  }
  uint64_t max = 7;
  EXPECT_EQ(ps->GetSizeMax(&max), S_OK);
  EXPECT_EQ(max, 0u);

  // Loading from any stream succeeds, reads nothing and restores nothing.
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x00, 0x0C, 0x00, 0x00},
                                     std::vector<uint8_t>(4096, 0xFF)}) {
    ByteStream s(bytes);
    EXPECT_EQ(ps->Load(&s), S_OK);
    // The position stays at 0 even for 4096 bytes of 0xFF, so stream content cannot influence the
    // control.
    EXPECT_EQ(s.position(), 0u);
  }
  LONG port = 0;
  m.object->get_RemotePort(&port);
  EXPECT_EQ(port, 1234);
  EXPECT_EQ(ps->Load(static_cast<ByteStream*>(nullptr)), E_POINTER);

  // The storage form keeps an empty "Contents" stream.
  Storage stg;
  // Old content makes the difference visible between emptying the stream and leaving it untouched.
  stg.CreateStream("Contents")->Write("old", 3);
  EXPECT_EQ(pst->Save(&stg, true), S_OK);
  ASSERT_EQ(stg.streams().size(), 1u);
  EXPECT_TRUE(stg.OpenStream("Contents")->bytes().empty());
  EXPECT_EQ(pst->Load(&stg), S_OK);
  Storage without;
  // Loading reads no data but still requires the stream to exist, whereas InitNew accepts a
  // storage that lacks it.
  EXPECT_EQ(pst->Load(&without), STG_E_FILENOTFOUND);
  EXPECT_EQ(pst->InitNew(&without), S_OK);
}

TEST(ControlObject, MessagesThroughTheFramework) {
  Made m;
  RecordingSite site;
  site.back = gdi::RGB(0, 255, 0);
  m.ole->SetClientSite(&site);
  ASSERT_EQ(m.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr), S_OK);
  auto surface = gdi::FindWindowSurface(m.object->Window());
  std::vector<uint32_t> px;
  int32_t w = 0, h = 0;
  surface->CopyOut(&px, &w, &h);
  EXPECT_EQ(px[0], 0x00FF00u);  // painted on activation with the ambient colour

  IOleInPlaceObjectWindowless* wl = m.As<IOleInPlaceObjectWindowless>(IID_IOleInPlaceObjectWindowless);
  intptr_t r = -1;
  // Two results come back: the return value says whether the message was handled, and r carries
  // the message's own result. A result of 1 tells the window system that the background needs no
  // further erasing.
  EXPECT_EQ(wl->OnWindowMessage(win::WM_ERASEBKGND, 0, 0, &r), S_OK);
  EXPECT_EQ(r, 1);
  site.calls.clear();
  EXPECT_EQ(m.object->HandleMessage(win::WM_SETFOCUS, 0, 0), 0);
  EXPECT_EQ(m.object->HandleMessage(win::WM_KILLFOCUS, 0, 0), 0);
  EXPECT_EQ(m.object->HandleMessage(win::WM_SETFOCUS, 0, 0), 0);  // already UI-active
  // The first focus activates the user interface before focus is reported. Losing focus does not
  // undo that activation, so the second focus adds just "focus".
  EXPECT_EQ(site.calls, (std::vector<std::string>{"ui", "focus", "no focus", "focus"}));
  // Closing must take the window down by itself, without an earlier InPlaceDeactivate.
  m.ole->Close();
  EXPECT_EQ(m.object->Window(), 0);
  m.ole->SetClientSite(nullptr);
}
