#include "params/parameter_listing.h"

#include <string_view>

#include "run/text_files.h"

namespace vold {

void ListParameters(const ParameterSet& parameters, TextWriter& console) {
  WriteLine(console, "SuspendTime=     ", parameters.SuspendTime);
  WriteLine(console, "Flags=           ", parameters.Flags);
  WriteLine(console, "Flags2=          ", parameters.Flags2);
  WriteLine(console, "SourceCall=      ", parameters.SourceCall, "-", parameters.SourceSsid);
  WriteLine(console, "DestinationCall= ", parameters.DestinationCall, "-",
            parameters.DestinationSsid);
  WriteLine(console, "MessageToCall=   ", AsText(parameters.MessageToCall));
  WriteLine(console, "ObjectName=      ", AsText(parameters.ObjectName));
}

std::array<bool, kListingLineCount> ListedValuesThatDiffer(const ParameterSet& a,
                                                           const ParameterSet& b) {
  return {a.SuspendTime != b.SuspendTime,
          a.Flags != b.Flags,
          a.Flags2 != b.Flags2,
          a.SourceCall != b.SourceCall || a.SourceSsid != b.SourceSsid,
          a.DestinationCall != b.DestinationCall || a.DestinationSsid != b.DestinationSsid,
          a.MessageToCall != b.MessageToCall,
          a.ObjectName != b.ObjectName};
}

}  // namespace vold
