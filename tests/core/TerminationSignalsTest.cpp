// A termination signal becomes a Qt signal, and one read before anybody
// listened is still known afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <csignal>

#include "core/TerminationSignals.h"

namespace arkwell::core {
namespace {

TEST(TerminationSignals, ASignalReadBeforeAnybodyListenedIsKept) {
  TerminationSignals termination;
  EXPECT_EQ(termination.received(), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  QCoreApplication::processEvents();  // read with nobody connected yet
  EXPECT_EQ(termination.received(), SIGTERM);

  QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);
  ASSERT_EQ(::raise(SIGHUP), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), SIGHUP);
  EXPECT_EQ(termination.received(), SIGTERM) << "the first one stays";
}

}  // namespace
}  // namespace arkwell::core
