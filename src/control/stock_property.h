// The stock properties' put path (Enabled), for the session's members: an
// embedded control asks its site before the change and notifies it after; a
// session hosted without the framework has no site and just applies it.
#pragma once
#include <functional>

#include "platform/com/unknown.h"

class CGif89a3;

namespace control::framework {

// S_FALSE (and `apply` not called) when the site refuses, else S_OK.
HRESULT PutStockProperty(CGif89a3& c, DISPID id, const std::function<void()>& apply);

}  // namespace control::framework
