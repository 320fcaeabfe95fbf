#include "io/background_writer.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

// Pieces reach the handler in the order they were handed over, whether give() passes one
// on itself or, while the thread is passing one on, queues it; given strings come back
// empty either way.
TEST(BackgroundWriter, GivenPiecesKeepTheirPlaceAtOnceOrQueued) {
  const std::thread::id maker = std::this_thread::get_id();
  std::string passed;
  std::string readiness;
  std::promise<void> threadBusy, release;
  std::shared_future<void> released = release.get_future().share();
  bool blocked = false;
  BackgroundWriter writer([&](std::string_view bytes, bool ready) {
    passed.append(bytes);
    readiness += ready ? 'r' : 'c';
    if (std::this_thread::get_id() != maker && !blocked) {
      blocked = true;
      threadBusy.set_value();
      released.wait();
    }
    return true;
  });
  const std::string large(size_t{1} << 20, 'a');  // what the maker writes before the thread starts
  EXPECT_TRUE(writer.write(large));
  EXPECT_TRUE(writer.write("b"));  // the thread starts, takes it and waits
  threadBusy.get_future().wait();
  std::string given = "c";
  EXPECT_TRUE(writer.give(given));  // queued behind "b"
  EXPECT_TRUE(given.empty());
  release.set_value();
  EXPECT_TRUE(writer.finish());
  given = "d";
  EXPECT_TRUE(writer.give(given));  // nothing waits: passed on here
  EXPECT_TRUE(given.empty());
  EXPECT_TRUE(writer.finish());
  EXPECT_TRUE(passed == large + "bcd");
  EXPECT_EQ(readiness, "ccrr");
}
