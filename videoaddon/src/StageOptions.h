#pragma once
// What the options dialog of a pipeline stage shows: the FFmpeg options (AVOptions) of the object
// behind the stage, read when asked, with their values, help texts and whether they can be
// changed while the stream plays.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvel::vexom {

struct OptionRow {
    std::string name;
    std::string type;  // "int", "float", "string", "flags", ...
    std::string value; // as FFmpeg prints it
    std::string help;
    std::string group; // the object (or child object) the option belongs to
    bool editable = false;
};

struct StageOptions {
    std::string title; // the stage's name
    std::vector<OptionRow> rows;
    // Takes the changed values of editable rows (name -> value); returns the names it refused.
    std::function<std::vector<std::string>(const std::map<std::string, std::string>&)> apply;
};

// The options of an object whose first member is an AVClass* (format and codec contexts,
// resamplers, scalers, filters) and of its children. `mask`: only options with one of these
// AV_OPT_FLAG_* bits (0: all). `editable`: options with AV_OPT_FLAG_RUNTIME_PARAM are marked so.
std::vector<OptionRow> readOptions(void* object, int mask, bool editable);

// Shows `options` in a window-modal dialog over `parent` (may be null); returns at once, the
// dialog frees itself when closed. GUI thread.
void showOptionsDialog(void* parent, const StageOptions& options);

} // namespace orvel::vexom
