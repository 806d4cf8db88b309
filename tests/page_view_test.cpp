/*
 * Checks the decisions the web page makes about wording and placement: where a diagnostic is
 * shown, which fields still lack a value, what a download is called and why an image is refused.
 * The tests build their diagnostics, parameter values and capture outcomes by hand, so they need
 * neither a server nor a file, and they share no state. Larger ones pair each input with its full
 * expected sentence, so a change of wording has to be made in the table too. Diagnostics and the
 * lists of missing fields number parameters from 1.
 */
#include "web/page_view.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vold::web {
namespace {

using K = DiagnosticKind;
using S = Severity;

// A warning about a parameter line stands at its field, from "warning:" on;
// everything else in the list, as printed, but for a line of the file the
// fields made, which is named by its field's label; hints for a terminal
// stand nowhere.
TEST(PageViewDiagnostics, StandAtTheFieldOfTheParameterLineTheyAreAboutOrInTheList) {
  // Each row holds a diagnostic, its place, then its listed text for a loaded file and for a file
  // made from the fields. Severity counts as much as the parameter number: a warning at parameter
  // 16 goes to its field, while an error at parameter 16 stays in the list and merely takes the
  // field's label. Parameters 0 and 17 have no field, so there both texts keep the file and line.
  const std::tuple<Diagnostic, Place, std::string, std::string> cases[] = {
      {{K::kAtLine, S::kWarning, "p.txt", 2, 1, "call \"N0CALLXY\" is longer"},
       Place::kField,
       "p.txt:2: warning: call \"N0CALLXY\" is longer",
       "Source call: warning: call \"N0CALLXY\" is longer"},
      {{K::kAtLine, S::kWarning, "p.txt", 5, 3, "odd"},
       Place::kField,
       "p.txt:5: warning: odd",
       "Destination call: warning: odd"},
      {{K::kAtLine, S::kWarning, "p.txt", 16, 16, "w"},
       Place::kField,
       "p.txt:16: warning: w",
       "Flags 2 (weight 128): warning: w"},
      // The file as a whole, or a line that is no parameter line.
      {{K::kAtLine, S::kError, "p.txt", 5, 0, "the file holds 3 parameter lines"},
       Place::kList,
       "p.txt:5: error: the file holds 3 parameter lines",
       "p.txt:5: error: the file holds 3 parameter lines"},
      {{K::kAtLine, S::kWarning, "p.txt", 3, 0, "looks like a parameter line"},
       Place::kList,
       "p.txt:3: warning: looks like a parameter line",
       "p.txt:3: warning: looks like a parameter line"},
      {{K::kAtLine, S::kWarning, "p.txt", 18, 17, "x"},
       Place::kList,
       "p.txt:18: warning: x",
       "p.txt:18: warning: x"},
      // An error at a parameter line of the fields' file is named by its field.
      {{K::kAtLine, S::kError, "p.txt", 17, 16, "a 17th"},
       Place::kList,
       "p.txt:17: error: a 17th",
       "Flags 2 (weight 128): error: a 17th"},
      {{K::kErrorLine, S::kError, "", 0, 0, "Wrong parameters"},
       Place::kList,
       "error: Wrong parameters",
       "error: Wrong parameters"},
      {{K::kMessage, S::kError, "", 0, 0, "3 parameter lines found"},
       Place::kList,
       "error: 3 parameter lines found",
       "error: 3 parameter lines found"},
      {{K::kHint, S::kError, "", 0, 0, "see vold_krt --help"},
       Place::kNowhere,
       "error: see vold_krt --help",
       "error: see vold_krt --help"},
  };
  for (const auto& [diagnostic, place, loaded, made] : cases) {
    // All rows run through the same checks, so a failure needs the diagnostic's text to tell which
    // row it came from.
    SCOPED_TRACE(diagnostic.text);
    EXPECT_EQ(PlaceOf(diagnostic), place);
    // The text for a field drops file and line but keeps the severity. It is formed for
    // diagnostics placed in the list or nowhere as well.
    EXPECT_EQ(FieldText(diagnostic),
              std::string(SeverityWord(diagnostic.severity)) + ": " + diagnostic.text);
    // An empty name means that no file was made from the fields, so even a warning at parameter 1
    // is listed as "p.txt:2".
    EXPECT_EQ(ListedText(diagnostic, ""), loaded);
    EXPECT_EQ(ListedText(diagnostic, "p.txt"), made);
    // The label replaces file and line only when the made file is the one the diagnostic names;
    // with another name, the row reads as for a loaded file.
    EXPECT_EQ(ListedText(diagnostic, "other.txt"), loaded);
  }
}

// The three diagnostics cover the three places, which the JSON spells "field", "list" and "none".
TEST(PageViewDiagnostics, GoToThePageAsJsonWithTheirPrintedFormPlaceAndWhetherTheyBlock) {
  std::vector<Diagnostic> diagnostics = {
      {K::kAtLine, S::kWarning, "p.txt", 2, 1, "call \"A\\B\" holds \x01 and \xC3\x89"},
      {K::kErrorLine, S::kError, "", 0, 0, "Wrong parameters"},
      {K::kHint, S::kWarning, "", 0, 0, "see vold_krt --help"},
  };
  // Set on the warning alone: the error after it must still give "blocks":false, which shows that
  // the flag is passed on and not worked out from the severity.
  diagnostics[0].blocks_use = true;
  // No diagnostics still give a valid JSON array, so the page can parse the answer without a
  // special case.
  EXPECT_EQ(DiagnosticsJson({}), "[]");
  EXPECT_EQ(DiagnosticsJson(diagnostics),
            "[{\"severity\":\"warning\",\"kind\":\"line\",\"file\":\"p.txt\",\"line\":2,"
            "\"parameter\":1,\"text\":\"call \\\"A\\\\B\\\" holds \\u0001 and \xC3\x89\","
            "\"printed\":\"p.txt:2: warning: call \\\"A\\\\B\\\" holds \\u0001 and \xC3\x89\","
            "\"place\":\"field\",\"atField\":\"warning: call \\\"A\\\\B\\\" holds \\u0001 and "
            "\xC3\x89\",\"listed\":\"p.txt:2: warning: call \\\"A\\\\B\\\" holds \\u0001 and "
            "\xC3\x89\",\"blocks\":true},"
            "{\"severity\":\"error\",\"kind\":\"error line\",\"file\":\"\",\"line\":0,"
            "\"parameter\":0,\"text\":\"Wrong parameters\",\"printed\":\"** ERROR: Wrong "
            "parameters\",\"place\":\"list\",\"atField\":\"error: Wrong parameters\","
            "\"listed\":\"error: Wrong parameters\","
            "\"blocks\":false},"
            "{\"severity\":\"warning\",\"kind\":\"hint\",\"file\":\"\",\"line\":0,"
            "\"parameter\":0,\"text\":\"see vold_krt --help\",\"printed\":\"vold_krt: see "
            "vold_krt --help\",\"place\":\"none\",\"atField\":\"warning: see vold_krt --help\","
            "\"listed\":\"warning: see vold_krt --help\","
            "\"blocks\":false}]");
}

// A field is not given when the reader finds no value in it: empty, or
// blanks only.
TEST(PageViewFields, NameThoseNotYetGivenByTheirLabels) {
  FieldTexts fields;
  // With a value in every field first, whatever is reported later can come only from the fields
  // changed below.
  for (size_t i = 0; i < fields.size(); ++i) fields[i] = "1";
  EXPECT_EQ(FieldsNotGiven(fields), std::vector<size_t>{});
  EXPECT_EQ(NotGivenSentence({}), "");
  fields[2] = "";
  fields[10] = "   ";
  fields[12] = "";
  fields[11] = "\t";  // a tab is a value: the reader keeps it
  // The array counts from 0 and the result from 1: indexes 2, 10 and 12 come back as 3, 11 and 13,
  // and the tab at index 11 is not reported as 12.
  EXPECT_EQ(FieldsNotGiven(fields), (std::vector<size_t>{3, 11, 13}));
  // The labels follow the order of the numbers passed in, not their size: 13 is named before 11.
  EXPECT_EQ(NotGivenSentence({3, 13, 11}),
            "Not yet given: Destination call, Object name and Suspend time.");
  EXPECT_EQ(NotGivenSentence({3}), "Not yet given: Destination call.");
  // Parameters 5 and 6 are both called Flags, so an ordinal has to tell them apart.
  EXPECT_EQ(NotGivenSentence({3, 5, 6}),
            "Not yet given: Destination call, Flags (1st) and Flags (2nd).");
}

// The name is the call as it is written with its SSID, and follows the
// values; a call that gives no name every system takes gives none.
TEST(PageViewNames, SuggestTheCallAndSsidAndAddAnExtensionOnlyWhereThereIsNone) {
  ParameterSet values;
  // Values nobody has filled in have no call, and the extension alone must not be offered as a
  // name.
  EXPECT_EQ(SuggestedName(values, ".hex"), "");
  values.SourceCall = "DL1ABC";
  values.SourceSsid = 7;
  EXPECT_EQ(SuggestedName(values, ".hex"), "DL1ABC-7.hex");
  EXPECT_EQ(SuggestedName(values, ".txt"), "DL1ABC-7.txt");
  // Blanks that pad the call are dropped, and an SSID of 0 is left out, so the result is "AB.hex"
  // and not "AB-0.hex".
  values.SourceCall = "AB    ";
  values.SourceSsid = 0;
  EXPECT_EQ(SuggestedName(values, ".hex"), "AB.hex");
  // A slash cannot stand in a file name. No name is suggested then, rather than one with the call
  // altered.
  values.SourceCall = "N0/CAL";
  EXPECT_EQ(SuggestedName(values, ".hex"), "");
  values.SourceCall = "      ";
  EXPECT_EQ(SuggestedName(values, ".hex"), "");

  // Any extension already typed is kept, even ".bin" or the ".c" of "a.b.c", and so is its case.
  // An empty name stays empty instead of turning into ".hex".
  const std::pair<const char*, const char*> names[] = {
      {"", ""},
      {"dev1", "dev1.hex"},
      {"dev1.hex", "dev1.hex"},
      {"dev1.HEX", "dev1.HEX"},
      {"dev1.bin", "dev1.bin"},
      {"a.b.c", "a.b.c"},
      {"my dev", "my dev.hex"},
  };
  for (const auto& [typed, saved] : names) EXPECT_EQ(WithExtension(typed, ".hex"), saved) << typed;
}

TEST(PageViewFields, SayWhatMayBeTypedAndWhatKindOfValueEachTakes) {
  std::vector<std::string> typed, kinds;
  // Both lists are filled in the order of the parameter lines, so entry n below belongs to
  // parameter n + 1.
  for (const ParameterLine& line : kParameterLines) {
    typed.push_back(WhatToType(line));
    kinds.push_back(InputKind(line));
  }
  // The ranges differ by line: an SSID ends at 15, as AX.25 has four bits for it, the suspend time
  // at 255, and the last three lines take a single digit.
  EXPECT_EQ(typed, (std::vector<std::string>{
                       "up to 6 letters and digits", "a number from 0 to 15",
                       "up to 6 letters and digits", "a number from 0 to 15",
                       "a number from 0 to 99", "a number from 0 to 99", "a number from 0 to 99",
                       "a number from 0 to 99", "a number from 0 to 99", "a number from 0 to 99",
                       "a number from 0 to 255", "up to 9 characters", "up to 9 characters",
                       "a digit from 0 to 9", "a digit from 0 to 9", "a digit from 0 to 9"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"call", "number", "call", "number", "number", "number",
                                             "number", "number", "number", "number", "number",
                                             "text", "text", "number", "number", "number"}));
}

// One plain sentence for each way an image is refused, from what capture
// found in it.
TEST(PageViewImages, SayInOneSentenceWhyAnImageIsRefused) {
  // Builds an outcome from the values the sentences depend on. In the rows below, 0 as a line
  // number means not found: no place for the parameters, no bad line or no end.
  auto outcome = [](size_t anchor, size_t bad, RecordFault fault, size_t records,
                    size_t parameter_lines, size_t end) {
    CaptureOutcome found;
    found.anchor_line = anchor;
    found.bad_line = bad;
    found.record_fault = fault;
    found.records = records;
    found.parameter_lines = parameter_lines;
    found.end_line = end;
    return found;
  };
  using F = RecordFault;
  const std::pair<CaptureOutcome, std::string> cases[] = {
      {outcome(30, 0, F::kNone, 40, 0, 40), ""},
      {outcome(0, 1, F::kNoColon, 0, 16, 0),
       "This is a parameter file; choose it under Parameters."},
      {outcome(0, 1, F::kNoColon, 0, 0, 0), "This file is not an image for this device."},
      {outcome(30, 10, F::kChecksum, 39, 0, 40),
       "This image is damaged at line 10: a digit was changed."},
      {outcome(30, 12, F::kDigitCount, 39, 0, 40),
       "This image is damaged at line 12: the line is not a whole record."},
      {outcome(30, 40, F::kNone, 39, 0, 0), "This image is cut off: its end is missing."},
      {outcome(0, 0, F::kNone, 40, 0, 40),
       "This file is not an image for this device: it has no place for the parameters."},
      {outcome(30, 2, F::kNone, 40, 0, 40),
       "This image is not laid out as this device's images are, at line 2."},
  };
  for (const auto& [found, sentence] : cases) EXPECT_EQ(PlainImageSentence(found), sentence);
}

TEST(PageViewDownloadName, TakesOnlyNamesEverySystemTakesForAFile) {
  // These come close to the refused names: CONFIG and COM10 merely begin like device names, and a
  // leading dot, a blank inside and UTF-8 letters are all allowed. An empty name gives no fault
  // either.
  for (const char* name : {"", "Vold_KRT.hex", "device 1.hex", "n0call-9.HEX", "CONFIG.hex",
                           "COM10.hex", "x.y.z", "\xC3\x89t\xC3\xA9.hex", ".hex"})
    EXPECT_EQ(DownloadNameFault(name), "") << name;
  // Device names are matched without regard to case and before the extension, so "nul.hex" is
  // refused, and so is "aux .txt" despite the blank after its stem. The last row is one character
  // past the limit of 255.
  const std::pair<std::string, std::string> refused[] = {
      {"dev/1.hex", "a file name cannot hold \"/\""},
      {"dev\\1.hex", "a file name cannot hold \"\\\""},
      {"1?.hex", "a file name cannot hold \"?\""},
      {"a<b", "a file name cannot hold \"<\""},
      {"c:d", "a file name cannot hold \":\""},
      {"x|y", "a file name cannot hold \"|\""},
      {"\"q\"", "a file name cannot hold \"\"\""},
      {"star*", "a file name cannot hold \"*\""},
      {"tab\there", "a file name cannot hold a control character"},
      {"image.", "a file name cannot end in a dot or a blank"},
      {"image.hex ", "a file name cannot end in a dot or a blank"},
      {"CON", "Windows keeps this name for a device, whatever its extension"},
      {"nul.hex", "Windows keeps this name for a device, whatever its extension"},
      {"Com1.hex", "Windows keeps this name for a device, whatever its extension"},
      {"LPT9", "Windows keeps this name for a device, whatever its extension"},
      {"aux .txt", "Windows keeps this name for a device, whatever its extension"},
      {std::string(256, 'a'), "a file name can take at most 255 characters"},
  };
  for (const auto& [name, fault] : refused) EXPECT_EQ(DownloadNameFault(name), fault) << name;
}

}  // namespace
}  // namespace vold::web
