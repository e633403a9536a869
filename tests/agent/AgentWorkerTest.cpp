// The agent's worker: one job at a time, busy from acceptance, refused
// requests while busy, and a stop that lets the running job end first and
// then runs the agent's last step on the worker thread.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <future>
#include <thread>

#include "agent/AgentWorker.h"
#include "agent/StopRequest.h"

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

TEST(AgentWorker, StopEndsTheRunningJobFirstThenRunsTheLastStepAndTakesNoMore) {
  StatusBoard board;
  AgentWorker worker(board);
  StopRequest stop;
  std::promise<void> started;
  std::atomic<bool> finished = false;
  std::atomic<bool> lastAfterJob = false;
  std::thread::id jobThread;
  std::thread::id lastThread;
  ASSERT_TRUE(worker.request([&] {
    jobThread = std::this_thread::get_id();
    started.set_value();
    // A run that looks at the stop at every block, on its own thread.
    while (!stop.requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  }));
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  stop.request();
  worker.stop([&] {
    lastThread = std::this_thread::get_id();
    lastAfterJob = finished.load();
  });
  EXPECT_TRUE(finished) << "stop returns after the job has ended";
  EXPECT_TRUE(lastAfterJob) << "the last step comes after the running job";
  EXPECT_EQ(lastThread, jobThread) << "the last step runs on the worker thread";
  EXPECT_NE(jobThread, std::this_thread::get_id());
  EXPECT_FALSE(worker.request([] {}));
  EXPECT_FALSE(board.snapshot().Busy);
  worker.stop();  // a second stop is harmless
}

TEST(AgentWorker, AJobAcceptedButNotBegunAtTheStopIsDropped) {
  StatusBoard board;
  AgentWorker worker(board);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> lastRan = false;
  // The worker thread is held inside a step of its own (the way a timer's run
  // holds it), so the job accepted meanwhile cannot begin before the stop.
  std::promise<void> holding;
  std::thread holder([&] {
    worker.call([&] {
      holding.set_value();
      released.wait();
    });
  });
  ASSERT_EQ(holding.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  std::atomic<bool> ran = false;
  ASSERT_TRUE(worker.request([&] { ran = true; }));
  std::thread stopper([&] { worker.stop([&] { lastRan = true; }); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return worker.stopping(); }, 5000));
  release.set_value();
  stopper.join();
  holder.join();
  EXPECT_FALSE(ran) << "the agent was ending when its turn came";
  EXPECT_TRUE(lastRan);
  EXPECT_FALSE(board.snapshot().Busy);
}

TEST(AgentWorker, RunHereOnlyWhenIdleAndOnlyOnTheWorkerThread) {
  StatusBoard board;
  AgentWorker worker(board);
  bool ranInside = true;
  bool ranIdle = false;
  ASSERT_TRUE(worker.request([&] {
    // A timer's step that comes while a job runs is left out.
    ranInside = worker.runHere([] {});
  }));
  ASSERT_TRUE(worker.waitIdle(5000));
  worker.call([&] { ranIdle = worker.runHere([] {}); });
  EXPECT_FALSE(ranInside);
  EXPECT_TRUE(ranIdle);
  EXPECT_FALSE(board.snapshot().Busy) << "runHere leaves the board to the job's host";
}

}  // namespace
}  // namespace arkwell::agent
