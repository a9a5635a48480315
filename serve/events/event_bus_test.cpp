/*
 * Checks the bus's numbering, replay, text encoding and ordering across threads. Handlers run
 * inside Publish and Subscribe, so the tests can examine results right after those calls without
 * waiting.
 */
#include "serve/events/event_bus.h"

#include <gtest/gtest.h>

#include <thread>

namespace serve {
namespace {

TEST(ServeEventBus, NumbersEventsAndReplaysWhatItHoldsToLateSubscribers) {
  // After five events a history of 3 holds 3, 4 and 5; asking for those above 3 replays 4 and 5.
  EventBus bus(3);
  for (int i = 1; i <= 5; ++i) bus.Publish("cam", {{"message", 1024 + i}});
  std::vector<uint64_t> ids;
  auto sub = bus.Subscribe([&](const BusEventPtr& e) { ids.push_back(e->id); }, 3);
  EXPECT_EQ(ids, (std::vector<uint64_t>{4, 5}));
  bus.Publish("cam", {{"kind", "motion"}});
  EXPECT_EQ(ids.back(), 6u);

  std::vector<uint64_t> all;
  auto sub2 = bus.Subscribe([&](const BusEventPtr& e) { all.push_back(e->id); }, 0);
  EXPECT_EQ(all, (std::vector<uint64_t>{4, 5, 6}));  // only three are held

  // Event 7 must reach only the second subscriber, so ids still ends at 6.
  sub.Reset();
  bus.Publish("cam", {{"kind", "input"}});
  EXPECT_EQ(ids.back(), 6u);
  EXPECT_EQ(all.back(), 7u);
}

TEST(ServeEventBus, EventTextCarriesCameraAndTimeAndSurvivesBadText) {
  EventBus bus;
  BusEventPtr got;
  auto sub = bus.Subscribe([&](const BusEventPtr& e) { got = e; });
  // The byte 0xff is never valid UTF-8, so the parse below succeeds only if the bus replaced it.
  bus.Publish("door", {{"kind", "connection"}, {"text", std::string("bad \xff byte")}});
  ASSERT_TRUE(got);
  auto j = nlohmann::json::parse(got->text);
  EXPECT_EQ(j["camera"], "door");
  EXPECT_EQ(j["kind"], "connection");
  EXPECT_EQ(j["time"].get<std::string>().size(), 23u);  // 2024-01-02T03:04:05.678
}

TEST(ServeEventBus, PublishersOnManyThreadsKeepOneOrder) {
  EventBus bus;
  std::vector<uint64_t> ids;
  // The vector needs no mutex of its own: the bus lock serialises the handlers, and the threads
  // are joined before it is read.
  auto sub = bus.Subscribe([&](const BusEventPtr& e) { ids.push_back(e->id); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) bus.Publish("c", {{"message", i}});
    });
  for (auto& t : threads) t.join();
  ASSERT_EQ(ids.size(), 800u);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1);
}

}  // namespace
}  // namespace serve
