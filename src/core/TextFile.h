#pragma once
// Plain text files of lines (the ignore list, the notes): UTF-8, read with
// CR LF or LF, written with LF (or the caller's line end) and replaced
// atomically.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace arkwell::core {

// Text cut into lines at LF or CR LF, without their line breaks and without
// an empty line after the last break. The one line rule of the text files.
QStringList splitLines(const QString& text);
// Calls `visit` with each of those lines, as views into `text`.
template <typename Visit>
void forEachLine(QStringView text, Visit&& visit) {
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf(u'\n', start);
    const qsizetype next = end < 0 ? text.size() : end + 1;
    if (end < 0) end = text.size();
    if (end > start && text[end - 1] == u'\r') --end;
    visit(text.sliced(start, end - start));
    start = next;
  }
}

// Opens `path` for reading into `file`, only when it is a regular file and
// without blocking on a FIFO in its place (which would hold a run or the
// window up for ever). False when it does not exist; throws CoreError
// "Cannot open file ..." naming it for anything else.
bool openRegularFile(const QString& path, QFile& file);
// The whole file as text; nullopt when it does not exist. Throws CoreError
// naming the file when it exists but cannot be read.
std::optional<QString> readWholeText(const QString& path);
// The same, cut into lines (without their line breaks).
std::optional<QStringList> readTextLines(const QString& path);
// Each line ended by `lineEnd`. Throws CoreError "Cannot create file ..." on failure.
void writeTextLines(const QString& path, const QStringList& lines, const char* lineEnd = "\n");

}  // namespace arkwell::core
