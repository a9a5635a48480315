/*
 * Compares the whole output for three families with the expected text, so a change of order,
 * spacing or escaping shows.
 */
#include "serve/metrics/prometheus_text.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

TEST(ServePrometheusText, WritesFamiliesAndEscapesLabelValues) {
  PrometheusText t;
  t.Family("tavik_pictures_total", "counter", "Pictures received.\nPer camera");
  t.Sample({{"camera", "door"}}, 12);
  // Holds the three characters that need escaping in a label value: quote, backslash and newline.
  t.Sample({{"camera", "a\"b\\c\nd"}}, 0.25);
  t.Family("tavik_up", "gauge", "One.");
  // No labels means no braces after the name.
  t.Sample({}, 1);
  t.Family("tavik_latency_seconds", "histogram", "Latency.");
  // The suffix joins the name before the labels, giving tavik_latency_seconds_bucket.
  t.Sample({{"le", "+Inf"}}, 3, "_bucket");
  EXPECT_EQ(t.text(),
            "# HELP tavik_pictures_total Pictures received.\\nPer camera\n"
            "# TYPE tavik_pictures_total counter\n"
            "tavik_pictures_total{camera=\"door\"} 12\n"
            "tavik_pictures_total{camera=\"a\\\"b\\\\c\\nd\"} 0.25\n"
            "# HELP tavik_up One.\n"
            "# TYPE tavik_up gauge\n"
            "tavik_up 1\n"
            "# HELP tavik_latency_seconds Latency.\n"
            "# TYPE tavik_latency_seconds histogram\n"
            "tavik_latency_seconds_bucket{le=\"+Inf\"} 3\n");
}

}  // namespace
}  // namespace serve
