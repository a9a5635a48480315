// HRESULT values the members return, as the automation world defines them.
#pragma once
#include <cstdint>

using HRESULT = int32_t;
using LONG = int32_t;
using SHORT = int16_t;
using VARIANT_BOOL = int16_t;

// Bit 31 marks failure, so as signed 32-bit values the failure codes are negative and the two
// success codes are not.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The codes are written unsigned and cast, since 0x80004001 exceeds the int32_t range.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

// True is -1, all sixteen bits set, so compare with VARIANT_FALSE instead of testing for 1.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// S_FALSE passes here too; code that must tell it from S_OK has to compare directly.
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }
