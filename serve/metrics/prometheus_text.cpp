/*
 * Builds Prometheus text by appending to one string: Family writes the header lines and remembers
 * the name, and each following Sample puts that name on its line, so Family must be called first.
 */
#include "serve/metrics/prometheus_text.h"

#include <cmath>
#include <cstdio>

namespace serve {
namespace {

// Only label values stand in quotes, so help text keeps its quotes unescaped.
std::string Escape(std::string_view v, bool help) {
  std::string out;
  for (char c : v) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '"' && !help)
      out += "\\\"";
    else
      out.push_back(c);
  }
  return out;
}

std::string Number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Whole numbers below 1e15 print in full, as 12; the limit keeps the cast within int64_t. Others
  // get nine significant digits, so 123456.78912 becomes 123456.789.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(int64_t(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

}  // namespace

void PrometheusText::Family(std::string_view name, std::string_view type, std::string_view help) {
  family_ = std::string(name);
  out_ += "# HELP " + family_ + " " + Escape(help, true) + "\n";
  out_ += "# TYPE " + family_ + " " + std::string(type) + "\n";
}

void PrometheusText::Sample(const Labels& labels, double value, std::string_view suffix) {
  out_ += family_;
  out_ += suffix;
  if (!labels.empty()) {
    out_ += "{";
    for (size_t i = 0; i < labels.size(); ++i)
      out_ += (i ? "," : "") + labels[i].first + "=\"" + Escape(labels[i].second, false) + "\"";
    out_ += "}";
  }
  out_ += " " + Number(value) + "\n";
}

}  // namespace serve
