/*
 * Builds the text of a long list: itemList passes the first items through shownItem and adds a
 * moreItems line only when some are left out.
 */
#include "common/item_list.h"

namespace quorvel {

QString shownItem(const QString& item) {
  if (item.size() <= kItemChars) return item;
  // 199 characters plus the ellipsis make exactly kItemChars.
  return item.left(kItemChars - 1) + QChar(0x2026);
}

QString moreItems(qsizetype more, qsizetype all) {
  return QStringLiteral("%1 and %2 more (%3 in all)").arg(QChar(0x2026)).arg(more).arg(all);
}

QString itemList(const QStringList& items) {
  QStringList lines;
  for (qsizetype i = 0; i < items.size() && i < kItemsShown; ++i) lines << shownItem(items[i]);
  if (items.size() > kItemsShown) lines << moreItems(items.size() - kItemsShown, items.size());
  return lines.join(QLatin1Char('\n'));
}

}  // namespace quorvel
