// The member table against the recording control: every row, called through
// Invoke, reaches its own member with its arguments in order, and every
// out-value and the HRESULT come back where the table says.
#include "control/dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "control/recording_control.h"
#include "platform/com/codepage.h"

namespace {

using control::Member;
using control::ParamType;

// A distinct in-argument for parameter k of table row `row`.
com::Variant InArgument(ParamType type, size_t row, size_t k) {
  // Row 3, parameter 2 gives 5032. Values stay distinct while a row has at most ten parameters, so
  // swapped arguments or a neighbouring row's show up.
  const int n = int(row * 10 + k) + 5000;
  std::string text = "in " + std::to_string(n);
  std::u16string u(text.begin(), text.end());
  switch (type) {
    case ParamType::kLong:
      return com::Variant::I4(n);
    case ParamType::kShort:
      return com::Variant::I2(int16_t(n));
    case ParamType::kBool:
      // A boolean has just two values, so neighbouring parameters alternate between them.
      return com::Variant::Bool(k % 2 == 1);
    case ParamType::kDouble:
      // A quarter is exact in binary and is lost if the value passes through an integer on the
      // way.
      return com::Variant::R8(n + 0.25);
    case ParamType::kBstr:
    case ParamType::kVariant:
      return com::Variant::Str(u);
  }
  return {};
}

// The type is part of the text, so an I2 and an I4 of the same number compare unequal. A null BSTR
// also reads differently from an empty one.
std::string Show(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2:
      return "I2 " + std::to_string(v.iVal);
    case VT_I4:
      return "I4 " + std::to_string(v.lVal);
    case VT_BOOL:
      return "BOOL " + std::to_string(v.boolVal);
    case VT_R8:
      return "R8 " + std::to_string(v.dblVal);
    case VT_BSTR:
      return v.bstrVal ? "BSTR " + com::BstrToAnsi(v.bstrVal) : "BSTR null";
    default:
      return "vt " + std::to_string(v.vt);
  }
}

TEST(Dispatch, EveryRowReachesItsOwnMemberWithItsArgumentsInOrder) {
  const auto table = control::MemberTable();
  for (size_t row = 0; row < table.size(); ++row) {
    const Member& m = table[row];
    SCOPED_TRACE(std::string(m.name) + " kind " + std::to_string(int(m.kind)));
    // Keeps the strings alive: the VARIANTs in the list below are shallow copies, so this must
    // outlast the call and the comparisons.
    std::vector<com::Variant> owned;
    for (size_t k = 0; k < m.params.size(); ++k)
      if (m.params[k].dir & control::kIn) owned.push_back(InArgument(m.params[k].type, row, k));
    std::vector<VARIANT> in;
    for (auto& v : owned) in.push_back(v.get());

    control::RecordingControl fake;
    // Row 2 answers 0x102. Being positive it counts as success, and being the row's own it cannot
    // be mistaken for a plain S_OK.
    fake.answer = HRESULT(0x100 + row);  // a success code of the row's own
    control::InvokeResult r = control::Invoke(fake, m, in);

    EXPECT_EQ(r.hr, HRESULT(0x100 + row));
    // Asserted, not just expected, because the checks below index calls[0].
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].member, &m) << "reached " << fake.calls[0].member->name;
    ASSERT_EQ(r.params.size(), m.params.size());
    ASSERT_EQ(fake.calls[0].params.size(), m.params.size());
    size_t next_in = 0;
    // Each in-argument already has its parameter's type, so conversion leaves the value alone and
    // both texts must match. For an out-parameter the recorded value is the reference and the
    // result is compared with it.
    for (size_t k = 0; k < m.params.size(); ++k) {
      const std::string got = Show(fake.calls[0].params[k].get());
      if (m.params[k].dir & control::kIn)
        EXPECT_EQ(got, Show(owned[next_in++].get())) << "in-parameter " << m.params[k].name;
      else
        EXPECT_EQ(Show(r.params[k].get()), got) << "out-parameter " << m.params[k].name;
    }
  }
}

}  // namespace
