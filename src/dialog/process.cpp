#include "dialog/process.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/step_log.h"
#include "d3plot/d3plot_format.h"
#include "deck/convert_deck_to_model.h"
#include "scene/convert_model_to_scene.h"

namespace quarvis::dialog {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The step log the steps write in the current working directory.
std::string StepLogPath() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  return ec ? std::string(kStepLogName) : (folder / kStepLogName).string();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips a run of digits at s[i]; returns how many there were.
std::size_t SkipDigits(std::string_view s, std::size_t& i) {
  const std::size_t start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i - start;
}

// Drops one leading '+' (from_chars takes only '-'); a "+-" stays invalid.
std::string_view WithoutPlus(std::string_view s) {
  if (!s.empty() && s.front() == '+' && (s.size() < 2 || s[1] != '-')) s.remove_prefix(1);
  return s;
}

}  // namespace

std::vector<FileFilter> ParseFilterList(const std::string& list) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t bar = list.find('|'); bar != std::string::npos; bar = list.find('|', start)) {
    pieces.push_back(list.substr(start, bar - start));
    start = bar + 1;
  }
  if (start < list.size()) pieces.push_back(list.substr(start));

  std::vector<FileFilter> filters;
  // The list ends at the first empty name (the closing "||").
  for (std::size_t i = 0; i + 1 < pieces.size() && !pieces[i].empty(); i += 2) {
    FileFilter f{pieces[i], {}};
    std::size_t from = 0;
    const std::string& patterns = pieces[i + 1];
    while (from <= patterns.size()) {
      std::size_t semi = patterns.find(';', from);
      if (semi == std::string::npos) semi = patterns.size();
      if (semi > from) f.patterns.push_back(patterns.substr(from, semi - from));
      from = semi + 1;
    }
    filters.push_back(std::move(f));
  }
  return filters;
}

