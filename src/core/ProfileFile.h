#pragma once
// A Windows-style profile (INI) file: "[section]" headers and "key=value"
// lines. Section and key names match without regard to case; the first of
// duplicate sections or keys wins; file order, comments and unknown lines are
// kept on rewrite; values are read with at most 2047 characters; booleans are
// written "1"/"0" and read as any non-zero integer; a missing file, section or
// key, or a value that is not a number where one is asked for, gives the
// caller's default.
//
// Changes are held in memory until flush(), which replaces the file
// atomically (a new file, then a rename), so a crash never leaves half a file.
// Text is UTF-8; lines are written with LF.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

#include "core/ProfileKeyIndex.h"

namespace arkwell::core {

class ProfileFile {
 public:
  static constexpr int kMaxValueLength = 2047;

  // Reads `path` when it exists. Throws CoreError naming the file when it
  // exists but cannot be read, so a caller never mistakes it for empty.
  explicit ProfileFile(QString path);

  const QString& path() const { return path_; }
  // Whether the file existed when it was read.
  bool existed() const { return existed_; }

  QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  int readInteger(const QString& section, const QString& key, int defaultValue) const;
  bool readBool(const QString& section, const QString& key, bool defaultValue) const;
  bool keyExists(const QString& section, const QString& key) const;
  bool sectionExists(const QString& section) const;
  // Section names in file order, each once.
  QStringList sectionNames() const;
  // Key names of the (first) section in file order.
  QStringList keyNames(const QString& section) const;

  // Line breaks in a value become blanks: a value is one line.
  void writeString(const QString& section, const QString& key, const QString& value);
  void writeInteger(const QString& section, const QString& key, int value);
  void writeBool(const QString& section, const QString& key, bool value);
  // Removes every section of that name with all its keys.
  void eraseSection(const QString& section);
  void eraseKey(const QString& section, const QString& key);
  // Removes, in one pass, every key of the section that `matches`.
  void eraseKeysIf(const QString& section, const std::function<bool(QStringView key)>& matches);

  // The file is created, and kept, readable by its owner only (it may hold passwords).
  void setOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }
  // Writes the file when something changed. Throws CoreError "Unable to
  // write to <file>" on failure; the old file then stays as it was.
  void flush();

 private:
  struct Line {
    // As read (a view into the text read, without a copy of its own) or as last written.
    QString text;
    qsizetype keyStart = 0;
    qsizetype keyLength = -1;  // -1 for headers, comments and other lines
    bool indexed = false;      // the first entry of its key, the one the index gives
    bool isEntry() const { return keyLength >= 0; }
    QStringView key() const { return QStringView(text).sliced(keyStart, keyLength); }
  };
  struct Section {
    QString name;  // empty for the lines before the first header
    bool hasHeader = false;
    std::vector<Line> lines;
    // Key to the line of its first entry: a save of a table of many rows
    // looks up every key, and a scan each time made it quadratic.
    ProfileKeyIndex keys;
    // Where the next key is looked for first: a table is written in the
    // order it was read, and the index's slots lie all over memory.
    mutable std::size_t nextGuess = 0;
  };

  const Section* findSection(const QString& name) const;
  Section* findSection(const QString& name);
  static const Line* findKey(const Section& section, QStringView key);
  // The index's way to a position's key.
  static auto keysOf(const Section& section) {
    return [&section](std::size_t position) { return section.lines[position].key(); };
  }
  static void reindex(Section& section);
  static QString valueOf(const Line& line);

  // The text read: lines not written since point into it.
  QString readText_;
  QString path_;
  bool existed_ = false;
  bool dirty_ = false;
  bool ownerOnly_ = false;
  std::vector<Section> sections_;
  mutable std::size_t lastSection_ = 0;
};

}  // namespace arkwell::core
