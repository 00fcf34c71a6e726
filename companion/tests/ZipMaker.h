#pragma once
// Writes zip archives with exactly the member names and attributes a test asks for, including
// names no careful tool would write ("../x", "/tmp/x", backslashes, links).
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

struct ZipMember {
    std::string name;
    std::string data;
    bool link = false; // stored as a Unix symbolic link whose target is `data`
};

inline bool makeZip(const std::string& path, const std::vector<ZipMember>& members) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    for (const auto& m : members) {
        zip_source_t* src = zip_source_buffer(z, m.data.data(), m.data.size(), 0);
        const zip_int64_t index =
            zip_file_add(z, m.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        if (m.link) {
            const zip_uint32_t mode = S_IFLNK | 0777;
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             mode << 16);
        }
    }
    return zip_close(z) == 0;
}
