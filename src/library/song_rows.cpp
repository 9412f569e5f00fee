/*
 * Maps songs between SongRecord and the songs table in both directions and finds those below a
 * folder. Reading goes through selectSongs() and songFromRow(), which share one column order;
 * writing goes through a prepared statement that upsert() refills for each song. Paths are stored
 * and compared as the file name's bytes, not as text, so names that are not UTF-8 can be kept too.
 */
#include "library/song_rows.h"

#include <string>

#include "common/input_file.h"
#include "common/text_codec.h"

namespace quorvel::library {

// songFromRow() reads these by position: a column added or moved here must move there too.
const char* const kSongColumns =
    "s.path, s.kind, s.size, s.mtime_ns, s.title, s.artist, s.key_name, s.tempo, s.album, "
    "s.year, s.tracks, s.length_seconds, s.lyrics, s.lyric_encoding, s.problem, "
    "l.integrated, l.true_peak";

// The join also compares size and time, so a measurement of an earlier state of the file does not
// match; the song still comes out, with NULL loudness.
Statement selectSongs(Connection& db, const char* tail) {
  const std::string sql = std::string("SELECT ") + kSongColumns +
                          " FROM songs s LEFT JOIN loudness l ON l.path = s.path AND "
                          "l.size = s.size AND l.mtime = s.mtime_ns " +
                          tail;
  return db.prepare(sql.c_str());
}

SongRecord songFromRow(const Statement& st, int c) {
  SongRecord s;
  s.path = fileNameFromLocal(st.blob(c + 0));
  s.kind = st.text(c + 1);
  s.size = st.integer(c + 2);
  s.mtimeNs = st.integer(c + 3);
  s.title = st.text(c + 4);
  s.artist = st.text(c + 5);
  s.keyName = st.text(c + 6);
  s.tempo = st.text(c + 7);
  s.album = st.text(c + 8);
  s.year = st.text(c + 9);
  const QString tracks = st.text(c + 10);
  // Splitting an empty string would give a list with one empty track.
  if (!tracks.isEmpty()) s.tracks = tracks.split(QLatin1Char('\n'));
  if (!st.isNull(c + 11)) s.lengthSeconds = st.real(c + 11);
  s.lyrics = st.text(c + 12);
  s.lyricEncoding = st.text(c + 13);
  s.problem = st.text(c + 14);
  if (!st.isNull(c + 15)) s.loudness = st.real(c + 15);
  if (!st.isNull(c + 16)) s.truePeak = st.real(c + 16);
  return s;
}

namespace {

// Ends in one '/', so "/a/b" and "/a/b//" both give "/a/b/" and "/a/bc" is not taken for a child;
// the root stays "/".
QByteArray folderPrefix(const QString& folder) {
  QByteArray f = localFileName(folder);
  while (f.size() > 1 && f.endsWith('/')) f.chop(1);
  if (!f.endsWith('/')) f += '/';
  return f;
}

}  // namespace

// For "/a/b" the range runs from "/a/b/" up to but not including "/a/b0", as '0' follows '/' in
// byte order. Unlike with LIKE, a '%' or '_' in the folder name needs no escaping.
Statement songsUnder(Connection& db, const QString& folder, const char* columns) {
  const std::string sql =
      std::string("SELECT ") + columns + " FROM songs WHERE path >= ?1 AND path < ?2";
  Statement st = db.prepare(sql.c_str());
  const QByteArray lo = folderPrefix(folder);
  QByteArray hi = lo;
  hi.back() = char('/' + 1);  // every path starting with lo sorts below this
  st.bindBlob(1, lo).bindBlob(2, hi);
  return st;
}

bool isUnder(const QString& path, const QString& folder) {
  return localFileName(path).startsWith(folderPrefix(folder));
}

// A known path has its row updated in place and so keeps its rowid, which a REPLACE would not
// ensure. upsert() fills the parameters by these numbers.
Statement prepareUpsert(Connection& db) {
  return db.prepare(
      "INSERT INTO songs(path, kind, size, mtime_ns, file_name, title, artist, key_name, tempo, "
      "album, year, tracks, length_seconds, lyrics, lyric_encoding, problem) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16) "
      "ON CONFLICT(path) DO UPDATE SET kind=excluded.kind, size=excluded.size, "
      "mtime_ns=excluded.mtime_ns, file_name=excluded.file_name, title=excluded.title, "
      "artist=excluded.artist, key_name=excluded.key_name, tempo=excluded.tempo, "
      "album=excluded.album, year=excluded.year, tracks=excluded.tracks, "
      "length_seconds=excluded.length_seconds, lyrics=excluded.lyrics, "
      "lyric_encoding=excluded.lyric_encoding, problem=excluded.problem");
}

bool upsert(Statement& st, const SongRecord& s) {
  const QByteArray bytes = localFileName(s.path);
  const qsizetype slash = bytes.lastIndexOf('/');
  // The name as a person reads it (Windows-1252 when the bytes are not UTF-8), for search.
  const QString shownName = decodeFileText(slash < 0 ? bytes : bytes.mid(slash + 1));
  // bind() turns a null QString into NULL; these columns get an empty string instead.
  auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
  st.bindBlob(1, bytes).bind(2, s.kind).bind(3, s.size).bind(4, s.mtimeNs).bind(5, shownName);
  st.bind(6, text(s.title)).bind(7, text(s.artist)).bind(8, text(s.keyName));
  st.bind(9, text(s.tempo)).bind(10, text(s.album)).bind(11, text(s.year));
  st.bind(12, text(s.tracks.join(QLatin1Char('\n')))).bind(13, s.lengthSeconds);
  st.bind(14, text(s.lyrics)).bind(15, text(s.lyricEncoding)).bind(16, text(s.problem));
  const bool ok = st.run();
  // Readies the statement for the next song, after a failure as well.
  st.reset();
  return ok;
}

}  // namespace quorvel::library
