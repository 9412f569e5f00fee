// Search as you type over a library of 100,000 songs: the latencies of what a singer
// types, one keystroke after another, on titles and artists of the library and on lyric
// words; the library is made once in a temporary folder (random words, a fixed seed).
// QUORVEL_BENCH_SLOW=1 names each search slower than 50 ms on standard error.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "library/song_library.h"
#include "library/song_rows.h"

namespace {

using namespace quorvel::library;

constexpr int kSongs = 100000;

// The order of the members matters: they are destroyed in reverse, so `lib` goes before `dir`
// removes the folder its database lies in. The three vectors are parallel: one index means one
// song.
struct Library {
  QTemporaryDir dir;
  SongLibrary lib;
  std::vector<QString> titles, artists, lyricWords;
};

QString word(std::mt19937& rng, const std::vector<QString>& vocabulary) {
  // Zipf-like: a few words are common, most are rare, as in song titles.
  std::uniform_real_distribution<double> u(0, 1);
  // Cubing pushes the draws towards the front: u = 0.5 gives x = 0.125, index 2499 of 20000, so
  // half of all draws fall on the first eighth of the vocabulary, which must not be empty.
  const double x = std::pow(u(rng), 3.0);
  return vocabulary[size_t(x * double(vocabulary.size() - 1))];
}

std::vector<QString> makeVocabulary(std::mt19937& rng, int n) {
  static const char* syllables[] = {"ra", "mo", "ti",  "ca",  "lu", "ne",  "so", "vi", "da", "re",
                                    "ba", "po", "gli", "ché", "tà", "sta", "fu", "ro", "me", "za"};
  std::vector<QString> v;
  // The upper bound of `pick` must stay the last index of the 20 syllables. Repeated words are
  // kept, and each repeat makes that word likelier.
  std::uniform_int_distribution<int> len(2, 4), pick(0, 19);
  for (int i = 0; i < n; ++i) {
    QString w;
    for (int s = len(rng); s > 0; --s) w += QString::fromUtf8(syllables[pick(rng)]);
    v.push_back(w);
  }
  return v;
}

// Built on the first call and then shared by the searches. All draws come from one generator in a
// fixed order, so an added or removed draw changes every song after it, and with them the queries
// and the timings.
Library& library() {
  static std::unique_ptr<Library> made = [] {
    auto l = std::make_unique<Library>();
    l->lib.open(l->dir.filePath("library.db"));
    std::mt19937 rng(27);
    const std::vector<QString> vocabulary = makeVocabulary(rng, 20000);
    Statement up = prepareUpsert(l->lib.connection());
    // One transaction spans all the inserts; without it SQLite would commit each song by itself.
    WriteTransaction t(l->lib.connection());
    std::uniform_int_distribution<int> titleWords(1, 5), artistWords(1, 3);
    for (int i = 0; i < kSongs; ++i) {
      SongRecord s;
      QStringList title, artist, lyrics;
      for (int w = titleWords(rng); w > 0; --w) title << word(rng, vocabulary);
      for (int w = artistWords(rng); w > 0; --w) artist << word(rng, vocabulary);
      for (int line = 0; line < 30; ++line) {
        QStringList words;
        for (int w = 0; w < 6; ++w) words << word(rng, vocabulary);
        lyrics << words.join(' ');
      }
      s.title = title.join(' ');
      s.artist = artist.join(' ');
      s.lyrics = lyrics.join('\n');
      s.kind = kKindMidi;
      s.path = QStringLiteral("/songs/%1/%2 - %3.kar").arg(i % 300).arg(s.artist, s.title);
      s.lengthSeconds = 200;
      upsert(up, s);
      // Samples every 97th song, 1031 in all, as a source of queries. The lyric sample is the
      // third and fourth words of the sixth line.
      if (i % 97 == 0) {
        l->titles.push_back(s.title);
        l->artists.push_back(s.artist);
        l->lyricWords.push_back(lyrics[5].section(' ', 2, 3));
      }
    }
    t.commit();
    // Runs after the commit because a checkpoint cannot complete inside the write transaction. It
    // moves the log into the database file and empties it, and ANALYZE gathers the statistics the
    // query planner uses.
    l->lib.connection().exec("PRAGMA wal_checkpoint(TRUNCATE); ANALYZE;");
    return l;
  }();
  return *made;
}

// Every prefix of each text, as typed one key at a time (from two characters on).
std::vector<QString> keystrokes(const std::vector<QString>& texts, size_t count) {
  std::vector<QString> typed;
  // "ramo" gives "ra", "ram" and "ramo". `count` limits the texts, not the prefixes made from
  // them.
  for (size_t i = 0; i < texts.size() && i < count; ++i)
    for (qsizetype n = 2; n <= texts[i].size(); ++n) typed.push_back(texts[i].left(n));
  return typed;
}

// Needs at least one query. They are taken in order and start again at the end; a list longer than
// the iteration count is searched only in its front part.
void runQueries(benchmark::State& state, const std::vector<QString>& queries) {
  Library& l = library();
  std::vector<double> ms;
  size_t q = 0, hits = 0;
  for (auto _ : state) {
    // Each search is timed on its own, since percentiles need the single samples and not the
    // total.
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<SearchHit> found = l.lib.search(queries[q], 50);
    const auto t1 = std::chrono::steady_clock::now();
    hits += found.size();
    benchmark::DoNotOptimize(found.data());
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (std::getenv("QUORVEL_BENCH_SLOW") && ms.back() > 50)
      fprintf(stderr, "slow %.1f ms: %s (%zu)\n", ms.back(), qPrintable(queries[q]), found.size());
    q = (q + 1) % queries.size();
  }
  std::sort(ms.begin(), ms.end());
  // Reads a rank from the sorted times: with 1500 samples p99 is index 1485. The min keeps p = 1
  // inside the vector.
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))]; };
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["max_ms"] = ms.back();
  state.counters["hits"] = double(hits) / double(ms.size());
}

void BM_LibrarySearchTitles(benchmark::State& state) {
  runQueries(state, keystrokes(library().titles, 300));
}
void BM_LibrarySearchArtists(benchmark::State& state) {
  runQueries(state, keystrokes(library().artists, 300));
}
void BM_LibrarySearchLyricWords(benchmark::State& state) {
  runQueries(state, keystrokes(library().lyricWords, 300));
}
// The first key alone: the widest prefix of all.
void BM_LibrarySearchOneLetter(benchmark::State& state) {
  // These are the first letters of the syllables in makeVocabulary, so every word in the library
  // starts with one of them.
  std::vector<QString> letters;
  for (const char* c : {"r", "m", "t", "c", "l", "n", "s", "v", "d", "b", "p", "g", "f", "z"})
    letters.push_back(QString::fromLatin1(c));
  runQueries(state, letters);
}

// With a fixed iteration count, each run covers the same queries and its percentiles can be
// compared with those of another.
BENCHMARK(BM_LibrarySearchTitles)->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_LibrarySearchArtists)->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_LibrarySearchLyricWords)->Unit(benchmark::kMillisecond)->Iterations(1500);
BENCHMARK(BM_LibrarySearchOneLetter)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
