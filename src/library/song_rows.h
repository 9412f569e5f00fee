#pragma once
// Songs between a row of library.db and a SongRecord, shared by the library, the scan and
// the search.
#include <QString>

#include "library/song_record.h"
#include "library/sqlite_db.h"

namespace quorvel::library {

// The columns songFromRow reads, from `songs s` joined with the loudness known for the
// file as it is now (same size and time).
extern const char* const kSongColumns;
// SELECT kSongColumns FROM songs s LEFT JOIN loudness … `tail` (WHERE / ORDER BY …).
Statement selectSongs(Connection& db, const char* tail);
// The record of the row's columns from `first` on (kSongColumns order).
SongRecord songFromRow(const Statement& st, int first);

// `columns` of the songs whose path lies under `folder`, by a range of the path bytes.
Statement songsUnder(Connection& db, const QString& folder, const char* columns);
bool isUnder(const QString& path, const QString& folder);

// INSERT … ON CONFLICT(path) DO UPDATE: the writer's one statement for a song read.
Statement prepareUpsert(Connection& db);
bool upsert(Statement& st, const SongRecord& song);

}  // namespace quorvel::library
