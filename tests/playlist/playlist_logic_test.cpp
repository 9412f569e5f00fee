// The queue as the person reorders, prunes and plays it, and where the Playlist window goes.
#include <gtest/gtest.h>

#include "window/playlist/play_queue.h"
#include "window/playlist/playlist_place.h"

namespace quorvel::playlist {
namespace {

QString order(const PlayQueue& q) {
  QString s;
  for (const library::QueueEntry& e : q.entries()) s += e.path;
  return s;
}

TEST(PlayQueue, DraggedRowsLandWhereTheyWereDroppedInTheirOwnOrder) {
  struct Case {
    std::vector<int> rows;
    int before;
    const char* expected;
  } cases[] = {
      {{3}, 0, "dabce"},         // to the top
      {{0}, 5, "bcdea"},         // past the end
      {{0}, -1, "bcdea"},        // nowhere: the end
      {{1}, 3, "acbde"},         // down, before the row it was dropped on
      {{3, 1}, 0, "bdace"},      // several, in their order whatever the selection's
      {{1, 2}, 2, "abcde"},      // onto itself: nothing moves
      {{4, 9, -1}, 1, "aebcd"},  // rows that are not there are left out
      {{}, 0, "abcde"},
  };
  for (const Case& c : cases) {
    PlayQueue q;
    q.add({"a", "b", "c", "d", "e"});
    q.move(c.rows, c.before);
    EXPECT_EQ(order(q), QString::fromLatin1(c.expected)) << "before " << c.before;
  }
}

TEST(PlayQueue, ASongThatFailedStaysMarkedAndIsPassedOver) {
  PlayQueue q;
  q.add({"a", "c"});
  q.add({"b"}, 1);
  ASSERT_EQ(order(q), "abc");
  EXPECT_EQ(q.next(), 0);
  q.mark(0, "File not found.");
  q.mark(1, "Can't play the file.");
  EXPECT_EQ(q.next(), 2);
  q.take(2);
  EXPECT_EQ(q.next(), -1) << "only marked songs are left";
  EXPECT_EQ(order(q), "ab") << "a marked song is not lost";
  q.remove({1, 1, 7});
  EXPECT_EQ(order(q), "a");
}

TEST(PlaylistPlace, BesideTheMainWindowWhereThereIsRoomElseOverItsSparePart) {
  const QSize wanted(640, 720), least(380, 240);
  const QRect spare(120, 180, 400, 245);
  struct Case {
    const char* what;
    QRect screen, main;
    QRect expected;
  } cases[] = {
      {"room on the right", {0, 0, 2304, 900}, {620, 80, 1064, 740}, {1692, 80, 612, 740}},
      {"more room on the left", {0, 0, 1920, 900}, {800, 80, 1064, 740}, {152, 80, 640, 740}},
      {"a main window taller than the screen room",
       {0, 0, 2000, 600},
       {0, 0, 1064, 740},
       {1072, 0, 640, 600}},
      {"no room beside", {0, 0, 1280, 900}, {108, 84, 1064, 740}, spare},
  };
  for (const Case& c : cases)
    EXPECT_EQ(playlistWindowPlace(c.screen, c.main, wanted, least, spare), c.expected) << c.what;
}

}  // namespace
}  // namespace quorvel::playlist
