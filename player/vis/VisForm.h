#pragma once
// The skinned visualization window that slides out from behind the main window.
#include "skin/SkinFaces.h"

#include <QTimer>
#include <QWidget>

namespace orvel {

class TVis : public QWidget {
    Q_OBJECT
public:
    explicit TVis(QWidget* parent = nullptr);
    ~TVis() override;

    skin::TSkinPaintBox* PaintBox1; // "visbmp"
    skin::TOrvelButton *VisNext, *VisPrev;
    QTimer* Timer1; // the slide timer, 30 ms
    // Where plug-in frames are stretched: Visfl, Visft to Visfw, Visfh (right, bottom excluded).
    QRect frameRect{3, 13, 195, 104};

    skin::VisFace skinFace();
};

} // namespace orvel
