#include "core/ProfileFile.h"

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
  const std::optional<QStringList> lines = readTextLines(path_);
  existed_ = lines.has_value();
  if (!lines) return;
  for (const QString& text : *lines) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
      const int close = trimmed.indexOf(QLatin1Char(']'));
      Section section;
      section.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
      section.hasHeader = true;
      section.lines.push_back(Line{text, {}, false});
      sections_.push_back(std::move(section));
      continue;
    }
    Line line{text, {}, false};
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals >= 0 && !trimmed.startsWith(QLatin1Char(';'))) {
      line.key = text.left(equals).trimmed();
      line.isEntry = true;
    }
    sections_.back().lines.push_back(std::move(line));
  }
  for (Section& section : sections_) reindex(section);
}

bool operator==(const CaselessKey& a, const CaselessKey& b) {
  return a.hash == b.hash && a.text.compare(b.text, Qt::CaseInsensitive) == 0;
}

size_t qHash(const CaselessKey& key, size_t seed) noexcept {
  return key.hash ^ seed;
}

CaselessKey::CaselessKey(QString key) : text(std::move(key)) {
  // FNV-1a over the folded units, then mixed: keys of a table differ only in
  // a few trailing digits, and the index's buckets take the low bits.
  uint64_t folding = 14695981039346656037ULL;
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    char16_t folded = unit;
    if (unit < 0x80) {
      if (unit >= u'A' && unit <= u'Z') folded = static_cast<char16_t>(unit + (u'a' - u'A'));
    } else if (QChar::isSurrogate(unit)) {
      folded = 0xD800;  // pairs fold as pairs: equal keys have them in the same places
    } else {
      folded = static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(unit)));
    }
    folding = (folding ^ folded) * 1099511628211ULL;
  }
  folding ^= folding >> 33;
  folding *= 0xff51afd7ed558ccdULL;
  folding ^= folding >> 33;
  hash = static_cast<size_t>(folding);
}

void ProfileFile::indexEntry(Section& section, std::size_t position) {
  CaselessKey key{section.lines[position].key};
  if (!section.keys.contains(key)) section.keys.insert(std::move(key), position);
}

void ProfileFile::reindex(Section& section) {
  section.keys.clear();
  // Sized once: growing it rehashes every key again and again.
  section.keys.reserve(static_cast<qsizetype>(
      std::count_if(section.lines.begin(), section.lines.end(), [](const Line& line) { return line.isEntry; })));
  for (std::size_t i = 0; i < section.lines.size(); ++i) {
    if (section.lines[i].isEntry) indexEntry(section, i);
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

const ProfileFile::Line* ProfileFile::findKey(const Section& section, const QString& key) {
  const auto found = section.keys.constFind(CaselessKey{key});
  return found == section.keys.cend() ? nullptr : &section.lines[*found];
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
      if (line.isEntry && findKey(*found, line.key) == &line) names << line.key;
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
      sections_.back().lines.push_back(Line{QString(), {}, false});  // a blank line between sections
    }
    added.lines.push_back(Line{QLatin1Char('[') + section + QLatin1Char(']'), {}, false});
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
    entry.text = makeText();
    entry.key = key;
  } else {
    // After the section's last entry, so trailing blank lines stay between sections.
    auto insertAt = found->lines.end();
    while (insertAt != found->lines.begin() + 1 && std::prev(insertAt)->text.trimmed().isEmpty()) --insertAt;
    // Only blank lines follow, so no indexed entry moves.
    const auto position = static_cast<std::size_t>(insertAt - found->lines.begin());
    found->lines.insert(insertAt, Line{makeText(), key, true});
    found->keys.insert(CaselessKey{key}, position);  // not there: it was just looked up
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
  eraseKeysIf(section, [&](const QString& name) { return sameName(name, key); });
}

void ProfileFile::eraseKeysIf(const QString& section, const std::function<bool(const QString& key)>& matches) {
  for (Section& s : sections_) {
    if (!s.hasHeader || !sameName(s.name, section)) continue;
    const auto before = s.lines.size();
    std::erase_if(s.lines, [&](const Line& line) { return line.isEntry && matches(line.key); });
    if (s.lines.size() != before) {
      reindex(s);
      dirty_ = true;
    }
  }
}

void ProfileFile::flush() {
  if (!dirty_ && existed_) return;
  QByteArray bytes;
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) {
      bytes += line.text.toUtf8();
      bytes += '\n';
    }
  }
  QString error;
  if (!replaceFileContents(path_, bytes, &error, ownerOnly_)) throw unableToWrite(path_, error);
  existed_ = true;
  dirty_ = false;
}

}  // namespace arkwell::core
