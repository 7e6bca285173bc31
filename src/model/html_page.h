#pragma once
// The HTML page that shows a scene in a VRML browser plug-in beside the
// control applet. It names BASE.wrl whatever format the scene was written in.

#include <string>

namespace quarvis {

// Where the page sends users who lack the plug-in, unless a setting says
// otherwise.
inline constexpr const char* kDefaultPluginPage = "http://www.cortona3d.com/cortona";

// The page's text for a base name; both values are escaped for the HTML
// attributes they stand in.
std::string HtmlPageText(const std::string& base_name, const std::string& plugin_page);

// Writes BASE.htm (replacing an older page only when complete); the page
// names the scene beside it by its file name, whatever folder BASE names.
// False with error set when it cannot be written.
bool WriteHtmlPage(const std::string& base_name, const std::string& plugin_page, std::string& error);

}  // namespace quarvis
