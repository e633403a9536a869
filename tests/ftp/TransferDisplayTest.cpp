// The transfer rate as the transfer pane shows it.
#include <gtest/gtest.h>

#include "ftp/TransferDisplay.h"

namespace arkwell::ftp {
namespace {

TEST(TransferDisplay, RateIsKilobytesPerSecondWithOneDecimal) {
  struct Case {
    int64_t bytes;
    qint64 ms;
    const char* shown;
  };
  const Case cases[] = {
      {1024, 1000, "1.0 kB/s"},  {1572864, 2000, "768.0 kB/s"}, {512, 1000, "0.5 kB/s"},
      {10240, 250, "40.0 kB/s"}, {0, 1000, "0.0 kB/s"},         {1000, 0, ""},  // no time yet: no rate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransferDisplay::rateText(c.bytes, c.ms), QString::fromLatin1(c.shown)) << c.bytes << " in " << c.ms;
  }
}

}  // namespace
}  // namespace arkwell::ftp
