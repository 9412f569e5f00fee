/*
 * Holds the SQL that lays out the library database and the list of table names that mark a file as
 * this program's. SongLibrary compares the names first and runs the script afterwards, inside a
 * write transaction. Triggers in the script carry each change of a song row into the search
 * indexes, so code that deletes a song deals with the songs table alone.
 */
#include "library/schema.h"

namespace quorvel::library {

// Both FTS5 tables keep only an index and take their text from songs, so an entry can be removed
// only by handing back the words it was made from: the 'delete' rows pass the old values, and an
// update removes before it inserts. Lyric prefixes 2 to 6 match the limits in library_search.cpp.
// A table that exists is left untouched, so an edited column list does not reach older files.
const char* const kSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS schema_version(
  component TEXT PRIMARY KEY,
  version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS folders(
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS songs(
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  artist TEXT NOT NULL DEFAULT '',
  key_name TEXT NOT NULL DEFAULT '',
  tempo TEXT NOT NULL DEFAULT '',
  album TEXT NOT NULL DEFAULT '',
  year TEXT NOT NULL DEFAULT '',
  tracks TEXT NOT NULL DEFAULT '',
  length_seconds REAL,
  lyrics TEXT NOT NULL DEFAULT '',
  lyric_encoding TEXT NOT NULL DEFAULT '',
  problem TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS songs_by_name ON songs(artist, title);
-- Two indexes: the short texts (title, artist, file name) are ranked on every keystroke,
-- which stays fast only while the long lyric texts are in an index of their own.
CREATE VIRTUAL TABLE IF NOT EXISTS songs_fts USING fts5(
  title, artist, file_name,
  content='songs', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2', prefix='1 2 3 4');
CREATE VIRTUAL TABLE IF NOT EXISTS lyrics_fts USING fts5(
  lyrics,
  content='songs', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3 4 5 6');
CREATE TRIGGER IF NOT EXISTS songs_fts_insert AFTER INSERT ON songs BEGIN
  INSERT INTO songs_fts(rowid, title, artist, file_name)
  VALUES (new.id, new.title, new.artist, new.file_name);
  INSERT INTO lyrics_fts(rowid, lyrics) VALUES (new.id, new.lyrics);
END;
CREATE TRIGGER IF NOT EXISTS songs_fts_delete AFTER DELETE ON songs BEGIN
  INSERT INTO songs_fts(songs_fts, rowid, title, artist, file_name)
  VALUES ('delete', old.id, old.title, old.artist, old.file_name);
  INSERT INTO lyrics_fts(lyrics_fts, rowid, lyrics) VALUES ('delete', old.id, old.lyrics);
END;
CREATE TRIGGER IF NOT EXISTS songs_fts_update AFTER UPDATE ON songs BEGIN
  INSERT INTO songs_fts(songs_fts, rowid, title, artist, file_name)
  VALUES ('delete', old.id, old.title, old.artist, old.file_name);
  INSERT INTO lyrics_fts(lyrics_fts, rowid, lyrics) VALUES ('delete', old.id, old.lyrics);
  INSERT INTO songs_fts(rowid, title, artist, file_name)
  VALUES (new.id, new.title, new.artist, new.file_name);
  INSERT INTO lyrics_fts(rowid, lyrics) VALUES (new.id, new.lyrics);
END;
CREATE TABLE IF NOT EXISTS queue(
  position INTEGER PRIMARY KEY,
  path BLOB NOT NULL,
  problem TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS queue_state(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  next_position INTEGER);
CREATE TABLE IF NOT EXISTS loudness(path BLOB PRIMARY KEY, size INTEGER NOT NULL, mtime INTEGER NOT NULL, integrated REAL, true_peak REAL);
)sql";

// The nullptr ends the loop in isOwnName(). A table added to the script needs its name here too,
// or the next open takes the library's own file for a foreign one and sets it aside.
const char* const kOwnNames[] = {"schema_version", "folders",    "songs",
                                 "songs_fts",      "lyrics_fts", "queue",
                                 "queue_state",    "loudness",   nullptr};

}  // namespace quorvel::library
