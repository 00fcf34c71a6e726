#pragma once
// Writing a Windows resource module: a PE32+ image whose only section, ".rsrc", holds a resource
// directory (type, name, language) and the resources' bytes. It carries no code; Orvel reads it
// with orvel::platform::PeResources, and Windows tools read it as a resource-only library.
#include "orvel/platform/PeResources.h"

#include <cstdint>
#include <vector>

namespace orvel::skinpack {

struct Resource {
    platform::ResourceId type;
    platform::ResourceId name; // text names are stored in upper case, as resource compilers do
    std::vector<std::uint8_t> data;
};

// The image bytes. Resources with the same type and name: the later one is kept.
std::vector<std::uint8_t> writeResourceModule(const std::vector<Resource>& resources);

} // namespace orvel::skinpack
