#pragma once
#include <ostream>
#include <string>

namespace orvel::tagtool {

// Prints KEY=VALUE lines of what TTagInfo answers and of every reader's properties; false when
// the file does not exist.
bool printFile(std::ostream& out, const std::string& path);

} // namespace orvel::tagtool
