// Search as you type over the FTS5 indexes of the songs: first the songs whose title,
// artist or file name hold the words, ranked; then those whose lyrics hold them.
#include <QSet>
#include <string>

#include "library/song_library.h"
#include "library/song_rows.h"

namespace quorvel::library {

namespace {

constexpr QChar kMarkOpen(0x01);

// Lyric matches are ranked only when there are at most this many: the first keys of a
// word match nearly every song's lyrics, and ranking them all would lag behind the typing.
constexpr int kRankedLyricMatches = 2000;
constexpr int kRankedTitleMatches = 10000;

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing;
}

// The marked line of `highlighted` (the lyrics passed through highlight()), unmarked.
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

std::vector<qint64> matchingIds(Connection& db, const char* sql, const QString& query, int limit) {
  std::vector<qint64> ids;
  Statement st = db.prepare(sql);
  st.bind(1, query).bind(2, qint64(limit));
  while (st.step() == SQLITE_ROW) ids.push_back(st.integer(0));
  return ids;
}

// The lyric matches, best first, leaving out the songs in `found`.
std::vector<qint64> lyricMatches(Connection& db, const QString& query, int wanted,
                                 const QSet<qint64>& found) {
  const int room = wanted + int(found.size());
  std::vector<qint64> ids =
      matchingIds(db, "SELECT rowid FROM lyrics_fts WHERE lyrics_fts MATCH ?1 LIMIT ?2", query,
                  kRankedLyricMatches + 1);
  if (int(ids.size()) <= kRankedLyricMatches)
    ids = matchingIds(db,
                      "SELECT rowid FROM lyrics_fts WHERE lyrics_fts MATCH ?1 "
                      "ORDER BY bm25(lyrics_fts) LIMIT ?2",
                      query, room);
  else if (room > int(ids.size()))
    ids = matchingIds(db, "SELECT rowid FROM lyrics_fts WHERE lyrics_fts MATCH ?1 LIMIT ?2", query,
                      room);
  std::vector<qint64> out;
  for (const qint64 id : ids) {
    if (int(out.size()) >= wanted) break;
    if (!found.contains(id)) out.push_back(id);
  }
  return out;
}

}  // namespace

namespace {

// The longest prefix the lyric index holds: a longer one would merge the word lists of
// every word it starts, which for a word found in nearly every song lags behind the typing.
constexpr int kLongestLyricPrefix = 6;

// The FTS5 query of what was typed; a word being typed shorter than `shortestPrefix` is
// left out (one letter would match nearly every song's lyrics), and one longer than
// `longestPrefix` (when set) is looked for by its first `longestPrefix` letters.
QString buildQuery(const QString& typed, int shortestPrefix, int longestPrefix = 0) {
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
  const bool typingLast = !word.isEmpty() && word.size() >= shortestPrefix;
  if (typingLast) words << (longestPrefix > 0 ? word.left(longestPrefix) : word);
  if (words.isEmpty()) return {};
  QStringList terms;
  for (const QString& w : words) terms << QLatin1Char('"') + w + QLatin1Char('"');
  // The word being typed is a prefix; one followed by a space is whole.
  if (typingLast) terms.back() += QLatin1Char('*');
  return terms.join(QLatin1Char(' '));
}

}  // namespace

QString matchQuery(const QString& typed) {
  return buildQuery(typed, 1);
}

std::vector<SearchHit> SongLibrary::search(const QString& text, int limit) {
  std::vector<SearchHit> hits;
  const QString query = matchQuery(text);
  if (query.isEmpty() || limit <= 0) return hits;
  // A word of the title or artist outweighs one of the file name. The first key alone
  // matches most of the library: those are shown as found, not ranked.
  std::vector<qint64> named =
      matchingIds(db_, "SELECT rowid FROM songs_fts WHERE songs_fts MATCH ?1 LIMIT ?2", query,
                  kRankedTitleMatches + 1);
  if (int(named.size()) <= kRankedTitleMatches)
    named = matchingIds(db_,
                        "SELECT rowid FROM songs_fts WHERE songs_fts MATCH ?1 "
                        "ORDER BY bm25(songs_fts, 10.0, 10.0, 3.0) LIMIT ?2",
                        query, limit);
  else
    named = matchingIds(db_, "SELECT rowid FROM songs_fts WHERE songs_fts MATCH ?1 LIMIT ?2", query,
                        limit);
  const QSet<qint64> found(named.begin(), named.end());
  std::vector<qint64> lyrics;
  const QString lyricQuery = buildQuery(text, 2, kLongestLyricPrefix);
  if (int(named.size()) < limit && !lyricQuery.isEmpty())
    lyrics = lyricMatches(db_, lyricQuery, limit - int(named.size()), found);

  Statement row = selectSongs(db_, "WHERE s.id = ?1");
  Statement marks = db_.prepare(
      "SELECT highlight(lyrics_fts, 0, char(1), char(2)) FROM lyrics_fts "
      "WHERE lyrics_fts MATCH ?1 AND rowid = ?2");
  auto add = [&](qint64 id, bool byLyrics) {
    row.bind(1, id);
    if (row.step() == SQLITE_ROW) {
      SearchHit h;
      h.song = songFromRow(row, 0);
      h.rank = double(hits.size());
      if (byLyrics) {
        marks.bind(1, lyricQuery).bind(2, id);
        if (marks.step() == SQLITE_ROW) h.lyricLine = markedLine(marks.text(0));
        marks.reset();
      }
      hits.push_back(std::move(h));
    }
    row.reset();
  };
  for (const qint64 id : named) add(id, false);
  for (const qint64 id : lyrics) add(id, true);
  return hits;
}

}  // namespace quorvel::library
