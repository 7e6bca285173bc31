/*
 * Tests for the dialog's CProcess. ProcessTest puts a CProcess on a FakeFramework whose two step
 * entries record their arguments and return canned outcomes. Each test types into the fake form,
 * calls a handler, and checks what the dialog read, wrote, rejected, reported and passed to a
 * step. Stand-alone TEST cases pin the helpers the dialog relies on: number parsing and
 * formatting, deck name derivation, dialog-unit scaling, filter lists and outcome texts.
 * ProcessRoadTest uses the real step entries in a temporary folder, so files really appear on
 * disk.
 */
#include "dialog/process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <tuple>

#include "d3plot/tiny_d3plot.h"
#include "dialog/fake_framework.h"
#include "deck/convert_deck_to_model.h"
#include "dialog/process_form.h"
#include "scene/convert_model_to_scene.h"
#include "support/deck_text.h"
#include "support/temp_folder.h"

namespace quarvis {
namespace {

using dialog::CProcess;
using dialog::DialogResult;
using test::FakeFramework;

using Step0Call = std::tuple<std::string, std::string, std::string, double, std::int32_t>;
using Step1Call = std::tuple<std::string, std::string, std::int32_t, double, double, std::int32_t>;

// A dialog on a fake window whose step calls are recorded, not run; the
// steps end as step0_outcome and step1_outcome say.
class ProcessTest : public ::testing::Test {
 protected:
  // The two lambdas capture this and read step0_outcome and step1_outcome only when called. A test
  // can therefore change an outcome after construction and the next step will return it. window is
  // declared before process, so it is fully built when the initializer list hands it to CProcess.
  ProcessTest()
      : process(window, dialog::StepEntries{
                            [this](const std::string& deck, const std::string& tme, const std::string& base,
                                   double index, std::int32_t colour) {
                              // The arguments are stored as a tuple, so a whole call can be
                              // compared with one EXPECT_EQ against a Step0Call.
                              step0_calls.emplace_back(deck, tme, base, index, colour);
                              return step0_outcome;
                            },
                            [this](const std::string& tme, const std::string& base, std::int32_t conversion,
                                   double scale, double size, std::int32_t browser) {
                              // The arguments follow the Step 1 entry's own order: history, base
                              // name, conversion, scale, size, then browser option last.
                              step1_calls.emplace_back(tme, base, conversion, scale, size, browser);
                              return step1_outcome;
                            }}) {}

  // Types into the form what the user would before pressing a button.
  void Type(int control, const std::string& text) { window.form[control] = text; }
  // The fake's map operator[] inserts an empty text for a control that was never written, so
  // reading a box the dialog never set gives "".
  const std::string& Shown(int control) { return window.form[control]; }

