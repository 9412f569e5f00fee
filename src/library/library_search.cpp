// Search as you type over the FTS5 index of the songs.
#include <string>

#include "library/song_library.h"
#include "library/song_rows.h"

namespace quorvel::library {

namespace {

constexpr QChar kMarkOpen(0x01);

// bm25 weights of title, artist, file name and lyrics: a word in the title or artist
// outweighs any number in the lyrics.
constexpr const char* kRank = "bm25(songs_fts, 50.0, 50.0, 10.0, 1.0)";

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing;
}

// The marked line of `highlighted` (a column passed through highlight()), unmarked.
QString markedLine(const QString& highlighted) {
  const qsizetype at = highlighted.indexOf(kMarkOpen);
  if (at < 0) return {};
  const qsizetype from = highlighted.lastIndexOf(QLatin1Char('\n'), at) + 1;
  qsizetype to = highlighted.indexOf(QLatin1Char('\n'), at);
  if (to < 0) to = highlighted.size();
  QString line = highlighted.mid(from, to - from);
  line.remove(kMarkOpen).remove(QChar(0x02));
  return line.trimmed();
}

}  // namespace

QString matchQuery(const QString& typed) {
  QStringList words;
  QString word;
  for (const QChar c : typed) {
    if (isWordChar(c)) {
      word += c;
    } else if (!word.isEmpty()) {
      words << word;
      word.clear();
    }
  }
  const bool typingLast = !word.isEmpty();
  if (typingLast) words << word;
  if (words.isEmpty()) return {};
  QStringList terms;
  for (const QString& w : words) terms << QLatin1Char('"') + w + QLatin1Char('"');
  // The word being typed is a prefix; one followed by a space is whole.
  if (typingLast) terms.back() += QLatin1Char('*');
  return terms.join(QLatin1Char(' '));
}

std::vector<SearchHit> SongLibrary::search(const QString& text, int limit) {
  std::vector<SearchHit> hits;
  const QString query = matchQuery(text);
  if (query.isEmpty() || limit <= 0) return hits;
  const std::string tail = std::string(
                               "JOIN (SELECT rowid AS id, ") +
                           kRank +
                           " AS r FROM songs_fts WHERE songs_fts MATCH ?1 ORDER BY r LIMIT ?2) "
                           "t ON t.id = s.id ORDER BY t.r";
  // kSongColumns come first, then the rank and the id.
  const std::string sql = std::string("SELECT ") + kSongColumns +
                          ", t.r, s.id FROM songs s LEFT JOIN loudness l ON l.path = s.path AND "
                          "l.size = s.size AND l.mtime_ns = s.mtime_ns " +
                          tail;
  Statement st = db_.prepare(sql.c_str());
  st.bind(1, query).bind(2, qint64(limit));
  std::vector<qint64> ids;
  while (st.step() == SQLITE_ROW) {
    SearchHit h;
    h.song = songFromRow(st, 0);
    h.rank = st.real(17);
    ids.push_back(st.integer(18));
    hits.push_back(std::move(h));
  }
  // The lyric line only for a song found by its lyrics alone: a title match says enough.
  Statement marks = db_.prepare(
      "SELECT highlight(songs_fts, 0, char(1), char(2)) || highlight(songs_fts, 1, char(1), "
      "char(2)) || highlight(songs_fts, 2, char(1), char(2)), "
      "highlight(songs_fts, 3, char(1), char(2)) FROM songs_fts WHERE songs_fts MATCH ?1 AND "
      "rowid = ?2");
  for (size_t i = 0; i < hits.size(); ++i) {
    marks.bind(1, query).bind(2, ids[i]);
    if (marks.step() == SQLITE_ROW && !marks.text(0).contains(kMarkOpen))
      hits[i].lyricLine = markedLine(marks.text(1));
    marks.reset();
  }
  return hits;
}

}  // namespace quorvel::library
