/*
 * Builds the text of an HTML page that embeds the scene file BASE.wrl in a plug-in beside an
 * applet, and writes that text to BASE.htm. Both values put into the page pass through
 * EscapeAttribute first. Failures to open or finish the file come back as false, with the writer's
 * error text in error.
 */
#include "model/html_page.h"

#include <filesystem>

#include "common/text_file_writer.h"

namespace quarvis {

namespace {
// Replaces the five characters that could end or break a quoted attribute value with their
// entities and copies every other byte unchanged, so "a&b" gives "a&amp;b".
std::string EscapeAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}
}  // namespace

std::string HtmlPageText(const std::string& base_name, const std::string& plugin_page) {
  return "<HTML>\n"
         "  <HEAD>\n"
         "    <TITLE> FEM Visualization based on VRML and the EAI </TITLE>\n"
         "  </HEAD>\n"
         "   <BODY>\n"
         "    <!-- VRML plugged-in scene -->\n"
         "    <embed src=\"" + EscapeAttribute(base_name) + ".wrl\" border=0 height=\"620\" width=\"1000\"\n"
         "    PLUGINSPAGE=\"" + EscapeAttribute(plugin_page) + "\">\n"
         "    <!-- EAI Java applet -->\n"
         "    <applet code=\"QuarvisJApplet.class\" mayscript  height=\"620\" width=\"155\">\n"
         "    </applet>\n"
         "  </BODY>\n"
         "</HTML>\n";
}

bool WriteHtmlPage(const std::string& base_name, const std::string& plugin_page, std::string& error) {
  TextFileWriter out(base_name + ".htm");
  if (!out.Open()) {
    error = out.Error();
    return false;
  }
  // Only the last path component goes into the page: for base_name "out/run1" the page in out
  // names run1.wrl, the scene file beside it.
  out.Put(HtmlPageText(std::filesystem::path(base_name).filename().string(), plugin_page));
  // Finishing the file can fail after a successful open; that case is reported the same way.
  if (!out.Commit()) {
    error = out.Error();
    return false;
  }
  return true;
}

}  // namespace quarvis
