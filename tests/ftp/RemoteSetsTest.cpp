// Which sets retention removes: the newest complete sets are kept whatever
// their age, the others go once they are older than the limit.
#include <gtest/gtest.h>

#include "ftp/RemoteSets.h"

namespace arkwell::ftp {
namespace {

// Builds RemoteSet values from folder names. A name counts as complete unless it appears in
// `incomplete`.
QList<RemoteSet> sets(const QStringList& names, const QStringList& incomplete = {}) {
  QList<RemoteSet> result;
  for (const QString& n : names) result << RemoteSet{n, !incomplete.contains(n)};
  return result;
}

TEST(RemoteSets, SetFolderNamesCarryKindAndMinute) {
  const QDateTime start(QDate(2024, 3, 5), QTime(14, 30, 59));
  EXPECT_EQ(SetFolderName(true, start), QStringLiteral("F_20240305_14_30"));
  EXPECT_EQ(SetFolderName(false, start), QStringLiteral("I_20240305_14_30"));
}

// ParseDirList gets the sets, the kind letter, now, a day limit and a keep count, and returns the
// names due for removal. The newest keep + 1 complete sets of that kind always stay. With keep 3,
// four sets leave none due and five leave the oldest due. Other sets are due once their minute is
// at or before now minus the day limit; one minute later they stay. Incomplete sets take no kept
// place, but they too stay while younger than the limit.
TEST(RemoteSets, DueSetsFollowAgeAndTheNumberKept) {
  const QDateTime now(QDate(2024, 3, 20), QTime(12, 0));
  const QStringList five{"F_20240301_10_00", "F_20240302_10_00", "F_20240303_10_00", "F_20240304_10_00",
                         "F_20240305_10_00"};
  struct Case {
    const char* what;
    QStringList names;
    QStringList incomplete;
    int days;
    int keep;
    QStringList due;
  };
  const Case cases[] = {
      {"K+1 sets: none due", five.mid(0, 4), {}, 0, 3, {}},
      {"K+2 sets: the oldest due", five, {}, 0, 3, {"F_20240301_10_00"}},
      {"K = 0 keeps the newest only",
       five,
       {},
       10,
       0,
       {"F_20240301_10_00", "F_20240302_10_00", "F_20240303_10_00", "F_20240304_10_00"}},
      {"younger than D days stays", five, {}, 17, 0, {"F_20240301_10_00", "F_20240302_10_00", "F_20240303_10_00"}},
      {"exactly at the cut-off minute is due",
       {"F_20240303_12_00", "F_20240303_12_01", "F_20240310_00_00"},
       {},
       17,
       0,
       {"F_20240303_12_00"}},
      {"newest-first listing keeps the newest",
       {"F_20240305_10_00", "F_20240304_10_00", "F_20240303_10_00", "F_20240302_10_00", "F_20240301_10_00"},
       {},
       0,
       3,
       {"F_20240301_10_00"}},
      {"other folders are neither due nor kept",
       five + QStringList{"Fotos", "F_2024", "F_20240305_10_00x"},
       {},
       0,
       3,
       {"F_20240301_10_00"}},
      {"lower-case prefix never considered", {"f_20200101_00_00", "F_20240305_10_00"}, {}, 0, 0, {}},
      {"other kind ignored", {"I_20200101_00_00", "F_20240305_10_00"}, {}, 0, 0, {}},
      {"a set without its list keeps no place",
       five,
       {"F_20240305_10_00"},
       0,
       1,
       {"F_20240301_10_00", "F_20240302_10_00", "F_20240305_10_00"}},
      {"an incomplete set younger than the limit stays",
       five,
       {"F_20240305_10_00"},
       16,
       1,
       {"F_20240301_10_00", "F_20240302_10_00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SCOPED_TRACE names the failing case, since all cases share one loop.
    EXPECT_EQ(ParseDirList(sets(c.names, c.incomplete), QLatin1Char('F'), now, c.days, c.keep), c.due);
  }
}

}  // namespace
}  // namespace arkwell::ftp
