#pragma once
// Messages that name many items (members left out of an archive, files refused) show the
// first few and a count of the rest, so 70,000 of them still fit on a screen.
#include <QString>
#include <QStringList>

namespace quorvel {

inline constexpr qsizetype kItemsShown = 10;
inline constexpr qsizetype kItemChars = 200;  // a longer line is cut, with "…" at the end

// One item's line as a message shows it.
QString shownItem(const QString& item);
// "… and 69990 more (70000 in all)"
QString moreItems(qsizetype more, qsizetype all);
// The first kItemsShown of `items` on lines of their own, then the count of the rest.
QString itemList(const QStringList& items);

}  // namespace quorvel
