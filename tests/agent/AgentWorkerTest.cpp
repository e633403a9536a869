// The agent's worker: one job at a time, busy from acceptance, refused
// requests while busy, and a stop that ends the running job first.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "agent/AgentWorker.h"

namespace arkwell::agent {
namespace {

TEST(AgentWorker, OneJobAtATimeAndBusyFromTheStart) {
  StatusBoard board;
  AgentWorker worker(board);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran = 0;
  ASSERT_TRUE(worker.request([&] {
    released.wait();
    ++ran;
  }));
  EXPECT_TRUE(board.snapshot().Busy) << "the reply to the starting request says busy";
  EXPECT_TRUE(worker.busy());
  EXPECT_FALSE(worker.request([&] { ran += 10; })) << "refused while busy";
  release.set_value();
  ASSERT_TRUE(worker.waitIdle(5000));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(board.snapshot().Busy);

  ASSERT_TRUE(worker.request([&] { ran += 100; }));
  ASSERT_TRUE(worker.waitIdle(5000));
  EXPECT_EQ(ran, 101);
}

TEST(AgentWorker, StopEndsTheRunningJobFirstAndThenTakesNoMore) {
  StatusBoard board;
  AgentWorker worker(board);
  std::atomic<bool> aborted = false;
  std::promise<void> started;
  std::atomic<bool> finished = false;
  worker.abortRunning = [&] { aborted = true; };
  ASSERT_TRUE(worker.request([&] {
    started.set_value();
    // A run that checks its abort flag at every block.
    while (!aborted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  }));
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  worker.stop();
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(finished) << "stop returns after the job has ended";
  EXPECT_FALSE(worker.request([] {}));
  worker.stop();  // a second stop is harmless
}

}  // namespace
}  // namespace arkwell::agent
