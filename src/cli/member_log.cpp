/*
 * Counts every line it is given but prints only the first kItemsShown; finish() reports the rest
 * once, whether called directly or by the destructor.
 */
#include "cli/member_log.h"

#include "common/item_list.h"

namespace quorvel::cli {

void MemberLog::add(const QString& line) {
  if (lines_++ < kItemsShown)
    io_.err << "quorvel-cli " << command_ << ": " << shownItem(line) << '\n';
}

void MemberLog::finish() {
  if (finished_) return;
  finished_ = true;
  if (lines_ > kItemsShown)
    io_.err << "quorvel-cli " << command_ << ": " << moreItems(lines_ - kItemsShown, lines_)
            << " members not extracted\n";
}

}  // namespace quorvel::cli
