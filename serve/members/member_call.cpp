/*
 * Turns an HTTP verb, a member name and JSON arguments into a member with its VARIANT arguments,
 * or into a refusal with a status and text. PrepareCall picks the member by name and kind, checks
 * the argument count, then converts each value through ToVariant, which hands objects to
 * TypedVariant. Conversion looks only at the JSON, not at the parameter's declared type; a
 * mismatch shows up when the call is invoked, and RefusalForInvoke turns that HRESULT into a 400.
 */
#include "serve/members/member_call.h"

#include "platform/com/bstr.h"

namespace serve {
namespace {

using control::Kind;

std::optional<com::Variant> TypedVariant(const nlohmann::json& j) {
  const std::string vt = j["vt"].is_string() ? j["vt"].get<std::string>() : "";
  // A missing "value" counts as null, so {"vt": "BSTR"} gives the absent string and other types
  // are refused.
  const nlohmann::json& v = j.contains("value") ? j["value"] : nlohmann::json();
  if (vt == "BSTR") {
    if (v.is_null()) return com::Variant::NullStr();
    if (v.is_string()) return com::Variant::Str(com::Utf8ToUtf16(v.get<std::string>()));
    return std::nullopt;
  }
  if (vt == "R8" && v.is_number()) return com::Variant::R8(v.get<double>());
  if (vt == "BOOL" && (v.is_boolean() || v.is_number_integer()))
    return com::Variant::Bool(v.is_boolean() ? v.get<bool>() : v.get<int64_t>() != 0);
  if (!v.is_number_integer()) return std::nullopt;
  int64_t n = v.get<int64_t>();
  // The range is checked before narrowing: 70000 cast to int16_t would silently become 4464.
  if (vt == "I2" && n >= INT16_MIN && n <= INT16_MAX) return com::Variant::I2(int16_t(n));
  if (vt == "I4" && n >= INT32_MIN && n <= INT32_MAX) return com::Variant::I4(int32_t(n));
  return std::nullopt;
}

// One JSON argument as a VARIANT, or null when it is none of the forms.
std::optional<com::Variant> ToVariant(const nlohmann::json& j) {
  if (j.is_null()) return com::Variant::NullStr();
  if (j.is_boolean()) return com::Variant::Bool(j.get<bool>());
  if (j.is_number_integer()) {
    // Unsigned values are compared as uint64_t, since 18446744073709551615 read as int64_t would
    // be -1 and pass the range check. Integers beyond 32 bits are refused, not turned into VT_R8.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(INT32_MAX)
                               : (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX))
      return std::nullopt;
    return com::Variant::I4(int32_t(j.get<int64_t>()));
  }
  if (j.is_number()) return com::Variant::R8(j.get<double>());
  if (j.is_string()) return com::Variant::Str(com::Utf8ToUtf16(j.get<std::string>()));
  if (j.is_object()) return TypedVariant(j);
  return std::nullopt;
}

const char* KindWords(Kind k) {
  switch (k) {
    case Kind::kGet:
      return "read with GET";
    case Kind::kPut:
      return "set with PUT";
    default:
      return "called with POST";
  }
}

}  // namespace

std::variant<PreparedCall, CallRefusal> PrepareCall(http::Verb verb, std::string_view name,
                                                    const nlohmann::json& args, const nlohmann::json* value) {
  auto candidates = control::FindMembers(name);
  if (candidates.empty())
    return CallRefusal{http::Status::not_found, "no member named '" + std::string(name) + "'", {}};
  Kind kind = verb == http::Verb::get ? Kind::kGet : verb == http::Verb::put ? Kind::kPut : Kind::kMethod;
  const control::Member* m = nullptr;
  for (const control::Member* c : candidates)
    if (c->kind == kind) m = c;
  // The name exists but not for this verb: the refusal lists the kinds it has, as in
  // "'RotateAngle' is read with GET and set with PUT".
  if (!m) {
    CallRefusal r{http::Status::method_not_allowed, "'" + std::string(name) + "' is", {}};
    for (size_t i = 0; i < candidates.size(); ++i) {
      Kind k = candidates[i]->kind;
      r.text += std::string(i ? " and" : "") + " " + KindWords(k);
      r.allowed.push_back(k == Kind::kGet   ? http::Verb::get
                          : k == Kind::kPut ? http::Verb::put
                                            : http::Verb::post);
    }
    return r;
  }
  if (!args.is_null() && !args.is_array())
    return CallRefusal{http::Status::bad_request, "\"args\" must be an array", {}};
  std::vector<const nlohmann::json*> given;
  if (args.is_array())
    for (const nlohmann::json& a : args) given.push_back(&a);
  if (kind == Kind::kPut) {
    if (!value) return CallRefusal{http::Status::bad_request, "a put needs {\"value\": V}", {}};
    // The value goes last, so it fills the last in-parameter: a PUT of Attachments with args [0]
    // gives the index, then the file name.
    given.push_back(value);
  }
  size_t want = control::InCount(*m);
  if (given.size() != want) {
    // The value of a put is left out of both numbers: with two in-parameters and empty args the
    // text says 1 argument(s) and a value, not 0.
    std::string text = "'" + std::string(name) + "' takes " +
                       std::to_string(kind == Kind::kPut ? want - 1 : want) + " argument(s)";
    if (kind == Kind::kPut) text += " and a value";
    return CallRefusal{http::Status::bad_request,
                       text + ", not " + std::to_string(kind == Kind::kPut ? given.size() - 1 : given.size()),
                       {}};
  }
  PreparedCall call{m, {}};
  size_t k = 0;
  // k advances only on in-parameters, so given[k] stays in range as long as InCount counts by the
  // same kIn flag.
  for (const control::Param& p : m->params) {
    if (!(p.dir & control::kIn)) continue;
    auto v = ToVariant(*given[k]);
    if (!v)
      return CallRefusal{http::Status::bad_request,
                         std::string("argument '") + p.name + "' is not a value a member takes",
                         {}};
    call.args.push_back(std::move(*v));
    ++k;
  }
  return call;
}

std::optional<CallRefusal> RefusalForInvoke(const control::Member& m, HRESULT hr) {
  if (hr == DISP_E_TYPEMISMATCH)
    return CallRefusal{
        http::Status::bad_request, std::string("an argument of '") + m.name + "' is of the wrong type", {}};
  if (hr == DISP_E_BADPARAMCOUNT)
    return CallRefusal{
        http::Status::bad_request, std::string("wrong number of arguments for '") + m.name + "'", {}};
  return std::nullopt;
}

}  // namespace serve
