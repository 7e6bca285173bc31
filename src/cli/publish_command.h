#pragma once
#include <string>
#include <vector>

namespace quarvis::cli {

extern const char* const kPublishUsage;

// "quarvis publish BASE [--output DIR]": writes a folder that shows the scene
// BASE.wrl (or BASE.x3d) with the web viewer in any current browser when
// served by a static web server. Returns the process exit status.
int RunPublishCommand(const std::vector<std::string>& args);

}  // namespace quarvis::cli
