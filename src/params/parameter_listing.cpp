#include "params/parameter_listing.h"

#include <string_view>

#include "run/text_files.h"

namespace vold {
namespace {

std::string_view RawBytes(const std::array<uint8_t, 10>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

void ListParameters(const ParameterSet& parameters) {
  TextWriter& console = Console();
  WriteLine(console, "SuspendTime=     ", parameters.SuspendTime);
  WriteLine(console, "Flags=           ", parameters.Flags);
  WriteLine(console, "Flags2=          ", parameters.Flags2);
  WriteLine(console, "SourceCall=      ", parameters.SourceCall, "-", parameters.SourceSsid);
  WriteLine(console, "DestinationCall= ", parameters.DestinationCall, "-",
            parameters.DestinationSsid);
  WriteLine(console, "MessageToCall=   ", RawBytes(parameters.MessageToCall));
  WriteLine(console, "ObjectName=      ", RawBytes(parameters.ObjectName));
}

}  // namespace vold
