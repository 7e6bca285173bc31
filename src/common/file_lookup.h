#pragma once
// File names are compared without regard to letter case, as on the system the
// models come from: "MODEL.DAT" and "model.dat" name one file.

#include <string>

namespace quarvis {

// Returns path itself when it exists; otherwise the one entry of its folder
// whose name equals its name ignoring ASCII case; otherwise path unchanged
// (so that opening it fails in the usual way). When several entries match
// ignoring case and none exactly, the name is ambiguous and path is returned.
std::string ResolveInputPath(const std::string& path);

}  // namespace quarvis
