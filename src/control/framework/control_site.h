// The container's side of an embedded control, as one small interface: what
// the control asks of its site (may a property change, redraw me, the
// ambient properties) and what it tells it (a property changed, activation
// and focus). Every method has a default, so a host overrides only what it
// needs; a control without a site behaves as if every default applied.
//
// Lifetime: the host keeps the site alive while it is set on a control and
// clears it (SetClientSite(nullptr)) or releases the control before the site
// goes. All calls come on the control's thread.
#pragma once
#include <optional>

#include "platform/com/unknown.h"
#include "platform/gdi/surface.h"

namespace control::framework {

using OLE_COLOR = uint32_t;  // a COLORREF, or 0x80000000 | a system colour index

class ControlSite {
 public:
  // Property notifications: S_FALSE from OnRequestEdit refuses the change.
  virtual HRESULT OnRequestEdit(DISPID) { return S_OK; }
  virtual void OnChanged(DISPID) {}
  // The control's picture changed: the container should redraw it.
  virtual void OnViewChange() {}
  // The control's data changed (what data-advise sinks are told).
  virtual void OnDataChange() {}

  // Ambient properties; nullopt when the container gives none.
  virtual std::optional<bool> AmbientUserMode() { return std::nullopt; }
  virtual std::optional<OLE_COLOR> AmbientBackColor() { return std::nullopt; }

  // In-place site. The control never asks whether windowless activation is
  // offered: it always runs in a window of its own.
  virtual bool CanWindowlessActivate() { return false; }
  virtual void OnInPlaceActivate(bool /*windowless*/) {}
  virtual void OnInPlaceDeactivate() {}
  virtual void OnUIActivate() {}
  virtual void OnFocus(bool /*got_focus*/) {}

 protected:
  ~ControlSite() = default;
};

}  // namespace control::framework
