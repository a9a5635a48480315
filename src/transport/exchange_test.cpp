#include "transport/exchange.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace transport {
namespace {

TEST(Answer, TextSearchesAndContentLength) {
  struct Case {
    std::string answer;
    std::optional<size_t> header_end;
    std::optional<size_t> length;
    bool has_204;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 2048\r\n\r\nbody", 37, 2048, true},  // "204" in 2048
      {"HTTP/1.0 200 OK\r\nContent-Length:12x\r\n\r\n", 35, 12, false},
      {"HTTP/1.0 200 OK\r\ncontent-length: 5\r\n", std::nullopt, std::nullopt, false},
      {std::string("HTTP/1.0 200\0 204\r\n\r\n", 21), std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> buf(c.answer.begin(), c.answer.end());
    buf.push_back(0);
    Answer a(buf, c.answer.size(), nullptr);
    EXPECT_EQ(a.HeaderEnd(), c.header_end) << c.answer;
    EXPECT_EQ(a.ContentLength(), c.length) << c.answer;
    EXPECT_EQ(a.Contains("204"), c.has_204) << c.answer;
  }
}

}  // namespace
}  // namespace transport
