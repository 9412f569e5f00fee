#pragma once
// Two monitors on one virtual X server, as a desk with a second screen has them: the
// server's screen cut into RandR monitors before the program connects.
#include <string>

namespace quorvel::testing {

// `layout`: monitors as "WxH+X+Y" separated by commas, the first the primary. False, with
// the reason, when the server cannot have them.
bool splitIntoMonitors(const std::string& layout, std::string* why);

}  // namespace quorvel::testing
