/*
 * Reads the AVOptions of an FFmpeg object and its children into flat rows, and shows them in a
 * table dialog. readInto walks the object's own options, skipping named constants and deprecated
 * entries and filtering by flag mask, then recurses into child objects. showOptionsDialog makes
 * one table row per OptionRow; a value cell is editable only for an editable row when an apply
 * callback exists. On OK the changed values are keyed "group.name" and passed to apply, and the
 * dialog stays open listing any names it refused.
 */
#include "StageOptions.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvel::vexom {

namespace {

// Collapses FFmpeg's option types into the short names shown in the tooltip: the integer widths
// share "int", float and double share "float", and unlisted types become "value".
const char* typeName(AVOptionType t) {
    switch (t) {
    case AV_OPT_TYPE_FLAGS:
        return "flags";
    case AV_OPT_TYPE_INT:
    case AV_OPT_TYPE_INT64:
    case AV_OPT_TYPE_UINT64:
        return "int";
    case AV_OPT_TYPE_DOUBLE:
    case AV_OPT_TYPE_FLOAT:
        return "float";
    case AV_OPT_TYPE_STRING:
        return "string";
    case AV_OPT_TYPE_RATIONAL:
        return "rational";
    case AV_OPT_TYPE_BINARY:
        return "binary";
    case AV_OPT_TYPE_DICT:
        return "dictionary";
    case AV_OPT_TYPE_IMAGE_SIZE:
        return "size";
    case AV_OPT_TYPE_PIXEL_FMT:
        return "pixel format";
    case AV_OPT_TYPE_SAMPLE_FMT:
        return "sample format";
    case AV_OPT_TYPE_VIDEO_RATE:
        return "rate";
    case AV_OPT_TYPE_DURATION:
        return "duration";
    case AV_OPT_TYPE_COLOR:
        return "colour";
    case AV_OPT_TYPE_CHLAYOUT:
        return "channel layout";
    case AV_OPT_TYPE_BOOL:
        return "bool";
    default:
        return "value";
    }
}

void readInto(void* object, int mask, bool editable, std::vector<OptionRow>& rows, int depth) {
    // Depth 0 is the object itself, so children and grandchildren are read and anything deeper is
    // ignored.
    if (!object || depth > 2)
        return;
    // The AVClass pointer is the first member of any object with AVOptions, which is what
    // readOptions requires of its argument.
    const AVClass* cls = *static_cast<const AVClass* const*>(object);
    const std::string group = cls && cls->class_name ? cls->class_name : "";
    const AVOption* o = nullptr;
    while ((o = av_opt_next(object, o))) {
        // AV_OPT_TYPE_CONST entries are named values belonging to another option, not options of
        // their own.
        if (o->type == AV_OPT_TYPE_CONST || (o->flags & AV_OPT_FLAG_DEPRECATED))
            continue;
        // With mask 0 every option passes; otherwise at least one of the mask's bits must be set
        // on the option.
        if (mask && !(o->flags & mask))
            continue;
        OptionRow row;
        row.name = o->name;
        row.type = typeName(o->type);
        row.help = o->help ? o->help : "";
        row.group = group;
        // Editable only when the caller allows it and FFmpeg marks the option changeable at run
        // time.
        row.editable = editable && (o->flags & AV_OPT_FLAG_RUNTIME_PARAM);
        uint8_t* value = nullptr;
        // av_opt_get allocates the printed value, which is copied and freed here; a failed read
        // still adds the row with an empty value.
        if (av_opt_get(object, o->name, 0, &value) >= 0 && value) {
            row.value = reinterpret_cast<const char*>(value);
            av_free(value);
        }
        rows.push_back(std::move(row));
    }
    void* child = nullptr;
    while ((child = av_opt_child_next(object, child)))
        readInto(child, mask, editable, rows, depth + 1);
}

} // namespace

std::vector<OptionRow> readOptions(void* object, int mask, bool editable) {
    std::vector<OptionRow> rows;
    readInto(object, mask, editable, rows, 0);
    return rows;
}

void showOptionsDialog(void* parent, const StageOptions& options) {
    auto* dialog = new QDialog(static_cast<QWidget*>(parent));
    // The dialog deletes itself on close, so this function returns at once without owning it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName("VexomStageOptions");
    dialog->setWindowTitle(QString::fromStdString(options.title));
    auto* layout = new QVBoxLayout(dialog);
    auto* table = new QTableWidget(static_cast<int>(options.rows.size()), 3, dialog);
    table->setHorizontalHeaderLabels({"Option", "Value", "Description"});
    table->verticalHeader()->hide();
    for (int i = 0; i < static_cast<int>(options.rows.size()); ++i) {
        const OptionRow& r = options.rows[static_cast<size_t>(i)];
        auto* name = new QTableWidgetItem(QString::fromStdString(r.name));
        name->setFlags(Qt::ItemIsEnabled);
        name->setToolTip(QString::fromStdString(r.group + " (" + r.type + ")"));
        auto* value = new QTableWidgetItem(QString::fromStdString(r.value));
        // Without an apply callback no value cell is editable, even for runtime options.
        value->setFlags(r.editable && options.apply
                            ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::ItemIsEnabled);
        auto* help = new QTableWidgetItem(QString::fromStdString(r.help));
        help->setFlags(Qt::ItemIsEnabled);
        table->setItem(i, 0, name);
        table->setItem(i, 1, value);
        table->setItem(i, 2, help);
    }
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    layout->addWidget(table);
    // When nothing can be edited the dialog gets only a Close button and the note is left out.
    const bool anyEditable =
        options.apply && std::any_of(options.rows.begin(), options.rows.end(),
                                     [](const OptionRow& r) { return r.editable; });
    if (anyEditable) {
        auto* note = new QLabel(
            "Values in the second column that can be edited apply to the picture at once.", dialog);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox(
        anyEditable ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Close,
        dialog);
    layout->addWidget(buttons);
    // Copied, because the accepted handler runs after the caller's options may be gone.
    auto rows = options.rows;
    auto apply = options.apply;
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, table, rows, apply] {
        std::map<std::string, std::string> changed;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            // Each row's cell text is compared with its value when the dialog opened; only
            // editable rows whose text differs are collected.
            const std::string now = table->item(i, 1)->text().toStdString();
            if (rows[static_cast<size_t>(i)].editable && now != rows[static_cast<size_t>(i)].value)
                changed[rows[static_cast<size_t>(i)].group + "." +
                        rows[static_cast<size_t>(i)].name] = now;
        }
        // apply is called only when something changed; with no callback nothing is refused.
        const auto refused =
            apply && !changed.empty() ? apply(changed) : std::vector<std::string>{};
        if (!refused.empty()) {
            QString list;
            for (const auto& n : refused)
                list += "\n" + QString::fromStdString(n);
            QMessageBox::warning(dialog, dialog->windowTitle(),
                                 "These values were not accepted:" + list);
            // Returning keeps the dialog open so the refused values can be corrected.
            return;
        }
        dialog->accept();
    });
    dialog->resize(640, 420);
    // Window-modal over a parent, application-modal without one.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->show();
}

} // namespace orvel::vexom