std::optional<std::int32_t> ParseWholeNumber(const std::string& text) {
  const std::string_view s = WithoutPlus(TrimBlanks(text));
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseRealNumber(const std::string& text) {
  const std::string_view s = WithoutPlus(TrimBlanks(text));
  // Only plain decimal notation: from_chars alone would also take "inf",
  // "nan" and the like.
  std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  const std::size_t whole = SkipDigits(s, i);
  std::size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = SkipDigits(s, i);
  }
  if (whole + fraction == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (SkipDigits(s, i) == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::string FormatReal(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

DeckNames DeriveDeckNames(const std::string& path, const std::string& name) {
  // Lengths in bytes find the folder, since the name ends the path. The base
  // name is the name without its extension, however long (".dyn", ".k",
  // ".key"); a name without one (a d3plot root) is kept whole.
  const std::size_t p = path.size();
  const std::size_t d = p > name.size() ? p - name.size() : 0;
  const std::size_t dot = path.rfind('.');
  const std::size_t end = dot != std::string::npos && dot > d ? dot : p;
  return {path.substr(0, d), path.substr(d, end - d)};
}

StepOutcome StepEntries::RunStep0(const std::string& deck_file, const std::string& history_file,
                                  const std::string& output_base, double deformation_index,
                                  std::int32_t deleted_part_color) {
  const Step0Result r = ConvertDeckToModel(deck_file, history_file, output_base, deformation_index, deleted_part_color);
  return Step0Outcome(r, StepLogPath());
}

StepOutcome StepEntries::RunStep1(const std::string& history_file, const std::string& output_base,
                                  std::int32_t conversion_option, double scale_factor, double object_size,
                                  std::int32_t browser_option) {
  Step1Options options;
  if (const char* page = std::getenv("QUARVIS_PLUGIN_PAGE"); page && *page) options.plugin_page = page;
  const Step1Result r = ConvertModelToScene(history_file, output_base, conversion_option, scale_factor, object_size,
                                            browser_option, options);
  return Step1Outcome(r, StepLogPath());
}

const std::array<CProcess::Exchanged, 10> CProcess::kExchange = {{
    {kIdDynFile, "Deck file", &CProcess::m_strDynFile},
    {kIdTmeFile, "History file", &CProcess::m_strTmeFile},
    {kIdOutName, "Output File Name", &CProcess::m_strOutName},
    {kIdBrowserOption, "Browser Option", &CProcess::m_nBrowserOption},
    {kIdScaleFactor, "Scale Factor for Deformed Shape", &CProcess::m_dScaleFactor},
    {kIdDeletedPartColor, "Deleted Part Color", &CProcess::m_nDeletedPartColor},
    {kIdObjectSize, "Relative Object Size in Browser", &CProcess::m_dObjectSize},
    {kIdConversionOption, "Conversion Option", &CProcess::m_nConversionOption},
    {kIdDisplayFile, "Display File Name", &CProcess::m_strDisplayFile},
    {kIdDeformationIndex, "Deformation Index for Element Deletion", &CProcess::m_dDeformationIndex},
}};

CProcess::CProcess(DialogFramework& framework, StepEntries steps) : framework_(framework), steps_(std::move(steps)) {}

DialogResult CProcess::DoModal() {
  Show();  // a new form shows empty texts and the start values
  return framework_.RunModal();
}

bool CProcess::TakeOver() {
  for (const Exchanged& e : kExchange) {
    const std::string text = framework_.ControlText(e.control);
    if (auto* s = std::get_if<std::string CProcess::*>(&e.field)) {
      this->**s = text;
    } else if (auto* n = std::get_if<std::int32_t CProcess::*>(&e.field)) {
      const auto v = ParseWholeNumber(text);
      if (!v) {
        framework_.RejectControl(e.control, std::string(e.label) + ": please enter a whole number.");
        return false;
      }
      this->**n = *v;
    } else {
      const auto v = ParseRealNumber(text);
      if (!v) {
        framework_.RejectControl(e.control, std::string(e.label) + ": please enter a number.");
        return false;
      }
      this->*std::get<double CProcess::*>(e.field) = *v;
    }
  }
  return true;
}

void CProcess::Show() {
  for (const Exchanged& e : kExchange) {
    std::string text;
    if (auto* s = std::get_if<std::string CProcess::*>(&e.field)) {
      text = this->**s;
    } else if (auto* n = std::get_if<std::int32_t CProcess::*>(&e.field)) {
      text = std::to_string(this->**n);
    } else {
      text = FormatReal(this->*std::get<double CProcess::*>(e.field));
    }
    framework_.SetControlText(e.control, text);
  }
}

void CProcess::OnOpenDyn() {
  if (auto chosen = framework_.OpenFile(ParseFilterList(kDeckFilter))) {
    m_strDynFile = chosen->name;
    m_strDynPath = chosen->path;
    // A d3plot database as the deck is its own history, as "quarvis convert"
    // takes it: the steps then give the dynamic scene of the run.
    if (LooksLikeD3plot(chosen->path)) {
      m_strTmeFile = chosen->name;
      m_dDeformationIndex = 3.0;
      m_nDeletedPartColor = 1;
    }
  }
  Show();
  // Derived from the stored deck whether or not one was just chosen.
  DeckNames names = DeriveDeckNames(m_strDynPath, m_strDynFile);
  m_strDirectory = std::move(names.directory);
  m_strOutName = std::move(names.base_name);
  Show();
}

void CProcess::OnOpenTme() {
  if (auto chosen = framework_.OpenFile(ParseFilterList(kHistoryFilter))) m_strTmeFile = chosen->name;
  Show();
  m_dDeformationIndex = 3.0;
  m_nDeletedPartColor = 1;
  Show();
}

bool CProcess::Step0FieldsInRange() {
  // Both are used only with a history.
  if (m_strTmeFile.empty()) return true;
  // Any other colour option would give the deletion groups colours the model
  // file cannot express.
  if (m_nDeletedPartColor != 1 && m_nDeletedPartColor != 2) {
    framework_.RejectControl(kIdDeletedPartColor,
                             "Deleted Part Color must be 1 (same colour as the part) or 2 (a different colour) "
                             "when a displacement history is given. Step 0 was not run.");
    return false;
  }
  // At 1 or less an element would count as over-deformed unstretched.
  if (!(m_dDeformationIndex > 1.0)) {
    framework_.RejectControl(kIdDeformationIndex,
                             "Deformation Index for Element Deletion must be above 1 (an element is deleted once "
                             "stretched past this many times its size) when a displacement history is given. "
                             "Step 0 was not run.");
    return false;
  }
  return true;
}

bool CProcess::Step1FieldsInRange() {
  const char* const kNotRun = " Step 1 was not run.";
  if (m_nBrowserOption < 1 || m_nBrowserOption > 3) {
    framework_.RejectControl(kIdBrowserOption,
                             std::string("Browser Option must be 1 (VRML), 2 (X3D) or 3 (glTF).") + kNotRun);
    return false;
  }
  if (m_nConversionOption != 1 && m_nConversionOption != 2) {
    framework_.RejectControl(kIdConversionOption,
                             std::string("Conversion Option must be 1 (static) or 2 (dynamic).") + kNotRun);
    return false;
  }
  // Only a dynamic scene moves its points by the history's displacements.
  if (m_nConversionOption == 2 && !(m_dScaleFactor > 0.0)) {
    framework_.RejectControl(kIdScaleFactor,
                             std::string("Scale Factor for Deformed Shape must be above 0 for a dynamic scene.") +
                                 kNotRun);
    return false;
  }
  if (!(m_dObjectSize > 0.0)) {
    framework_.RejectControl(kIdObjectSize,
                             std::string("Relative Object Size in Browser must be above 0 (the model's size in "
                                         "the browser).") +
                                 kNotRun);
    return false;
  }
  return true;
}

void CProcess::OnStep0Process() {
  if (!TakeOver()) return;  // the user was told which box to mend
  if (!Step0FieldsInRange()) return;
  const StepOutcome outcome =
      steps_.step0(m_strDynFile, m_strTmeFile, m_strOutName, m_dDeformationIndex, m_nDeletedPartColor);
  framework_.SetStatusText(outcome.summary, m_strOutName);
  if (!outcome.ok) {
    // No model file: Step 1's fields keep what they hold.
    framework_.ReportStepFailure(FailureText("Step 0", outcome));
    return;
  }
  m_nBrowserOption = 1;
  // Dynamic when the history had states (a d3plot database may have none).
  m_nConversionOption = !m_strTmeFile.empty() && outcome.time_steps > 0 ? 2 : 1;
  m_dScaleFactor = 1.0;
  m_dObjectSize = 5.0;
  Show();
}

void CProcess::OnStep1Process() {
  if (!TakeOver() || !Step1FieldsInRange()) return;
  const StepOutcome outcome = steps_.step1(m_strTmeFile, m_strOutName, m_nConversionOption, m_dScaleFactor,
                                           m_dObjectSize, m_nBrowserOption);
  framework_.SetStatusText(outcome.summary, m_strOutName);
  if (!outcome.ok) {
    // The page was not written: Display is not pointed at an older one.
    framework_.ReportStepFailure(FailureText("Step 1", outcome));
    return;
  }
  // A glTF scene is shown by itself (the view gives it the three.js
  // viewer); the page names the VRML scene.
  m_strDisplayFile = m_strOutName + (m_nBrowserOption == 3 ? ".glb" : ".htm");
  Show();
}

void CProcess::OnStep2Display() {
  if (!TakeOver()) return;
  framework_.NavigateActiveView(m_strDirectory + m_strDisplayFile);
  OnOK();
}

void CProcess::OnOK() {
  if (TakeOver()) framework_.EndModal(DialogResult::kOk);
}

void CProcess::OnCancel() { framework_.EndModal(DialogResult::kCancel); }

bool CProcess::OnCommand(int control) {
  switch (control) {
    case kIdOpenDyn: OnOpenDyn(); return true;
    case kIdOpenTme: OnOpenTme(); return true;
    case kIdStep0Process: OnStep0Process(); return true;
    case kIdStep1Process: OnStep1Process(); return true;
    case kIdStep2Display: OnStep2Display(); return true;
    case kIdStep0Cancel:
    case kIdStep1Cancel:
    case kIdStep2Cancel: OnCancel(); return true;
    default: return false;
  }
}

}  // namespace quarvis::dialog
