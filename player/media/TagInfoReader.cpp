// The tag reader the program uses: the tag library's TTagInfo behind the TagReader interface.
#include "media/MediaInfo.h"
#include "orvel/taglib/TagInfo.h"

namespace orvel::media {
namespace {

class TagInfoReader final : public TagReader {
public:
    bool ReadFromFile(const std::string& path) override { return info_.ReadFromFile(path); }
    bool Valid() const override { return info_.Valid(); }
    int Length() const override { return info_.Length(); }
    std::string Title() const override { return info_.Title(); }
    std::string Artist(const std::string& fallback) const override {
        return info_.Artist(fallback);
    }
    std::string DisplayTitle() const override { return info_.DisplayTitle(); }

private:
    orvel::taglib::TTagInfo info_;
};

} // namespace

std::unique_ptr<TagReader> NewTagInfoReader() {
    return std::make_unique<TagInfoReader>();
}

} // namespace orvel::media
