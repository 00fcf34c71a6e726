#pragma once
// Reading the resource directory of a Portable Executable image (a Windows resource module such
// as a ".skn" skin file) held in memory. The image is treated as data only: no code is loaded,
// every offset and size is checked against the bytes present, and only the three directory levels
// (type, name, language) are followed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvel::platform {

// Standard resource types.
inline constexpr std::uint16_t kResourceBitmap = 2;  // RT_BITMAP
inline constexpr std::uint16_t kResourceRcData = 10; // RT_RCDATA

// A resource type or name: a number or a text (compared without regard to ASCII case).
using ResourceId = std::variant<std::uint16_t, std::string>;

// "#123" and plain digits name the number 123, as the Windows loader's MAKEINTRESOURCE strings
// do; anything else is a text name.
ResourceId resourceIdFromText(std::string_view text);

struct ResourceEntry {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::span<const std::uint8_t> data; // points into the image given to PeResources::open
};

class PeResources {
public:
    // Parses the image; false (with everything empty) when it is not a PE image with a readable
    // resource directory. The bytes must outlive this object.
    bool open(std::span<const std::uint8_t> image);
    bool isOpen() const { return open_; }

    // The bytes of resource `name` of `type` (the first language present), or nullopt.
    std::optional<std::span<const std::uint8_t>> find(const ResourceId& type,
                                                      const ResourceId& name) const;

    // Every resource found, in directory order.
    const std::vector<ResourceEntry>& entries() const { return entries_; }

private:
    bool open_ = false;
    std::vector<ResourceEntry> entries_;
};

} // namespace orvel::platform
