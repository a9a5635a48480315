// IGif89a3: the control's automation interface, one virtual per member in
// the interface's slot order (after IDispatch's seven), made from
// members.def. Properties come as get_/put_ pairs, methods under their own
// names.
#pragma once
#include "control/member_list.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

class IGif89a3 {
 public:
  virtual ~IGif89a3() = default;

#define TAVIK_MEMBER(dispid, kind, name, ...) \
  virtual HRESULT TAVIK_MEMBER_FN(kind, name)(TAVIK_MAP(TAVIK_DECL_, __VA_ARGS__)) = 0;
#include "control/members.def"
};
