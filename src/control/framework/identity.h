// The control's identity: class, type library and interface identifiers,
// program identifiers, help texts and version resource. One home for every
// constant that registration and the class object use.
#pragma once
#include <cstdint>

#include "platform/com/guid.h"

namespace control::framework {

// Coclass Gif89a3.
constexpr CLSID CLSID_Gif89a3 = com::MakeGuid("{7F642DF6-9C09-49DF-99BF-1E1777F7EA92}");
constexpr const char* kCoclassName = "Gif89a3";
constexpr const char* kCoclassHelp = "Gif89a 3 Class";

// Type library GIF89Lib, version 1.0, carried as resource TYPELIB 1.
constexpr GUID LIBID_GIF89Lib = com::MakeGuid("{F20FDCE1-A918-4081-A1A8-D54396A5E27A}");
constexpr const char* kTypeLibName = "GIF89Lib";
constexpr const char* kTypeLibHelp = "Gif893 1.0";
constexpr uint16_t kTypeLibMajor = 1, kTypeLibMinor = 0;
constexpr int kTypeLibResource = 1;

// The dual automation interface.
constexpr IID IID_IGif89a3 = com::MakeGuid("{5ECF0FCD-0450-4357-B8E2-50DCF91A1259}");
constexpr const char* kInterfaceName = "IGif89a3";
constexpr const char* kInterfaceHelp = "IGif89a3 Interface";

// Registration texts, exactly as the registration entries carry them (the
// class identifier in the registration script's own spelling).
constexpr const char* kProgId = "Gif89.Gif89.1";
constexpr const char* kVersionIndependentProgId = "Gif89.Gif89";
constexpr const char* kProgIdText = "Gif89 Class";
constexpr const char* kClassKeyText = "Gif89 3 Class";
constexpr const char* kClsidText = "{7F642DF6-9C09-49df-99BF-1E1777F7EA92}";
constexpr const char* kLibidText = "{F20FDCE1-A918-4081-A1A8-D54396A5E27A}";
constexpr const char* kTypeLibVersionText = "1.0";
constexpr const char* kThreadingModel = "Apartment";
constexpr const char* kToolboxBitmapSuffix = ",1";  // resource BITMAP 1, 16 x 15, 4 bits

// OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT |
// ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST.
constexpr uint32_t kMiscStatus = 0x1 | 0x10 | 0x80 | 0x100 | 0x20000;
static_assert(kMiscStatus == 131473);

// Version resource.
constexpr uint16_t kVersion[4] = {4, 54, 0, 0};
constexpr const char* kFileVersion = "4.54.0.0";
constexpr const char* kProductVersion = "4.54.0.0";
constexpr const char* kFileDescription = "Tavik ActiveX Control";
constexpr const char* kInternalName = "tavik";
constexpr const char* kOriginalFilename = "tavik.ocx";
constexpr const char* kProductName = "Video device ActiveX Control";
constexpr bool kOleSelfRegister = true;

// The toolbox bitmap resource.
constexpr int kToolboxBitmapResource = 1;
constexpr int kToolboxBitmapWidth = 16, kToolboxBitmapHeight = 15, kToolboxBitmapBits = 4;

// Stock property dispatch identifiers.
constexpr int32_t DISPID_ENABLED = -514;
constexpr int32_t DISPID_HWND = -515;

}  // namespace control::framework