  FakeFramework window;
  std::vector<Step0Call> step0_calls;
  std::vector<Step1Call> step1_calls;
  // Both outcomes succeed with a summary and a log path, so unless a test changes them, no failure
  // box is opened.
  dialog::StepOutcome step0_outcome{true, "Step 0 done", {}, "/w/imsi.dbg"};
  dialog::StepOutcome step1_outcome{true, "Step 1 done", {}, "/w/imsi.dbg"};
  CProcess process;
};

const std::vector<int> kExchangeOrder = {1000, 1001, 1002, 1005, 1008, 1006, 1007, 1009, 1010, 1011};

// Every number box starts on a value its step takes: the command line's
// defaults, a static scene until a history is named.
TEST_F(ProcessTest, NewDialogShowsEmptyTextsAndUsableStartValuesInExchangeOrderThenRunsModally) {
  // The fake's RunModal returns cancel because nothing ended the dialog. All writes before it come
  // from the dialog showing its fields once.
  process.DoModal();
  EXPECT_EQ(window.writes, kExchangeOrder);
  EXPECT_EQ(window.modal_runs, 1);
  // These four are the text boxes: deck, history, output name and display page.
  for (int id : {1000, 1001, 1002, 1010}) EXPECT_EQ(Shown(id), "") << id;
  // These start values are also the ones Step 0 later resets Step 1 to: browser option 1, scale 1,
  // relative size 5 and conversion 1. The deleted part colour is 1 and the deformation index 3.
  const std::map<int, std::string> start = {{1005, "1"}, {1006, "1"}, {1007, "5"},
                                            {1008, "1"}, {1009, "1"}, {1011, "3"}};
  for (const auto& [id, text] : start) EXPECT_EQ(Shown(id), text) << id;
  // Both steps run on them as they stand.
  Type(1000, "model.dyn");
  Type(1002, "model");
  // Neither step may reject anything here; any start value out of range would show up in
  // window.rejected.
  process.OnStep0Process();
  process.OnStep1Process();
  EXPECT_TRUE(window.rejected.empty());
  // The history box was never typed, so Step 1 gets "". The four numbers are exactly the start
  // values, which shows Step 0 left the Step 1 fields at them.
  EXPECT_EQ(step1_calls, std::vector<Step1Call>{Step1Call("", "model", 1, 1.0, 5.0, 1)});
}

TEST_F(ProcessTest, TakeOverReadsEveryControlInExchangeOrderIntoItsField) {
  // Show runs first so every control exists in the form. The reads are cleared afterwards so that
  // only TakeOver's reads are compared.
  process.Show();
  Type(1000, "deck.dyn");
  Type(1001, "run.tme");
  Type(1002, "out");
  Type(1005, "2");
  Type(1008, "1.5");
  Type(1006, "2");
  Type(1007, "7.25");
  Type(1009, "1");
  Type(1010, "page.htm");
  Type(1011, "2.5");
  window.reads.clear();
  // Each typed value differs from its start value, so a field that TakeOver skipped would fail its
  // own check below.
  ASSERT_TRUE(process.TakeOver());
  EXPECT_EQ(window.reads, kExchangeOrder);
  EXPECT_EQ(process.m_strDynFile, "deck.dyn");
  EXPECT_EQ(process.m_strTmeFile, "run.tme");
  EXPECT_EQ(process.m_strOutName, "out");
  EXPECT_EQ(process.m_nBrowserOption, 2);
  EXPECT_EQ(process.m_dScaleFactor, 1.5);
  EXPECT_EQ(process.m_nDeletedPartColor, 2);
  EXPECT_EQ(process.m_dObjectSize, 7.25);
  EXPECT_EQ(process.m_nConversionOption, 1);
  EXPECT_EQ(process.m_strDisplayFile, "page.htm");
  EXPECT_EQ(process.m_dDeformationIndex, 2.5);
  EXPECT_TRUE(window.rejected.empty());
}

// Rules of ParseWholeNumber: surrounding blanks are allowed, one sign is allowed, and leading
// zeros are fine. The whole int32 range is accepted, but 2147483648, one past the maximum, is
// refused. Hex, decimals, exponents, inner blanks and a lone sign are all refused.
TEST(ProcessNumbers, WholeNumbers) {
  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
      {"12", 12},          {" -7\t", -7},       {"+3", 3},           {"007", 7},
      {"2147483647", std::numeric_limits<std::int32_t>::max()},   {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", {}},  {"", {}},            {"  ", {}},          {"abc", {}},
      {"1.5", {}},         {"1 2", {}},         {"0x10", {}},        {"+-1", {}},
      {"1e2", {}},         {"-", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(dialog::ParseWholeNumber(text), expected) << '"' << text << '"';
}

// Rules of ParseRealNumber: a missing integer or fraction part is fine ('.5', '-2.'), but a lone
// dot is not. An exponent needs digits. inf, nan, hex floats, commas, an overflowing 1e999, double
// signs and two numbers are all refused.
TEST(ProcessNumbers, RealNumbers) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"3", 3.0},      {"0.5", 0.5},    {".5", 0.5},      {"-2.", -2.0},   {"+4", 4.0},
      {"1e3", 1000.0}, {" 1.5E-2 ", 0.015}, {"-0", -0.0}, {"2e+1", 20.0},
      {"", {}},        {".", {}},       {"e5", {}},       {"1e", {}},      {"1e+", {}},
      {"inf", {}},     {"nan", {}},     {"0x1p3", {}},    {"1,5", {}},     {"1e999", {}},
      {"--1", {}},     {"1.2.3", {}},   {"3 4", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(dialog::ParseRealNumber(text), expected) << '"' << text << '"';
}

// FormatReal keeps fifteen significant digits, as in %.15g. 1/3 gives fifteen 3s.
// 123456789012345678 switches to exponent form and rounds at the fifteenth digit to
// 1.23456789012346e+17. Whole values lose their decimal point.
TEST(ProcessNumbers, RealsShowInGeneralNotationWithFifteenDigits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {3.0, "3"}, {0.5, "0.5"}, {1.0 / 3.0, "0.333333333333333"}, {1e-20, "1e-20"},
      {123456789012345678.0, "1.23456789012346e+17"}, {-2.25, "-2.25"}, {0.0, "0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(dialog::FormatReal(value), text) << value;
}

// A negative browser option is shown as written; range checks belong to the steps, not to Show. A
// text with a space is shown unchanged.
TEST_F(ProcessTest, ShowWritesIntegersInDecimalAndRealsInGeneralNotation) {
  process.m_nBrowserOption = -5;
  process.m_dScaleFactor = 3.0;
  process.m_dObjectSize = 0.1;
  process.m_strOutName = "x y";
  process.Show();
  EXPECT_EQ(Shown(1005), "-5");
  EXPECT_EQ(Shown(1008), "3");
  EXPECT_EQ(Shown(1007), "0.1");
  EXPECT_EQ(Shown(1002), "x y");
}

// For every numeric control: a text that is not a number there stops the
// take-over at that control; the fields before it take the form's values,
// it and the ones after keep theirs.
TEST_F(ProcessTest, FailedTakeOverStopsAtTheControlThatDoesNotParse) {
  // Each value differs from what a new CProcess holds, so the comparison at the end of the loop
  // can tell a taken-over field from one that kept its value.
  const std::map<int, std::string> good = {{1000, "d.dyn"}, {1001, "h.tme"}, {1002, "o"},    {1005, "2"},
                                           {1008, "2.5"},   {1006, "2"},     {1007, "9.5"},  {1009, "2"},
                                           {1010, "o.htm"}, {1011, "4.5"}};
  for (std::size_t bad = 0; bad < kExchangeOrder.size(); ++bad) {
    const int bad_id = kExchangeOrder[bad];
    // Any text is a valid file or page name, so these four controls can never stop a take-over.
    if (bad_id == 1000 || bad_id == 1001 || bad_id == 1002 || bad_id == 1010) continue;  // texts always parse
    SCOPED_TRACE(bad_id);
    FakeFramework w;
    // A new window and dialog per bad box keep the reads and rejections of one case out of the
    // next.
    CProcess p(w);
    w.form = good;
    // "1x" starts like a number but has a trailing letter, so both the whole and the real parser
    // refuse it.
    w.form[bad_id] = "1x";
    EXPECT_FALSE(p.TakeOver());
    ASSERT_EQ(w.rejected.size(), 1u);
    EXPECT_EQ(w.rejected[0].first, bad_id);
    EXPECT_NE(w.rejected[0].second.find("number"), std::string::npos);
    // Reading stops at the bad control itself, so exactly bad + 1 controls were read, in exchange
    // order.
    EXPECT_EQ(w.reads, std::vector<int>(kExchangeOrder.begin(), kExchangeOrder.begin() + bad + 1));

    // A dialog built on the same window reads nothing on construction, so it shows the starting
    // values to compare against.
    CProcess fresh(w);  // the values the fields had before
    for (std::size_t i = 0; i < kExchangeOrder.size(); ++i) {
      // kExchange pairs each control with a pointer to its member, held in a variant. The visit
      // below prints either member type as text, so strings and numbers are compared the same way.
      const CProcess::Exchanged& e = CProcess::kExchange[i];
      ASSERT_EQ(e.control, kExchangeOrder[i]);
      std::string now, before;
      std::visit(
          [&](auto member) {
            now = ::testing::PrintToString(p.*member);
            before = ::testing::PrintToString(fresh.*member);
          },
          e.field);
      // Fields before the bad control were taken over. The bad control and every one after it keep
      // their starting values.
      if (i < bad) {
        EXPECT_NE(now, before) << "control " << e.control << " should have been taken over";
      } else {
        EXPECT_EQ(now, before) << "control " << e.control << " should keep its value";
      }
    }
  }
}

// DeriveDeckNames makes the directory the path up to and including its last '/' or '\'. The base
// name is the file name with only its last extension removed, counted in characters.
TEST(ProcessDeckNames, Derivation) {
  struct Case {
    std::string path, name, directory, base;
  };
  const std::vector<Case> cases = {
      {"/data/run/model.dyn", "model.dyn", "/data/run/", "model"},
      {"C:\\F\\model.dyn", "model.dyn", "C:\\F\\", "model"},
      {"/d/d3plot", "d3plot", "/d/", "d3plot"},         // no extension: the whole name
      {"/d/elem.k", "elem.k", "/d/", "elem"},           // extensions of any length
      {"/d/a.dy", "a.dy", "/d/", "a"},
      {"/d/run.key", "run.key", "/d/", "run"},
      {"/d/car.v2.dyn", "car.v2.dyn", "/d/", "car.v2"}, // only the last one
      {"/d.v1/deck", "deck", "/d.v1/", "deck"},         // a dot in the folder is no extension
      {"/d/modèle.dyn", "modèle.dyn", "/d/", "modèle"},
      {"/d/x.déf", "x.déf", "/d/", "x"},                // characters, not bytes
      {"", "", "", ""},                                 // no deck chosen yet
  };
  for (const Case& c : cases) {
    // The path gives the directory and the given file name gives the base name. The Case's name
    // column is what the dialog holds as m_strDynFile.
    const dialog::DeckNames n = dialog::DeriveDeckNames(c.path, c.name);
    EXPECT_EQ(n.directory, c.directory) << c.path;
    EXPECT_EQ(n.base_name, c.base) << c.path;
  }
}

// Dialog units: a quarter of the average letter width across, an eighth of
// the font height down, each rounded half up.
TEST(ProcessForm, DialogUnitsToPixels) {
  struct Case {
    dialog::DialogBaseUnits units;
    dialog::DialogRect in, out;
  };
  // A worked example for the third case: with units {8,16}, left 2 gives 2*8/4 = 4 pixels, and top
  // 1 gives 1*16/8 = 2.
  const std::vector<Case> cases = {
      {{6, 13}, {181, 94, 50, 14}, {272, 153, 75, 23}},  // 271.5, 152.75, 75, 22.75
      {{7, 13}, {307, 297, 1, 3}, {537, 483, 2, 5}},     // 537.25, 482.625, 1.75, 4.875
      {{8, 16}, {0, 0, 2, 1}, {0, 0, 4, 2}},
  };
  for (const Case& c : cases) {
    // Each of the four numbers is scaled and rounded separately, so width and height are not
    // derived from the rounded edges.
    const dialog::DialogRect r = dialog::ToPixels(c.in, c.units);
    EXPECT_EQ(std::tie(r.left, r.top, r.width, r.height), std::tie(c.out.left, c.out.top, c.out.width, c.out.height))
        << c.in.left << "," << c.in.top;
  }
}

TEST(ProcessFilters, ListsParseIntoNamesAndPatterns) {
  using dialog::FileFilter;
  // Each filter name is paired with its own pattern list. The first deck filter also accepts *.TIF
  // alongside *.dyn.
  EXPECT_EQ(dialog::ParseFilterList(dialog::kDeckFilter),
            (std::vector<FileFilter>{{"LS-DYNA Input Files (*.dyn)", {"*.dyn", "*.TIF"}},
                                     {"LS-DYNA Keyword Decks (*.k *.key *.dyn *.inc)", {"*.k", "*.key", "*.dyn", "*.inc"}},
                                     {"LS-DYNA d3plot Databases (d3plot*)", {"d3plot*"}},
                                     {"ALL Files(*.*)", {"*.*"}}}));
  EXPECT_EQ(dialog::ParseFilterList(dialog::kHistoryFilter),
            (std::vector<FileFilter>{{"All histories (*.tme d3plot)", {"*.tme", "d3plot"}},
                                     {"LS-DYNA Displacement History Files (*.tme)", {"*.tme", "*.TIF"}},
                                     {"LS-DYNA d3plot Databases (d3plot*)", {"d3plot*"}},
                                     {"ALL Files(*.*)", {"*.*"}}}));
  // An empty field ends the list. Everything after "||" is dropped, so B never appears.
  EXPECT_EQ(dialog::ParseFilterList("A|*.a||B|*.b||"), (std::vector<FileFilter>{{"A", {"*.a"}}}));
  EXPECT_TRUE(dialog::ParseFilterList("").empty());
}

TEST_F(ProcessTest, OpenDynDerivesDirectoryAndBaseNameAndShowsThem) {
  // The queued answer is used by the next OpenFile call, which also records the filter list it was
  // given.
  window.Choose(dialog::ChosenFile{"model.dyn", "/data/run/model.dyn"});
  process.OnOpenDyn();
  ASSERT_EQ(window.filter_lists.size(), 1u);
  EXPECT_EQ(window.filter_lists[0], dialog::ParseFilterList(dialog::kDeckFilter));
  EXPECT_EQ(process.m_strDynFile, "model.dyn");
  EXPECT_EQ(process.m_strDynPath, "/data/run/model.dyn");
  EXPECT_EQ(process.m_strDirectory, "/data/run/");
  EXPECT_EQ(process.m_strOutName, "model");
  EXPECT_EQ(Shown(1000), "model.dyn");
  EXPECT_EQ(Shown(1002), "model");

  // A second deck elsewhere replaces everything derived from the first.
  window.Choose(dialog::ChosenFile{"other.k.dyn", "/elsewhere/other.k.dyn"});
  process.OnOpenDyn();
  EXPECT_EQ(process.m_strDirectory, "/elsewhere/");
  EXPECT_EQ(process.m_strOutName, "other.k");
  EXPECT_EQ(Shown(1000), "other.k.dyn");

  // Cancelled: derived again from the deck kept, over what the user typed.
  Type(1002, "typed");
  // The nullopt answer stands for a cancelled file dialog. OnOpenDyn then keeps the deck it had
  // and derives the names from it again.
  window.Choose(std::nullopt);
  process.OnOpenDyn();
  EXPECT_EQ(process.m_strDynFile, "other.k.dyn");
  EXPECT_EQ(process.m_strDynPath, "/elsewhere/other.k.dyn");
  EXPECT_EQ(process.m_strDirectory, "/elsewhere/");
  EXPECT_EQ(process.m_strOutName, "other.k");
  EXPECT_EQ(Shown(1002), "other.k");
  // Choosing files only writes fields and boxes. Nothing typed into the form is read back.
  EXPECT_TRUE(window.reads.empty()) << "choosing files takes nothing over";
}

TEST_F(ProcessTest, OpenDynCancelledBeforeAnyDeckClearsDirectoryAndBaseName) {
  // These stale values were never derived from a deck. A cancel with no deck derives from empty
  // names and clears them.
  process.m_strDirectory = "/stale/";
  process.m_strOutName = "stale";
  window.Choose(std::nullopt);
  process.OnOpenDyn();
  EXPECT_EQ(process.m_strDirectory, "");
  EXPECT_EQ(process.m_strOutName, "");
  EXPECT_EQ(process.m_strDynFile, "");
}

TEST_F(ProcessTest, OpenTmeSetsDeletionDefaultsWhetherOrNotAFileIsChosen) {
  // These typed values should be replaced whether or not a history is chosen.
  Type(1011, "9");
  Type(1006, "2");
  window.Choose(dialog::ChosenFile{"run.tme", "/data/run/run.tme"});
  process.OnOpenTme();
  ASSERT_EQ(window.filter_lists.size(), 1u);
  EXPECT_EQ(window.filter_lists[0], dialog::ParseFilterList(dialog::kHistoryFilter));
  EXPECT_EQ(process.m_strTmeFile, "run.tme");
  // Choosing a history resets the deformation index to 3 and the deleted part colour to 1, and
  // shows both.
  EXPECT_EQ(process.m_dDeformationIndex, 3.0);
  EXPECT_EQ(process.m_nDeletedPartColor, 1);
  EXPECT_EQ(Shown(1001), "run.tme");
  EXPECT_EQ(Shown(1011), "3");
  EXPECT_EQ(Shown(1006), "1");
  EXPECT_EQ(process.m_strDirectory, "") << "the history does not move the deck's folder";

  // The members are changed directly, without going through the form, so the next check shows that
  // the reset also happens on a cancel.
  process.m_dDeformationIndex = 8.0;
  process.m_nDeletedPartColor = 2;
  window.Choose(std::nullopt);
  process.OnOpenTme();
  EXPECT_EQ(process.m_strTmeFile, "run.tme");
  EXPECT_EQ(process.m_dDeformationIndex, 3.0);
  EXPECT_EQ(process.m_nDeletedPartColor, 1);
}

TEST_F(ProcessTest, Step0PassesTheFormAndSetsStep1Defaults) {
  // Dynamic when the history had states (a d3plot database may have none).
  struct Case {
    std::string history;
    std::int64_t time_steps;
    std::int32_t conversion;
  };
  // Step 0 sets the conversion option from the outcome's time steps: 2 (dynamic) when there are
  // more than zero, otherwise 1. This holds even when the history is a d3plot file.
  for (const Case& c : {Case{"run.tme", 21, 2}, Case{"", 0, 1}, Case{"d3plot", 0, 1}}) {
    SCOPED_TRACE(c.history);
    step0_outcome.time_steps = c.time_steps;
    step0_calls.clear();
    process.Show();
    Type(1000, "model.dyn");
    Type(1001, c.history);
    Type(1002, "model");
    Type(1011, "2.5");
    Type(1006, "2");
    // Step 1 boxes typed before Step 0 are taken over with the form, then replaced by Step 1's
    // start values once Step 0 succeeds.
    Type(1005, "7");  // Step 1 fields typed early are replaced
    Type(1008, "9");
    Type(1007, "9");
    Type(1009, "9");
    process.OnStep0Process();
    ASSERT_EQ(step0_calls.size(), 1u);
    // Step 0 gets the deck, the history, the base name, the deformation index and the deleted part
    // colour, all taken from the form.
    EXPECT_EQ(step0_calls[0], Step0Call("model.dyn", c.history, "model", 2.5, 2));
    EXPECT_EQ(process.m_nBrowserOption, 1);
    EXPECT_EQ(process.m_nConversionOption, c.conversion);
    EXPECT_EQ(process.m_dScaleFactor, 1.0);
    EXPECT_EQ(process.m_dObjectSize, 5.0);
    EXPECT_EQ(Shown(1005), "1");
    // The conversion option shown follows time_steps: "2" for the run.tme case and "1" for the
    // other two.
    EXPECT_EQ(Shown(1009), std::to_string(c.conversion));
    EXPECT_EQ(Shown(1008), "1");
    EXPECT_EQ(Shown(1007), "5");
  }
}

// A value out of its field's range stops the step before it runs: the box
// named in the message gets the focus, nothing else changes. A field the
// step does not use is not checked.
TEST_F(ProcessTest, StepsRefuseValuesOutOfRangeNamingTheField) {
  struct Case {
    int button;
    std::string history;
    int box;
    std::string text;
    const char* named;  // in the message; nullptr: taken
  };
  // Limits tested here: colour 1 to 2, deformation index above 1, browser option 1 to 3,
  // conversion 1 to 2, and scale and relative size above 0. Button 1 is Step 0 and button 3 is
  // Step 1. The colour and index are checked only when a history is named.
  const std::vector<Case> cases = {
      {1, "run.tme", 1006, "0", "Deleted Part Color"},
      {1, "run.tme", 1006, "3", "Deleted Part Color"},
      {1, "run.tme", 1011, "1", "Deformation Index"},
      {1, "run.tme", 1011, "-2", "Deformation Index"},
      {1, "run.tme", 1011, "1.01", nullptr},
      {1, "", 1006, "0", nullptr},  // without a history both are unused
      {1, "", 1011, "0", nullptr},
      {3, "run.tme", 1005, "0", "Browser Option"},
      {3, "run.tme", 1005, "4", "Browser Option"},
      {3, "run.tme", 1005, "3", nullptr},
      {3, "run.tme", 1009, "0", "Conversion Option"},
      {3, "run.tme", 1009, "3", "Conversion Option"},
      {3, "run.tme", 1008, "0", "Scale Factor"},  // the form's conversion option is 2
      {3, "run.tme", 1008, "-1", "Scale Factor"},
      {3, "run.tme", 1007, "0", "Relative Object Size"},
      {3, "run.tme", 1007, "-5", "Relative Object Size"},
      {3, "run.tme", 1007, "0.001", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << c.button << ", box " << c.box << " = " << c.text);
    window.rejected.clear();
    window.status.clear();
    step0_calls.clear();
    step1_calls.clear();
    // The start values, but for a browser option Step 0 would change.
    process.m_nBrowserOption = 2;
    process.m_dScaleFactor = 1.0;
    process.m_nDeletedPartColor = 1;
    process.m_dObjectSize = 5.0;
    process.m_dDeformationIndex = 3.0;
    // Show puts these member values into the boxes, so only the box under test differs from a
    // valid form.
    process.Show();
    Type(1000, "model.dyn");
    Type(1001, c.history);
    Type(1002, "model");
    // Conversion 2 makes the scene dynamic, which is what makes the scale factor a used field that
    // gets checked.
    Type(1009, "2");
    Type(c.box, c.text);
    process.OnCommand(c.button);
    // Only the step behind the pressed button is counted, because the other step never runs from
    // this button.
    const std::size_t runs = c.button == 1 ? step0_calls.size() : step1_calls.size();
    if (!c.named) {
      EXPECT_EQ(runs, 1u);
      EXPECT_TRUE(window.rejected.empty());
      continue;
    }
    EXPECT_EQ(runs, 0u);
    ASSERT_EQ(window.rejected.size(), 1u);
    EXPECT_EQ(window.rejected[0].first, c.box);
    EXPECT_NE(window.rejected[0].second.find(c.named), std::string::npos) << window.rejected[0].second;
    EXPECT_NE(window.rejected[0].second.find(c.button == 1 ? "Step 0 was not run" : "Step 1 was not run"),
              std::string::npos);
    // When the bad box is the browser option itself, its typed value has already been taken over
    // before the range check refuses it. For example, "0" leaves the member at 0.
    EXPECT_EQ(process.m_nBrowserOption, c.box == 1005 ? std::stoi(c.text) : 2) << "no Step 1 defaults";
    EXPECT_TRUE(window.status.empty());
  }
  // The scale factor of a static scene is not used.
  step1_calls.clear();
  process.Show();
  Type(1009, "1");
  Type(1008, "0");
  process.OnStep1Process();
  EXPECT_EQ(step1_calls.size(), 1u);
  EXPECT_TRUE(window.rejected.empty());
}

// A box that does not parse stops Step 0, Step 1 and Display before they
// do anything: no step runs, nothing is shown, the dialog stays open, and
// the fields from that box on keep their values.
TEST_F(ProcessTest, FailedTakeOverStopsTheAction) {
  struct Case {
    int button;
    int bad_box;
  };
  // Button 5 is Display. 1011 comes last in exchange order, so Display still reads the whole form
  // and refuses its bad box.
  for (const Case& c : {Case{1, 1008}, Case{1, 1011}, Case{3, 1005}, Case{3, 1007}, Case{5, 1011}}) {
    SCOPED_TRACE(::testing::Message() << "button " << c.button << ", box " << c.bad_box);
    FakeFramework w;
    std::size_t steps_run = 0;
    // Generic lambdas accept both step signatures. A single counter records whether either step
    // ran.
    CProcess p(w, dialog::StepEntries{[&](auto&&...) {
                                        ++steps_run;
                                        return dialog::StepOutcome{true, "", {}, ""};
                                      },
                                      [&](auto&&...) {
                                        ++steps_run;
                                        return dialog::StepOutcome{true, "", {}, ""};
                                      }});
    // These values are not what Step 0 or Display would produce, so any change to them would be
    // visible.
    p.m_strDirectory = "/f/";
    p.m_nBrowserOption = 2;  // not the values Step 0 would propose
    p.m_dDeformationIndex = 4.5;
    p.Show();
    w.form[1000] = "model.dyn";
    w.form[1002] = "model";
    w.form[1010] = "model.htm";
    w.form[c.bad_box] = "1x";
    // Writes are cleared after Show so that any later write could only be a default being shown.
    w.writes.clear();
    // OnCommand still reports the command as handled even though the action stopped.
    EXPECT_TRUE(p.OnCommand(c.button));
    ASSERT_EQ(w.rejected.size(), 1u);
    EXPECT_EQ(w.rejected[0].first, c.bad_box);
    EXPECT_EQ(steps_run, 0u);
    EXPECT_TRUE(w.navigated.empty());
    EXPECT_TRUE(w.ended.empty());
    EXPECT_TRUE(w.status.empty());
    EXPECT_TRUE(w.writes.empty()) << "no defaults were shown";
    EXPECT_EQ(p.m_nBrowserOption, 2);
    EXPECT_EQ(p.m_dDeformationIndex, 4.5) << "1011 is after every bad box: it keeps its value";
  }
}

// A step that fails says so: the status bar, then a message box with the
// error first and the step log's path; the next step's fields keep what
// they hold.
TEST_F(ProcessTest, FailedStepsReportTheirErrorAndSetNoDefaults) {
  // This outcome is a failure. It carries a summary, the raw messages, the log path, the error
  // text and the notes that came before the failure.
  step0_outcome = {false, "Step 0 failed: history file modle.tme: cannot open", {"inTME file open fail !!"},
                   "/w/imsi.dbg", "history file modle.tme: cannot open", {"warning: w1"}};
  process.m_nBrowserOption = 2;
  process.m_dObjectSize = 7.0;
  process.Show();
  Type(1000, "model.dyn");
  Type(1001, "modle.tme");
  Type(1002, "model");
  // The whole form is still taken over before Step 0 runs. The typed 2.5 therefore lands in
  // m_dScaleFactor and stays there after the failure.
  Type(1008, "2.5");  // typed before Step 0: stays
  process.OnStep0Process();
  ASSERT_EQ(step0_calls.size(), 1u);
  EXPECT_EQ(window.status, std::vector<std::string>{"Step 0 failed: history file modle.tme: cannot open"});
  EXPECT_EQ(window.status_models, std::vector<std::string>{"model"});
  ASSERT_EQ(window.failures.size(), 1u);
  // The box is built as: header, blank line, error, the notes under their heading, then the log
  // path.
  EXPECT_EQ(window.failures[0],
            "Step 0 failed.\n\nhistory file modle.tme: cannot open\n\nWarnings and notes before the failure:\n"
            "warning: w1\n\nStep log: /w/imsi.dbg");
  EXPECT_EQ(process.m_nBrowserOption, 2);
  EXPECT_EQ(process.m_dScaleFactor, 2.5);
  EXPECT_EQ(process.m_dObjectSize, 7.0);
  EXPECT_EQ(Shown(1005), "2");

  // Step 1 fails in turn: Display is not pointed at its page.
  step1_outcome = {false, "Step 1 failed: model file model.dat: cannot open", {}, "/w/imsi.dbg",
                   "model file model.dat: cannot open", {}};
  process.OnStep1Process();
  ASSERT_EQ(step1_calls.size(), 1u);
  EXPECT_EQ(window.status.back(), "Step 1 failed: model file model.dat: cannot open");
  ASSERT_EQ(window.failures.size(), 2u);
  // With no notes, the notes heading is left out entirely.
  EXPECT_EQ(window.failures[1], "Step 1 failed.\n\nmodel file model.dat: cannot open\n\nStep log: /w/imsi.dbg");
  EXPECT_EQ(process.m_strDisplayFile, "");
  EXPECT_EQ(Shown(1010), "");

  // Once the steps work, the status bar says so and no box opens.
  step0_outcome = {true, "Step 0 done: 1 part", {}, "/w/imsi.dbg"};
  // Two time steps make Step 0 pick conversion 2. The successful Step 1 then names the page after
  // the base name "model".
  step0_outcome.time_steps = 2;
  step1_outcome = {true, "Step 1 done: 1 part", {}, "/w/imsi.dbg"};
  process.OnStep0Process();
  process.OnStep1Process();
  EXPECT_EQ(window.failures.size(), 2u);
  // The status bar gets one text per step run, failed or not. The failure boxes stay at the two
  // from before.
  EXPECT_EQ(window.status, (std::vector<std::string>{"Step 0 failed: history file modle.tme: cannot open",
                                                     "Step 1 failed: model file model.dat: cannot open",
                                                     "Step 0 done: 1 part", "Step 1 done: 1 part"}));
  EXPECT_EQ(process.m_nConversionOption, 2);
  EXPECT_EQ(process.m_strDisplayFile, "model.htm");
}

TEST(ProcessOutcome, FailureTextLeadsWithTheErrorThenTheFirstNotesAndHowManyMore) {
  // With no error and no notes, only the header and the log path are left.
  dialog::StepOutcome o{false, "", {}, "/data/run/imsi.dbg"};
  EXPECT_EQ(dialog::FailureText("Step 1", o), "Step 1 failed.\n\nStep log: /data/run/imsi.dbg");
  o.error = "deck m.k, line 3: expected a number";
  for (int i = 1; i <= 9; ++i) o.notes.push_back("n" + std::to_string(i));
  // Only six notes are listed. With nine, the rest are counted: 9 - 6 = 3 more in the step log.
  EXPECT_EQ(dialog::FailureText("Step 0", o),
            "Step 0 failed.\n\ndeck m.k, line 3: expected a number\n\nWarnings and notes before the failure:\n"
            "n1\nn2\nn3\nn4\nn5\nn6\n(3 more in the step log)\n\nStep log: /data/run/imsi.dbg");
  // Seven notes leave 7 - 6 = 1 unlisted note.
  o.notes.resize(7);
  EXPECT_NE(dialog::FailureText("Step 0", o).find("\n(1 more in the step log)"), std::string::npos);
}

TEST(ProcessOutcome, ErrorsLeadWithTheRoleAndNameOfTheirFile) {
  struct Case {
    std::string role, file, message, expected;
  };
  // If the message starts with the file name followed by ',' or ':', the role goes in front of it.
  // Otherwise "role file: " goes in front of the whole message. An empty file gives "role: ", and
  // an empty role and file leave the message unchanged.
  const std::vector<Case> cases = {
      {"history file", "elem.k", "elem.k, line 1: expected a line", "history file elem.k, line 1: expected a line"},
      {"deck", "m.dyn", "m.dyn: cannot open for reading: no such file", "deck m.dyn: cannot open for reading: no such file"},
      {"deck", "m.dyn", "inc/part.k, line 5: expected node", "deck m.dyn: inc/part.k, line 5: expected node"},
      {"model file", "m.dat", "m.datx: odd", "model file m.dat: m.datx: odd"},  // a longer name is another file
      {"history file", "", "no history file given", "history file: no history file given"},
      {"", "", "browser option: expected 1, 2 or 3", "browser option: expected 1, 2 or 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(dialog::WithFileRole(c.role, c.file, c.message), c.expected) << c.message;
}

TEST(ProcessOutcome, SummariesOfTheStepResults) {
  // Commas group every three digits from the right, and a minus sign stays in front of the first
  // group.
  const std::vector<std::pair<std::int64_t, std::string>> counts = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {2190, "2,190"}, {1234567, "1,234,567"}, {-45678, "-45,678"}};
  for (const auto& [n, text] : counts) EXPECT_EQ(dialog::GroupedCount(n), text);

  Step0Result r0;
  r0.ok = true;
  r0.parts = 6;
  r0.elements = 2190;
  r0.model_file = "crash_tube.DAT";
  // With no time steps, the summary gives only parts and elements, then the model file in
  // parentheses.
  EXPECT_EQ(dialog::Step0Outcome(r0, "/l").summary, "Step 0 done: 6 parts, 2,190 elements (crash_tube.DAT)");
  r0.time_steps = 21;
  r0.deleted_elements = 95;
  r0.deletion_groups = 1;
  // Once time steps are set, the step count and the deletion counts join the summary. 1 deletion
  // group takes the singular.
  const dialog::StepOutcome o0 = dialog::Step0Outcome(r0, "/l");
  EXPECT_TRUE(o0.ok);
  EXPECT_EQ(o0.time_steps, 21);
  EXPECT_EQ(o0.summary,
            "Step 0 done: 6 parts, 2,190 elements, 21 time steps, 95 deleted elements in 1 deletion group "
            "(crash_tube.DAT)");
  // Failed: the last message is the error, the ones before the failure's
  // first line are notes; the failure's other lines stay in the log.
  r0.ok = false;
  r0.messages = {"skipped keywords (blocks): *DATABASE_X 1", "warning: w", "inTME file open fail !!",
                 "e.k: cannot open for reading: no such file or directory"};
  // Index 2 points at "inTME file open fail !!", the failure's first line. Messages 0 and 1 become
  // the notes. The error comes from the last message with the history role and e.k put in front.
  r0.failure = {"history file", "e.k", 2};
  const dialog::StepOutcome f0 = dialog::Step0Outcome(r0, "/l");
  EXPECT_FALSE(f0.ok);
  EXPECT_EQ(f0.error, "history file e.k: cannot open for reading: no such file or directory");
  EXPECT_EQ(f0.summary, "Step 0 failed: history file e.k: cannot open for reading: no such file or directory");
  EXPECT_EQ(f0.notes, (std::vector<std::string>{"skipped keywords (blocks): *DATABASE_X 1", "warning: w"}));
  // The outcome keeps every raw message, including the failure's lines that appear in neither the
  // notes nor the error.
  EXPECT_EQ(f0.messages, r0.messages);
  EXPECT_EQ(f0.log_path, "/l");

  Step1Result r1;
  r1.ok = true;
  r1.parts = 17;
  r1.faces = 2308;
  r1.frames = 22;
  r1.scene_file = "t.wrl";
  r1.page_file = "t.htm";
  EXPECT_EQ(dialog::Step1Outcome(r1, "/l").summary, "Step 1 done: 17 parts, 2,308 faces, 22 frames (t.wrl, t.htm)");
  // Zero frames makes the summary say "static" instead of giving a frame count.
  r1.frames = 0;
  EXPECT_EQ(dialog::Step1Outcome(r1, "/l").summary, "Step 1 done: 17 parts, 2,308 faces, static (t.wrl, t.htm)");
  r1.ok = false;
  // A failed Step 1 summary gives no counts and points to the log.
  EXPECT_EQ(dialog::Step1Outcome(r1, "/l").summary, "Step 1 failed (see the step log)");
}

TEST_F(ProcessTest, Step1PassesTheFormAndNamesThePage) {
  process.Show();
  Type(1001, "run.tme");
  Type(1002, "frame01");
  Type(1009, "2");
  Type(1008, "1.5");
  Type(1007, "4");
  Type(1005, "2");
  process.OnStep1Process();
  ASSERT_EQ(step1_calls.size(), 1u);
  // The Step 1 call's arguments follow its entry's order, not the form's.
  EXPECT_EQ(step1_calls[0], Step1Call("run.tme", "frame01", 2, 1.5, 4.0, 2));
  // The page is named after the base name with ".htm" added, and it is shown in box 1010.
  EXPECT_EQ(process.m_strDisplayFile, "frame01.htm");
  EXPECT_EQ(Shown(1010), "frame01.htm");
  EXPECT_TRUE(step0_calls.empty());
  EXPECT_TRUE(window.ended.empty()) << "the dialog stays open";
}

TEST_F(ProcessTest, Step1SkippingStep0RunsWithTheStartValues) {
  process.Show();
  Type(1002, "m");
  process.OnStep1Process();
  ASSERT_EQ(step1_calls.size(), 1u);
  // Without Step 0, Step 1 runs on the start values set at construction, and the empty history box
  // gives "".
  EXPECT_EQ(step1_calls[0], Step1Call("", "m", 1, 1.0, 5.0, 1));
}

TEST_F(ProcessTest, DisplayNavigatesToThePageInTheDecksFolderAndCloses) {
  window.Choose(dialog::ChosenFile{"model.dyn", "/data/run/model.dyn"});
  process.OnOpenDyn();
  process.OnStep1Process();
  // Display joins the deck's folder with the page name, navigates there and ends the dialog with
  // OK.
  process.OnStep2Display();
  EXPECT_EQ(window.navigated, std::vector<std::string>{"/data/run/model.htm"});
  EXPECT_EQ(window.ended, std::vector<DialogResult>{DialogResult::kOk});
  EXPECT_EQ(process.m_strDirectory, "/data/run/");
  EXPECT_EQ(process.m_strDisplayFile, "model.htm");

  // The user may name another page in the same folder.
  Type(1010, "other.htm");
  process.OnStep2Display();
  EXPECT_EQ(window.navigated.back(), "/data/run/other.htm");
}

TEST_F(ProcessTest, DisplayShowsAGltfSceneItself) {
  window.Choose(dialog::ChosenFile{"model.dyn", "/data/run/model.dyn"});
  process.OnOpenDyn();
  // Browser option 3 makes Step 1 name a ".glb" scene as the display file instead of an ".htm"
  // page.
  Type(1005, "3");
  process.OnStep1Process();
  ASSERT_EQ(step1_calls.size(), 1u);
  EXPECT_EQ(process.m_strDisplayFile, "model.glb");
  process.OnStep2Display();
  EXPECT_EQ(window.navigated, std::vector<std::string>{"/data/run/model.glb"});

  // Back to VRML: the page again.
  process.Show();
  Type(1005, "1");
  process.OnStep1Process();
  EXPECT_EQ(process.m_strDisplayFile, "model.htm");
}

TEST_F(ProcessTest, CommandMap) {
  // 2, 4 and 6 all end the dialog with cancel. A bad number in 1005 does not matter because cancel
  // reads no box.
  for (int cancel : {2, 4, 6}) {
    window.ended.clear();
    window.reads.clear();
    Type(1005, "not a number");
    EXPECT_TRUE(process.OnCommand(cancel));
    EXPECT_EQ(window.ended, std::vector<DialogResult>{DialogResult::kCancel}) << cancel;
    EXPECT_TRUE(window.reads.empty()) << "cancel takes nothing over";
  }
  window.Choose(dialog::ChosenFile{"a.dyn", "/a/a.dyn"});
  EXPECT_TRUE(process.OnCommand(1003));
  EXPECT_EQ(process.m_strDynFile, "a.dyn");
  window.Choose(dialog::ChosenFile{"a.tme", "/a/a.tme"});
  EXPECT_TRUE(process.OnCommand(1004));
  EXPECT_EQ(process.m_strTmeFile, "a.tme");
  // A valid 1005 is restored so that the step commands below get past the take-over.
  Type(1005, "1");
  EXPECT_TRUE(process.OnCommand(1));
  EXPECT_EQ(step0_calls.size(), 1u);
  EXPECT_TRUE(process.OnCommand(3));
  EXPECT_EQ(step1_calls.size(), 1u);
  window.ended.clear();
  EXPECT_TRUE(process.OnCommand(5));
  EXPECT_EQ(window.navigated.size(), 1u);
  EXPECT_EQ(window.ended, std::vector<DialogResult>{DialogResult::kOk});
  // Control ids, command 0 and an unknown id are not handled, so OnCommand returns false for them.
  for (int none : {0, 1000, 1002, 1011, 57664}) EXPECT_FALSE(process.OnCommand(none)) << none;
}

// The real step entries through the whole road, in a folder of their own.
class ProcessRoadTest : public test::InTempFolder {};

// CProcess(window) has no step entries passed, so the real Step 0 and Step 1 run here. The
// temporary folder is the working directory, which is why relative file checks find the outputs.
TEST_F(ProcessRoadTest, RealStepsWriteTheModelSceneAndPageThatDisplayShows) {
  using namespace test;
  WriteFile("Tube.dyn", "*KEYWORD\n" + PartSection({{"Plate", 1}}) +
                            DataSection(Banner::kNodes, {"       1       0.0       0.0       0.0",
                                                         "       2       1.0       0.0       0.0",
                                                         "       3       1.0       1.0       0.0",
                                                         "       4       0.0       1.0       0.0"}) +
                            DataSection(Banner::kShells, {"       1       1       1       2       3       4"}) +
                            "*END\n");
  // Two history states for the four nodes: all at zero, then each node moved 0.1 along z.
  WriteFile("Tube.tme", HistoryState("0.0", {"       1  0.0 0.0 0.0", "       2  0.0 0.0 0.0",
                                             "       3  0.0 0.0 0.0", "       4  0.0 0.0 0.0"}) +
                            HistoryState("1.0", {"       1  0.0 0.0 0.1", "       2  0.0 0.0 0.1",
                                                 "       3  0.0 0.0 0.1", "       4  0.0 0.0 0.1"}));
  const std::string folder = Folder().string() + "/";
  FakeFramework window;
  CProcess process(window);
  window.Choose(dialog::ChosenFile{"Tube.dyn", folder + "Tube.dyn"});
  window.Choose(dialog::ChosenFile{"Tube.tme", folder + "Tube.tme"});
  // Both file answers are queued before DoModal, which returns at once because nothing ended the
  // fake dialog. The two open commands then use the answers in order.
  process.DoModal();
  process.OnOpenDyn();
  process.OnOpenTme();

  // A misspelt history: Step 0 fails, and so does Step 1 without a model;
  // each box leads with the file in question, the log's path last.
  window.form[1001] = "Tbe.tme";
  process.OnStep0Process();
  process.OnStep1Process();
  EXPECT_FALSE(std::filesystem::exists("Tube.DAT"));
  ASSERT_EQ(window.failures.size(), 2u);
  EXPECT_EQ(window.failures[0].rfind("Step 0 failed.\n\nhistory file Tbe.tme: ", 0), 0u) << window.failures[0];
  const std::string log_line = "\n\nStep log: " + folder + "imsi.dbg";
  EXPECT_TRUE(window.failures[0].ends_with(log_line)) << window.failures[0];
  // Step 1 fails because Step 0 wrote no model. Its box names the model file it could not open.
  EXPECT_EQ(window.failures[1].rfind("Step 1 failed.\n\nmodel file Tube.dat: ", 0), 0u) << window.failures[1];
  EXPECT_EQ(window.status[0].rfind("Step 0 failed: history file Tbe.tme: ", 0), 0u) << window.status[0];
  EXPECT_EQ(process.m_strDisplayFile, "");

  window.form[1001] = "Tube.tme";
  process.OnStep0Process();
  EXPECT_TRUE(std::filesystem::exists("Tube.DAT"));
  // Summary for one part and one element with both states read. No deletions were counted, so both
  // deletion counts read 0.
  EXPECT_EQ(window.status.back(),
            "Step 0 done: 1 part, 1 element, 2 time steps, 0 deleted elements in 0 deletion groups (Tube.DAT)");
  process.OnStep1Process();
  EXPECT_TRUE(std::filesystem::exists("Tube.wrl"));
  EXPECT_EQ(window.status.back().rfind("Step 1 done: 1 part, ", 0), 0u) << window.status.back();
  EXPECT_EQ(window.failures.size(), 2u);
  process.OnStep2Display();
  ASSERT_EQ(window.navigated.size(), 1u);
  EXPECT_EQ(window.navigated[0], folder + "Tube.htm");
  // The page written by Step 1 refers to the scene file, which lies next to it in the deck's
  // folder.
  EXPECT_NE(ReadFile(window.navigated[0]).find("Tube.wrl"), std::string::npos);
  EXPECT_TRUE(window.rejected.empty());
}

// A keyword deck given as the history: the box and the status bar begin with
// the history's error, the notes on the deck come after it.
TEST_F(ProcessRoadTest, AHistoryThatIsADeckFailsNamingTheHistory) {
  // A comma-separated keyword deck. *DATABASE_BINARY_D3PLOT is the keyword expected to come back
  // as a skipped-keyword note.
  const std::string deck =
      "*KEYWORD\n*PART\nPlate\n1,1,1\n*NODE\n1,0,0,0\n2,1,0,0\n3,1,1,0\n4,0,1,0\n*ELEMENT_SHELL\n1,1,1,2,3,4\n"
      "*DATABASE_BINARY_D3PLOT\n1.0\n*CONTROL_TERMINATION\n10.0\n*END\n";
  test::WriteFile("model.k", deck);
  test::WriteFile("elem.k", deck);
  FakeFramework window;
  CProcess process(window);
  process.Show();
  window.form[1000] = "model.k";
  window.form[1001] = "elem.k";
  window.form[1002] = "model";
  process.OnStep0Process();
  ASSERT_EQ(window.failures.size(), 1u);
  const std::string& box = window.failures[0];
  EXPECT_EQ(box.rfind("Step 0 failed.\n\nhistory file elem.k", 0), 0u) << box;
  const std::size_t notes = box.find("\n\nWarnings and notes before the failure:\n");
  ASSERT_NE(notes, std::string::npos) << box;
  EXPECT_NE(box.find("DATABASE_BINARY_D3PLOT", notes), std::string::npos) << "the skipped keywords, after the error";
  // The first mention of the keyword is the one after the notes heading, so the error line itself
  // does not name it.
  EXPECT_EQ(box.find("DATABASE_BINARY_D3PLOT"), box.find("DATABASE_BINARY_D3PLOT", notes));
  ASSERT_EQ(window.status.size(), 1u);
  EXPECT_EQ(window.status[0].rfind("Step 0 failed: history file elem.k", 0), 0u) << window.status[0];
  EXPECT_FALSE(std::filesystem::exists("model.DAT"));
}

// A d3plot database chosen as the deck is its own history, as on the command
// line: Step 0 reads its states and Step 1 gives a dynamic scene.
TEST_F(ProcessRoadTest, AD3plotDeckIsItsOwnHistory) {
  // A d3plot database built by TinyRoot with no extra arguments, written as the deck.
  test::WriteFile("d3plot", test::TinyRoot({}));
  const std::string folder = Folder().string() + "/";
  FakeFramework window;
  CProcess process(window);
  process.Show();
  window.Choose(dialog::ChosenFile{"d3plot", folder + "d3plot"});
  process.OnOpenDyn();
  // Opening a d3plot as the deck also fills the history box with the same name, and the base name
  // is the whole file name.
  EXPECT_EQ(window.form[1001], "d3plot");
  EXPECT_EQ(window.form[1002], "d3plot");
  process.OnStep0Process();
  ASSERT_TRUE(window.failures.empty()) << window.failures[0];
  // Step 0 read states from the database, so Step 1's conversion option is set to 2, a dynamic
  // scene.
  EXPECT_EQ(window.form[1009], "2");
  process.OnStep1Process();
  ASSERT_TRUE(window.failures.empty()) << window.failures[0];
  EXPECT_NE(window.status.back().find(" frames (d3plot.wrl, d3plot.htm)"), std::string::npos) << window.status.back();

  // A deck that is no database leaves the history as it is.
  test::WriteFile("model.k", "*KEYWORD\n*END\n");
  // The member is set directly. Opening a keyword deck then shows this value in the history box
  // unchanged.
  process.m_strTmeFile = "run.tme";
  window.Choose(dialog::ChosenFile{"model.k", folder + "model.k"});
  process.OnOpenDyn();
  EXPECT_EQ(window.form[1001], "run.tme");
}

}  // namespace
}  // namespace quarvis
