#pragma once
// CProcess: the data and actions of the "Data Processing" dialog, free of any
// GUI toolkit. The dialog window (src/shell) implements DialogFramework; the
// tests replace it with a fake and record the step calls through StepEntries.
//
// File names handed to the steps carry no directory: the steps resolve them
// against the current working directory, which the file-open operation sets
// to the folder of the file chosen last.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dialog/step_outcome.h"

namespace quarvis::dialog {

// Control ids of the form (see process_form.h for the whole template).
enum ControlId : int {
  kIdStep0Process = 1,
  kIdStep0Cancel = 2,
  kIdStep1Process = 3,
  kIdStep1Cancel = 4,
  kIdStep2Display = 5,
  kIdStep2Cancel = 6,
  kIdDynFile = 1000,
  kIdTmeFile = 1001,
  kIdOutName = 1002,
  kIdOpenDyn = 1003,
  kIdOpenTme = 1004,
  kIdBrowserOption = 1005,
  kIdDeletedPartColor = 1006,
  kIdObjectSize = 1007,
  kIdScaleFactor = 1008,
  kIdConversionOption = 1009,
  kIdDisplayFile = 1010,
  kIdDeformationIndex = 1011,
};

enum class DialogResult { kOk = 1, kCancel = 2 };

// One entry of a file-open dialog's filter list.
struct FileFilter {
  std::string name;                   // as shown, e.g. "ALL Files(*.*)"
  std::vector<std::string> patterns;  // e.g. {"*.dyn", "*.TIF"}
  bool operator==(const FileFilter&) const = default;
};

// Parses a filter list written as "name|patterns|name|patterns||", the
// patterns of one entry separated by ';'.
std::vector<FileFilter> ParseFilterList(const std::string& list);

// A d3plot database is named by its root file, "d3plot" unless the run
// named it otherwise (hence the list of all files as well). It can stand in
// for the deck and for the history.
inline constexpr const char* kDeckFilter =
    "LS-DYNA Input Files (*.dyn)|*.dyn;*.TIF|LS-DYNA Keyword Decks (*.k *.key *.dyn *.inc)|*.k;*.key;*.dyn;*.inc|"
    "LS-DYNA d3plot Databases (d3plot*)|d3plot*|ALL Files(*.*)|*.*||";
inline constexpr const char* kHistoryFilter =
    "All histories (*.tme d3plot)|*.tme;d3plot|LS-DYNA Displacement History Files (*.tme)|*.tme;*.TIF|"
    "LS-DYNA d3plot Databases (d3plot*)|d3plot*|ALL Files(*.*)|*.*||";

struct ChosenFile {
  std::string name;  // without directory, with extension
  std::string path;  // full path
};

// What the dialog needs of the window system.
class DialogFramework {
 public:
  virtual ~DialogFramework() = default;
  // Runs the dialog modally; returns when EndModal was called.
  virtual DialogResult RunModal() = 0;
  virtual void EndModal(DialogResult result) = 0;
  // The form's controls, by id: take over and show go through these.
  virtual std::string ControlText(int control) const = 0;
  virtual void SetControlText(int control, const std::string& text) = 0;
  // Tells the user what is wrong with a control's value and puts the focus
  // on it.
  virtual void RejectControl(int control, const std::string& message) = 0;
  // A file-open dialog; on OK the current working directory becomes the
  // chosen file's folder. nullopt when cancelled.
  virtual std::optional<ChosenFile> OpenFile(const std::vector<FileFilter>& filters) = 0;
  // Makes the main window's active view show a local file.
  virtual void NavigateActiveView(const std::string& path) = 0;
  // Tells the user that a step failed (a message box), with the text of
  // FailureText.
  virtual void ReportStepFailure(const std::string& text) = 0;
  // Shows how a step ended in the main window's status bar; model is the
  // step's output base name (in the current working directory).
  virtual void SetStatusText(const std::string& text, const std::string& model) = 0;
};

// The two step entries as the dialog calls them; each tells how it ended.
struct StepEntries {
  using Step0 = std::function<StepOutcome(const std::string& deck_file, const std::string& history_file,
                                   const std::string& output_base, double deformation_index,
                                   std::int32_t deleted_part_color)>;
  using Step1 = std::function<StepOutcome(const std::string& history_file, const std::string& output_base,
                                   std::int32_t conversion_option, double scale_factor, double object_size,
                                   std::int32_t browser_option)>;
  Step0 step0 = RunStep0;
  Step1 step1 = RunStep1;

  // The real entries: ConvertDeckToModel and ConvertModelToScene (the page's
  // plug-in address from QUARVIS_PLUGIN_PAGE when set, as on the command line).
  // The step log is the one in the current working directory.
  static StepOutcome RunStep0(const std::string& deck_file, const std::string& history_file, const std::string& output_base,
                       double deformation_index, std::int32_t deleted_part_color);
  static StepOutcome RunStep1(const std::string& history_file, const std::string& output_base,
                       std::int32_t conversion_option, double scale_factor, double object_size,
                       std::int32_t browser_option);
};

class CProcess {
 public:
  explicit CProcess(DialogFramework& framework, StepEntries steps = {});

  // Shows the fields in the form and runs the dialog modally.
  DialogResult DoModal();

  // Form to fields in the exchange order; false when a number does not parse
  // (the user is told, and that field and the ones after it keep their values).
  // An action whose take-over fails stops there.
  bool TakeOver();
  // The fields a step uses, against their ranges: false, with the user told
  // which field and what it takes, for the first one out of range.
  bool Step0FieldsInRange();
  bool Step1FieldsInRange();
  // Fields to form.
  void Show();

  void OnOpenDyn();
  void OnOpenTme();
  void OnStep0Process();
  void OnStep1Process();
  void OnStep2Display();
  void OnOK();
  void OnCancel();

  // The command map: runs the action bound to a button; false for an id that
  // has none.
  bool OnCommand(int control);

  // One field-control pair of the exchange.
  struct Exchanged {
    int control;
    const char* label;  // names the field in messages
    std::variant<std::string CProcess::*, std::int32_t CProcess::*, double CProcess::*> field;
  };
  static const std::array<Exchanged, 10> kExchange;

  // A new dialog starts on the values the command line takes by default
  // (a static scene until a history is named).
  std::string m_strDynFile;
  std::string m_strTmeFile;
  std::string m_strOutName;
  std::int32_t m_nBrowserOption = 1;
  double m_dScaleFactor = 1.0;
  std::int32_t m_nDeletedPartColor = 1;
  double m_dObjectSize = 5.0;
  std::int32_t m_nConversionOption = 1;
  std::string m_strDisplayFile;
  double m_dDeformationIndex = 3.0;
  std::string m_strDynPath;
  std::string m_strDirectory;

 private:
  DialogFramework& framework_;
  StepEntries steps_;
};

// Number texts of the exchange. Leading and trailing blanks are allowed.
std::optional<std::int32_t> ParseWholeNumber(const std::string& text);
std::optional<double> ParseRealNumber(const std::string& text);
// Reals in general notation with up to 15 significant digits (3.0 gives "3").
std::string FormatReal(double value);

// The deck's folder with its trailing separator and the output base name, from
// the deck's full path and name: the base name is the path's part after the
// folder without its last four characters (the extension with its dot).
struct DeckNames {
  std::string directory;
  std::string base_name;
};
DeckNames DeriveDeckNames(const std::string& path, const std::string& name);

}  // namespace quarvis::dialog
