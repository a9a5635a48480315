// Prometheus' text exposition format (version 0.0.4): families with their
// HELP and TYPE lines, samples with escaped label values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace serve {

using Labels = std::vector<std::pair<std::string, std::string>>;

class PrometheusText {
 public:
  static constexpr char kContentType[] = "text/plain; version=0.0.4; charset=utf-8";

  // Starts a family; `type` is "counter", "gauge" or "histogram".
  void Family(std::string_view name, std::string_view type, std::string_view help);
  // A sample of the family last started; `suffix` for histogram parts ("_bucket").
  void Sample(const Labels& labels, double value, std::string_view suffix = "");
  const std::string& text() const { return out_; }

 private:
  std::string out_;
  std::string family_;
};

}  // namespace serve
