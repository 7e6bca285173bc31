#pragma once
// Well-formedness check of a complete X3D text with xmllint (no network, so
// the document type's address is never fetched).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quarvis::test {

inline bool HaveXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

// Empty when xmllint accepts the text; otherwise its complaint.
inline std::string XmlProblems(const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() / "quarvis-x3d-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return "cannot create a temporary file";
  ::close(fd);
  {
    std::ofstream file(path, std::ios::binary);
    file << text;
  }
  std::string report;
  if (FILE* pipe = ::popen(("xmllint --noout --nonet '" + path + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) report += buffer;
    const int status = ::pclose(pipe);
    if (status != 0 && report.empty()) report = "xmllint failed with status " + std::to_string(status);
  } else {
    report = "cannot run xmllint";
  }
  std::filesystem::remove(path);
  return report;
}

}  // namespace quarvis::test

// Skips the calling test when xmllint is not installed.
#define SKIP_WITHOUT_XMLLINT()                                      \
  do {                                                              \
    if (!::quarvis::test::HaveXmllint()) GTEST_SKIP() << "no xmllint"; \
  } while (0)
