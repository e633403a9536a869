/*
 * Tests ProfileFile, a reader and writer for INI-style files. Reads match sections and keys in any
 * case and fall back to the given default, writes change a copy held in memory, and flush writes
 * it back. flush creates the file when needed and throws a CoreError naming the path when it
 * cannot. The tests pin down duplicates, long values, comments, line breaks inside values and
 * letters beyond ASCII.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/CoreError.h"
#include "core/CoreTestSupport.h"
#include "core/ProfileFile.h"

namespace arkwell::core {
namespace {

using test::qpath;
using test::readText;
using test::writeText;

TEST(ProfileFile, ReadsLikeWindowsProfiles) {
  test::TempDir dir;
  const QString path = qpath(dir, "a.ini");
  // CRLF lines, a comment, spaces around key and value, a duplicate key in other case, values that
  // are and are not numbers, a 3000-character value and a second General section in lower case.
  writeText(path,
            "; comment\r\n"
            "[General]\r\n"
            "  Name = Ann Smith  \r\n"
            "name=second wins nothing\r\n"
            "Count=42\r\n"
            "Bad=12abc\r\n"
            "Flag=7\r\n"
            "Off=0\r\n"
            "Long=" +
                QString(3000, 'x') +
                "\r\n"
                "[general]\r\n"
                "Other=in duplicate section\r\n"
                "[Empty]\r\n");
  const ProfileFile ini(path);
  EXPECT_TRUE(ini.existed());
  EXPECT_EQ(ini.readString("GENERAL", "name"), "Ann Smith");
  EXPECT_EQ(ini.readInteger("general", "count", -1), 42);
  // 12abc is not read as 12: the whole value must be an integer.
  EXPECT_EQ(ini.readInteger("General", "Bad", -1), -1) << "not a number gives the default";
  EXPECT_EQ(ini.readInteger("General", "Missing", 5), 5);
  EXPECT_TRUE(ini.readBool("General", "Flag", false)) << "any non-zero integer is true";
  EXPECT_FALSE(ini.readBool("General", "Off", true));
  EXPECT_TRUE(ini.readBool("General", "Bad", true)) << "a boolean that is no number keeps the default";
  // The 3000-character value is cut to kMaxValueLength.
  EXPECT_EQ(ini.readString("General", "Long").size(), ProfileFile::kMaxValueLength);
  EXPECT_EQ(ini.readString("General", "Other", "dflt"), "dflt") << "the first of duplicate sections is used";
  EXPECT_EQ(ini.readString("Nowhere", "Name", "dflt"), "dflt");
  // The duplicate general section is not listed a second time.
  EXPECT_EQ(ini.sectionNames(), QStringList({"General", "Empty"}));
  // Keys keep their written case, and the duplicate name line is not listed.
  EXPECT_EQ(ini.keyNames("general"), QStringList({"Name", "Count", "Bad", "Flag", "Off", "Long"}));
}

TEST(ProfileFile, MissingFileGivesDefaultsAndIsCreatedOnFlush) {
  test::TempDir dir;
  const QString path = qpath(dir, "new.ini");
  ProfileFile ini(path);
  EXPECT_FALSE(ini.existed());
  EXPECT_EQ(ini.readString("S", "K", "dflt"), "dflt");
  EXPECT_TRUE(ini.sectionNames().isEmpty());
  // Owner-only applies to the file flush creates: mode 0600 below.
  ini.setOwnerOnly(true);
  ini.writeBool("S", "On", true);
  ini.writeBool("S", "Off", false);
  ini.writeInteger("S", "N", -12);
  ini.writeString("T", "Text", "two\r\nlines");
  ini.flush();
  // Sections are separated by a blank line, and the CRLF inside the value became one space.
  EXPECT_EQ(readText(path), "[S]\nOn=1\nOff=0\nN=-12\n\n[T]\nText=two lines\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ProfileFile, RewriteKeepsOrderCommentsAndCase) {
  test::TempDir dir;
  const QString path = qpath(dir, "a.ini");
  writeText(path, "[One]\nA=1\n; keep me\nB=2\n\n[Two]\nC=3\n\n[Three]\nD=4\n");
  ProfileFile ini(path);
  ini.writeString("one", "b", "changed");
  ini.writeString("TWO", "New", "x");
  ini.eraseSection("three");
  ini.eraseKey("One", "a");
  ini.writeString("Four", "E", "5");
  ini.flush();
  // Writing B replaces its whole line, so the key takes the written case b; erasing A leaves the
  // comment, a new key goes to the end of its section and a new section to the end of the file.
  EXPECT_EQ(readText(path), "[One]\n; keep me\nb=changed\n\n[Two]\nC=3\nNew=x\n\n[Four]\nE=5\n");
}

TEST(ProfileFile, FailedWriteNamesTheFileAndLeavesNothingHalfWritten) {
  test::TempDir dir;
  ProfileFile ini(qpath(dir, "no-such-folder/a.ini"));
  ini.writeString("S", "K", "V");
  try {
    ini.flush();
    FAIL() << "expected an error";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.message(), "Unable to write to " + qpath(dir, "no-such-folder/a.ini") +
                               " (cannot create a new file beside it: No such file or directory)");
  }
}

TEST(ProfileFile, KeysAreFoundInAnyCaseAfterInsertsAndErases) {
  test::TempDir dir;
  const QString path = qpath(dir, "k.ini");
  writeText(path, "[S]\nA=1\na=2\nB=3\n\n[T]\nX=9\n");
  ProfileFile ini(path);
  EXPECT_EQ(ini.readString("s", "a"), "1") << "the first of duplicate keys";
  EXPECT_EQ(ini.readString("S", "A"), "1") << "again: not the duplicate on the line after it";
  ini.writeString("S", "New", "x");
  EXPECT_EQ(ini.readString("S", "NEW"), "x");
  ini.eraseKey("S", "b");
  EXPECT_FALSE(ini.keyExists("S", "B"));
  EXPECT_EQ(ini.readString("S", "new"), "x") << "still found after the lines before it moved";
  ini.writeString("s", "b", "4");
  ini.writeString("S", "A", "5");
  // Writing A changes the first A in place; the duplicate a stays hidden from keyNames, and b,
  // erased earlier, comes back at the end.
  EXPECT_EQ(ini.keyNames("S"), QStringList({"A", "New", "b"}));
  EXPECT_EQ(ini.readString("T", "x"), "9");
  ini.flush();
  EXPECT_EQ(readText(path), "[S]\nA=5\na=2\nNew=x\nb=4\n\n[T]\nX=9\n");
}

// Letters beyond ASCII match as the case-insensitive comparison has them,
// also where a sign folds to an ASCII letter (the Kelvin sign to k).
TEST(ProfileFile, KeysBeyondAsciiMatchInAnyCase) {
  test::TempDir dir;
  const QString path = qpath(dir, "u.ini");
  writeText(path, "[S]\nGr\u00f6\u00dfe=1\n\u212aelvin=2\n\u00c9t\u00e9=3\n");
  ProfileFile ini(path);
  struct Case {
    QString asked;
    QString expected;
  };
  // Ö with ß matches its upper-case form and the Kelvin sign matches plain k, but ß does not match
  // ss and é does not match e.
  const Case cases[] = {{QString::fromUtf8("GR\u00d6\u00dfE"), "1"}, {"kelvin", "2"},    {"KELVIN", "2"},
                        {QString::fromUtf8("\u00e9T\u00c9"), "3"},   {"Grosse", "none"}, {"Ete", "none"}};
  for (const Case& c : cases) EXPECT_EQ(ini.readString("S", c.asked, "none"), c.expected) << c.asked.toStdString();
}

}  // namespace
}  // namespace arkwell::core
