#include "core/ProfileFile.h"

#include <QStringEncoder>
#include <algorithm>

#include "core/AtomicWrite.h"
#include "core/CoreError.h"
#include "core/TextFile.h"

namespace arkwell::core {

namespace {

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString oneLine(QString value) {
  // Most values have no line break: one scan for them, and no copy.
  if (std::none_of(value.cbegin(), value.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; })) return value;
  value.replace(QLatin1String("\r\n"), QLatin1String(" "));
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return value;
}

// Decimal with an optional sign, blanks around allowed; anything else is not a number.
bool parseInteger(const QString& text, int& value) {
  bool ok = false;
  const int parsed = text.trimmed().toInt(&ok, 10);
  if (ok) value = parsed;
  return ok;
}

}  // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
  sections_.push_back(Section{});  // lines before the first header
  std::optional<QString> text = readWholeText(path_);
  existed_ = text.has_value();
  if (!text) return;
  readText_ = std::move(*text);
  // Each section's lines counted first, so that none of them is moved while they are read.
  std::vector<std::size_t> lineCounts{0};
  forEachLine(readText_, [&](QStringView view) {
    if (view.trimmed().startsWith(u'[')) lineCounts.push_back(0);
    ++lineCounts.back();
  });
  sections_.reserve(lineCounts.size());
  sections_.back().lines.reserve(lineCounts.front());
  forEachLine(readText_, [&](QStringView view) {
    // Without a copy: a table of many rows is read with every save.
    Line line{QString::fromRawData(view.data(), view.size())};
    const QStringView trimmed = view.trimmed();
    if (trimmed.startsWith(u'[')) {
      const qsizetype close = trimmed.indexOf(u']');
      Section section;
      section.name = (close < 0 ? trimmed.sliced(1) : trimmed.sliced(1, close - 1)).trimmed().toString();
      section.hasHeader = true;
      section.lines.reserve(lineCounts[sections_.size()]);
      section.lines.push_back(std::move(line));
      sections_.push_back(std::move(section));
      return;
    }
    const qsizetype equals = view.indexOf(u'=');
    if (equals >= 0 && !trimmed.startsWith(u';')) {
      const QStringView key = view.first(equals).trimmed();
      line.keyStart = key.isEmpty() ? 0 : key.data() - view.data();
      line.keyLength = key.size();
    }
    sections_.back().lines.push_back(std::move(line));
  });
  for (Section& section : sections_) reindex(section);
}

void ProfileFile::reindex(Section& section) {
  section.keys.clear();
  section.nextGuess = 0;
  section.keys.reserve(static_cast<std::size_t>(
      std::count_if(section.lines.begin(), section.lines.end(), [](const Line& line) { return line.isEntry(); })));
  for (std::size_t i = 0; i < section.lines.size(); ++i) {
    Line& line = section.lines[i];
    line.indexed =
        line.isEntry() && section.keys.insertIfMissing(ProfileKeyIndex::hashOf(line.key()), i, keysOf(section));
  }
}

const ProfileFile::Section* ProfileFile::findSection(const QString& name) const {
  // A table's keys go to one section one after another: the section found
  // last is asked first (it is always the first of its name).
  if (lastSection_ < sections_.size() && sections_[lastSection_].hasHeader &&
      sameName(sections_[lastSection_].name, name)) {
    return &sections_[lastSection_];
  }
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    if (sections_[i].hasHeader && sameName(sections_[i].name, name)) {
      lastSection_ = i;
      return &sections_[i];
    }
  }
  return nullptr;
}

ProfileFile::Section* ProfileFile::findSection(const QString& name) {
  return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const ProfileFile::Line* ProfileFile::findKey(const Section& section, QStringView key) {
  const std::size_t guess = section.nextGuess;
  std::size_t found = ProfileKeyIndex::npos;
  // Only an indexed line may answer: a later duplicate of its key never does.
  if (guess < section.lines.size() && section.lines[guess].indexed &&
      section.lines[guess].key().compare(key, Qt::CaseInsensitive) == 0) {
    found = guess;
  } else {
    found = section.keys.find(key, ProfileKeyIndex::hashOf(key), keysOf(section));
    if (found == ProfileKeyIndex::npos) return nullptr;
  }
  section.nextGuess = found + 1;
  return &section.lines[found];
}

QString ProfileFile::valueOf(const Line& line) {
  return line.text.mid(line.text.indexOf(QLatin1Char('=')) + 1).trimmed().left(kMaxValueLength);
}

QString ProfileFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
  const Section* found = findSection(section);
  const Line* line = found ? findKey(*found, key) : nullptr;
  return line ? valueOf(*line) : defaultValue;
}

int ProfileFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
  int value = defaultValue;
  if (keyExists(section, key)) parseInteger(readString(section, key), value);
  return value;
}

bool ProfileFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileFile::keyExists(const QString& section, const QString& key) const {
  const Section* found = findSection(section);
  return found && findKey(*found, key);
}

bool ProfileFile::sectionExists(const QString& section) const {
  return findSection(section) != nullptr;
}

QStringList ProfileFile::sectionNames() const {
  QStringList names;
  for (const Section& section : sections_) {
    if (!section.hasHeader) continue;
    bool seen = false;
    for (const QString& name : names) seen = seen || sameName(name, section.name);
    if (!seen) names << section.name;
  }
  return names;
}

QStringList ProfileFile::keyNames(const QString& section) const {
  QStringList names;
  if (const Section* found = findSection(section)) {
    for (const Line& line : found->lines) {
      if (line.indexed) names << line.key().toString();
    }
  }
  return names;
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
  const QString line = oneLine(value);
  // Made only when needed, in one allocation: a save of a large table writes
  // every key again, most with the value they have.
  const auto makeText = [&] {
    QString text;
    text.reserve(key.size() + 1 + line.size());
    text.append(key).append(QLatin1Char('=')).append(line);
    return text;
  };
  Section* found = findSection(section);
  if (!found) {
    Section added;
    added.name = section;
    added.hasHeader = true;
    const Section& last = sections_.back();
    if (!last.lines.empty() && !last.lines.back().text.trimmed().isEmpty()) {
      sections_.back().lines.push_back(Line{QString()});  // a blank line between sections
    }
    added.lines.push_back(Line{QLatin1Char('[') + section + QLatin1Char(']')});
    sections_.push_back(std::move(added));
    found = &sections_.back();
  }
  if (const Line* existing = findKey(*found, key)) {
    Line& entry = const_cast<Line&>(*existing);
    const QStringView old(entry.text);
    if (old.size() == key.size() + 1 + line.size() && old.first(key.size()) == key && old[key.size()] == u'=' &&
        old.sliced(key.size() + 1) == line) {
      return;
    }
    entry = Line{makeText(), 0, key.size(), true};
  } else {
    // After the section's last entry, so trailing blank lines stay between sections.
    auto insertAt = found->lines.end();
    while (insertAt != found->lines.begin() + 1 && QStringView(std::prev(insertAt)->text).trimmed().isEmpty()) {
      --insertAt;
    }
    // Only blank lines follow, so no indexed entry moves.
    const auto position = static_cast<std::size_t>(insertAt - found->lines.begin());
    found->lines.insert(insertAt, Line{makeText(), 0, key.size(), true});
    found->keys.insertIfMissing(ProfileKeyIndex::hashOf(key), position, keysOf(*found));
  }
  dirty_ = true;
}

void ProfileFile::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void ProfileFile::writeBool(const QString& section, const QString& key, bool value) {
  writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ProfileFile::eraseSection(const QString& section) {
  const auto before = sections_.size();
  std::erase_if(sections_, [&](const Section& s) { return s.hasHeader && sameName(s.name, section); });
  lastSection_ = 0;  // the section before the first header: never a match
  dirty_ = dirty_ || sections_.size() != before;
}

void ProfileFile::eraseKey(const QString& section, const QString& key) {
  eraseKeysIf(section, [&](QStringView name) { return name.compare(key, Qt::CaseInsensitive) == 0; });
}

void ProfileFile::eraseKeysIf(const QString& section, const std::function<bool(QStringView key)>& matches) {
  for (Section& s : sections_) {
    if (!s.hasHeader || !sameName(s.name, section)) continue;
    const auto before = s.lines.size();
    std::erase_if(s.lines, [&](const Line& line) { return line.isEntry() && matches(line.key()); });
    if (s.lines.size() != before) {
      reindex(s);
      dirty_ = true;
    }
  }
}

void ProfileFile::flush() {
  if (!dirty_ && existed_) return;
  // Encoded straight into one buffer: a copy per line made a large table's save allocate for every key.
  qsizetype units = 0;
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) units += line.text.size() + 1;
  }
  QByteArray bytes(units * 3, Qt::Uninitialized);  // UTF-8 takes at most three bytes per UTF-16 unit
  char* out = bytes.data();
  QStringEncoder encoder(QStringEncoder::Utf8);
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) {
      out = encoder.appendToBuffer(out, line.text);
      *out++ = '\n';
    }
  }
  bytes.truncate(out - bytes.constData());
  QString error;
  if (!replaceFileContents(path_, bytes, &error, ownerOnly_)) throw unableToWrite(path_, error);
  existed_ = true;
  dirty_ = false;
}

}  // namespace arkwell::core
