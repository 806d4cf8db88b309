#include "params/parameter_listing.h"

#include <optional>
#include <string>

#include "params/parameter_lines.h"
#include "run/text_files.h"

namespace vold {
namespace {

// The fields of each line, in the listing's order: a call with its SSID
// after "-", the others alone.
struct ListingLine {
  Field field;
  std::optional<Field> after_dash;
};
constexpr ListingLine kListing[kListingLineCount] = {
    {Field::kSuspendTime, std::nullopt},
    {Field::kFlags, std::nullopt},
    {Field::kFlags2, std::nullopt},
    {Field::kSourceCall, Field::kSourceSsid},
    {Field::kDestinationCall, Field::kDestinationSsid},
    {Field::kMessageToCall, std::nullopt},
    {Field::kObjectName, std::nullopt},
};

// A field missing from the listing, or listed twice, is found here.
constexpr bool ListsEveryFieldOnce() {
  for (size_t f = 0; f < kFieldCount; ++f) {
    size_t times = 0;
    for (const ListingLine& line : kListing)
      times += (line.field == static_cast<Field>(f)) + (line.after_dash == static_cast<Field>(f));
    if (times != 1) return false;
  }
  return true;
}
static_assert(ListsEveryFieldOnce(), "the listing shows every field once");

// The labels line up the values in one column: "SuspendTime=     ".
constexpr size_t kValueColumn = 17;

// A number in decimal; a call as stored, nothing when never set; a text as
// its ten raw bytes, byte 0 included.
std::string Shown(const ParameterSet& parameters, Field field) {
  switch (KindOf(field)) {
    case FieldKind::kNumber:
      return std::to_string(FieldNumber(parameters, field));
    case FieldKind::kCall:
    case FieldKind::kText:
      break;
  }
  return FieldBytes(parameters, field);
}

}  // namespace

void ListParameters(const ParameterSet& parameters, TextWriter& console) {
  for (const ListingLine& line : kListing) {
    std::string text = std::string(FieldInfoOf(line.field).field_name) + "=";
    text.resize(kValueColumn, ' ');
    text += Shown(parameters, line.field);
    if (line.after_dash) text.append("-").append(Shown(parameters, *line.after_dash));
    WriteLine(console, text);
  }
}

std::array<bool, kListingLineCount> ListedValuesThatDiffer(const ParameterSet& a,
                                                           const ParameterSet& b) {
  std::array<bool, kListingLineCount> differ{};
  for (size_t i = 0; i < kListingLineCount; ++i) {
    const ListingLine& line = kListing[i];
    differ[i] =
        FieldBytes(a, line.field) != FieldBytes(b, line.field) ||
        (line.after_dash && FieldBytes(a, *line.after_dash) != FieldBytes(b, *line.after_dash));
  }
  return differ;
}

}  // namespace vold
