#pragma once
// "quarvis info": what a d3plot database or a keyword deck holds.

#include <string>
#include <vector>

namespace quarvis::cli {

int RunInfoCommand(const std::vector<std::string>& args);

}  // namespace quarvis::cli
