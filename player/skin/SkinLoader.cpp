/*
 * Applies a skin resource module to the player's windows in numbered steps, keeping the
 * program-wide skin state in one static SkinState. LoadDefaultSkin and LoadSkinFile build a
 * module, store it in that state and hand it to apply. apply runs a NativeSkinApplier and turns a
 * SkinError into a failed SkinLoadResult that carries the step under way. Each step sets `step`
 * before touching anything, reads integers from the INIFILE layout text, pictures by name and
 * colours from resources 101 and 100, and moves, resizes or repaints the widgets in SkinTargets,
 * skipping null ones. Later steps build on values set by earlier ones, such as the menu picture,
 * the pan owner and the band positions.
 */
#include "skin/SkinLoader.h"

#include "skin/SkinMenu.h"
#include "skin/SkinText.h"

#include <QFont>

namespace orvel::skin {

// A band is shown only when its whole geometry lies inside the window rectangle. Without a window
// nothing changes, and null bands are skipped.
void HideParkedBands(EqualizerFace& e) {
    if (!e.window)
        return;
    const QRect inside(QPoint(0, 0), e.window->size());
    for (TOrvelSliderVertical* s : e.bands)
        if (s)
            s->setVisible(inside.contains(s->geometry()));
}

// Built on the first call and kept across every load, so a value a skin leaves unset keeps what
// the previous skin or the defaults gave it.
SkinState& skinState() {
    static SkinState state;
    return state;
}

QString CurrentSkinPath() {
    return skinState().currentSkinPath;
}

const SkinResourceModule* SkinModule() {
    return skinState().module.get();
}

namespace {

// Runs the steps of one skin, remembering which one is under way for the error report.
class NativeSkinApplier {
public:
    NativeSkinApplier(SkinTargets& t, const SkinResourceModule* module, bool nativeFile)
        : t_(t), m_(module), native_(nativeFile) {}

    // The step under way, which apply reports when a SkinError escapes run. Step 2 covers the
    // module check and reading the layout.
    int step = 0;

    // Step 19 runs only for skin files; the default skin skips it.
    void run() {
        step = 2;
        if (!m_)
            throw SkinError("The skin is not a resource module");
        // The INIFILE layout text, read once and used by every key lookup.
        layout_ = m_->data(QStringLiteral("INIFILE"));
        step3();
        step4();
        step5();
        step6();
        step7();
        step8();
        step9();
        step10();
        step11();
        step12();
        step13();
        step14();
        step15();
        step16();
        step17();
        step18();
        if (native_)
            step19();
        step20();
    }

private:
    std::optional<int> key(const QString& k) const { return ReadSkinInt(layout_, k); }

    // Moves `w` to the skin's position; a missing key keeps that coordinate.
    void place(QWidget* w, const QString& leftKey, const QString& topKey) {
        const auto l = key(leftKey);
        const auto tp = key(topKey);
        if (w)
            w->move(l.value_or(w->x()), tp.value_or(w->y()));
    }

    // Only reached from the steps, after run has checked the module, so m_ is not null here.
    QImage bmp(const char* name) const { return m_->bitmap(QString::fromLatin1(name)); }

    // The picture is fetched before the null check, so an error reading it ends the step even when
    // the button is absent.
    void button(TOrvelButton* b, const char* name) {
        const QImage img = bmp(name);
        if (b)
            b->SetImage(img);
    }

    void step3() {
        step = 3;
        auto& e = t_.equalizer;
        // The equalizer window takes the size of its background picture. The main window takes the
        // panel's width after LoadPanel and keeps its own height.
        const QImage eq = bmp("eqmain");
        if (e.background)
            e.background->SetPicture(eq);
        if (auto* panel = t_.main.OrvelMain1)
            panel->LoadPanel(*m_);
        if (e.window)
            e.window->resize(eq.size());
        if (t_.main.window && t_.main.OrvelMain1)
            t_.main.window->resize(t_.main.OrvelMain1->width(), t_.main.window->height());
    }

    void step4() {
        step = 4;
        auto toggle = [&](TOrvelButton* b, const char* name, bool on) {
            const QImage img = bmp(name);
            if (!b)
                return;
            b->Toggle = true;
            b->SetImage(img);
            // State 2 shows the switched-on look, state 1 the off look.
            b->SetState(on ? 2 : 1);
        };
        toggle(t_.main.Repeatbtn, "repon", t_.repeatOn());
        toggle(t_.main.Shuffle, "shuffleon", t_.shuffleOn());
        toggle(t_.equalizer.EkImgBtn8, "eqon", t_.equalizerOn());
    }

    void step5() {
        step = 5;
        auto& mw = t_.main;
        auto& pl = t_.playlist;
        button(t_.equalizer.EkImgBtn1, "preset");
        button(mw.pausebtn, "pause");
        button(mw.EkImgBtn6, "close");
        button(pl.EkImgBtn6, "close");
        button(mw.EkImgBtn5, "open");
        button(mw.EkImgBtn7, "about");
        button(mw.EkImgBtn4, "minimize");
        button(mw.Play, "play");
        button(mw.next, "next");
        button(mw.prev, "prev");
        button(mw.speedbutton1, "stop");
        button(mw.EkImgBtn2, "showpl");
        button(mw.EkImgBtn3, "eq");
        button(mw.EkImgBtn1, "mode");
        button(pl.EkImgBtn2, "remove");
        button(pl.add, "add");
        button(pl.EkImgBtn1, "misc");
        button(pl.EkImgBtn3, "plmisc");
    }

    // Moves the balance slider to the window that panowner names, keeping its position in the new
    // parent. show is needed because Qt hides a widget whose parent changes. The owner from an
    // earlier skin stays when the key is absent.
    void applyPanOwner() {
        const auto owner = key(QStringLiteral("panowner"));
        if (owner)
            skinState().panowner = *owner;
        TOrvelSlider* balance = t_.main.vsslider14;
        QWidget* parent = skinState().panowner == 0 ? t_.main.window : t_.equalizer.window;
        if (balance && parent && balance->parentWidget() != parent) {
            const QPoint at = balance->pos();
            balance->setParent(parent);
            balance->move(at);
            balance->show();
        }
    }

    void step6() {
        step = 6;
        // Relays out the playlist after the pan owner; step 16 relays it out again once the
        // playlist pictures are loaded.
        applyPanOwner();
        if (t_.playlist.relayout)
            t_.playlist.relayout();
    }

    void step7() {
        step = 7;
        // Missing keys give 0, so a skin without them gets an empty visualisation rectangle at 0,
        // 0.
        const int w = key(QStringLiteral("visw")).value_or(0);
        const int h = key(QStringLiteral("vish")).value_or(0);
        const int top = key(QStringLiteral("vist")).value_or(0);
        const int left = key(QStringLiteral("visl")).value_or(0);
        if (auto* panel = t_.main.OrvelMain1)
            panel->SetVisRect(left, top, w, h);
    }

    void step8() {
        step = 8;
        auto& mw = t_.main;
        place(mw.Play, "playleft", "playtop");
        place(mw.pausebtn, "speedbutton2left", "speedbutton2top");
        place(mw.speedbutton1, "speedbutton1left", "speedbutton1top");
        place(mw.prev, "prevleft", "prevtop");
        place(mw.next, "nextleft", "NEXTtop");
        place(mw.EkImgBtn5, "ekimgbtn5left", "ekimgbtn5top");
        place(mw.EkImgBtn2, "ekimgbtn2left", "ekimgbtn2top");
        place(mw.EkImgBtn3, "ekimgbtn3left", "ekimgbtn3top");
        place(mw.EkImgBtn1, "ekimgbtn1left", "ekimgbtn1top");
        place(mw.EkImgBtn4, "ekimgbtn4left", "ekimgbtn4top");
        place(mw.EkImgBtn6, "ekimgbtn6left", "ekimgbtn6top");
        place(mw.scroll, "scrollLeft", "scrolltop");
        if (mw.scroll)
            mw.scroll->LoadBackground(*m_);
    }

    void step9() {
        step = 9;
        auto& pl = t_.playlist;
        // Only the horizontal positions of the playlist buttons come from these keys. The vertical
        // offsets go into buttonBottom, one per button, and each is kept when its key is absent.
        if (pl.add)
            pl.add->move(key(QStringLiteral("fekimg1l")).value_or(pl.add->x()), pl.add->y());
        if (pl.skin) {
            const char* keys[4] = {"fekimg1t", "fekimg3t", "fekimg4t", "fekimg5t"};
            for (int i = 0; i < 4; ++i)
                pl.skin->buttonBottom[i] =
                    key(QString::fromLatin1(keys[i])).value_or(pl.skin->buttonBottom[i]);
        }
        auto left = [&](TOrvelButton* b, const char* k) {
            if (b)
                b->move(key(QString::fromLatin1(k)).value_or(b->x()), b->y());
        };
        left(pl.EkImgBtn2, "fekimg3l");
        left(pl.EkImgBtn1, "fekimg4l");
        left(pl.EkImgBtn3, "fekimg5l");
    }

    void step10() {
        step = 10;
        auto& mw = t_.main;
        if (auto* v = mw.vsslider1) {
            place(v, "volleft", "voltop");
            // The volume slider is placed, then sized, then given its pictures; the seek bar is
            // sized before it is placed.
            v->resize(key(QStringLiteral("volw")).value_or(v->width()),
                      key(QStringLiteral("volh")).value_or(v->height()));
            v->LoadImages(*m_, QStringLiteral("volruler"), QStringLiteral("volthumb"),
                          QStringLiteral("volprogress"));
        }
        if (auto* panel = mw.OrvelMain1) {
            panel->TimeTop = key(QStringLiteral("timertop")).value_or(panel->TimeTop);
            panel->TimeLeft = key(QStringLiteral("timerleft")).value_or(panel->TimeLeft);
            panel->update();
        }
        if (auto* b = mw.bar) {
            b->resize(key(QStringLiteral("barw")).value_or(b->width()), b->height());
            place(b, "barl", "bart");
            b->LoadImages(*m_, QStringLiteral("rulerbar"), QStringLiteral("rulerthumb"),
                          QStringLiteral("rulerprogress"));
        }
        if (auto* p = mw.vsslider14)
            p->LoadImages(*m_, QStringLiteral("panruler"), QStringLiteral("panthumb"),
                          QStringLiteral("panprogress"));
        // Skin files also dress the visualisation buttons here; step 17 dresses them again for
        // every skin.
        if (native_) {
            button(t_.vis.VisNext, "visnext");
            button(t_.vis.VisPrev, "visprev");
        }
    }

    void step11() {
        step = 11;
        auto& mw = t_.main;
        place(t_.equalizer.EkImgBtn8, "eqbtnleft", "eqbtntop");
        place(t_.equalizer.EkImgBtn1, "presetleft", "presettop");
        // Only stored in the shared state; nothing in this file moves the equalizer from it.
        if (auto m = key(QStringLiteral("eqmove")))
            skinState().eqmove = *m;
        place(mw.Shuffle, "shuffleleft", "shuffletop");
        place(mw.Repeatbtn, "repeatleft", "repeattop");
        if (auto* a = mw.EkImgBtn7)
            a->move(a->x(), key(QStringLiteral("abouttop")).value_or(a->y()));
        // The balance slider takes pantop and panleft in two moves, each move keeping the other
        // coordinate.
        if (auto* p = mw.vsslider14) {
            p->move(p->x(), key(QStringLiteral("pantop")).value_or(p->y()));
            p->move(key(QStringLiteral("panleft")).value_or(p->x()), p->y());
            p->resize(key(QStringLiteral("panwidth")).value_or(p->width()), p->height());
        }
        if (auto* a = mw.EkImgBtn7)
            a->move(key(QStringLiteral("aboutleft")).value_or(a->x()), a->y());
        auto& pl = t_.playlist;
        if (pl.EkImgBtn6) {
            pl.EkImgBtn6->move(pl.EkImgBtn6->x(),
                               key(QStringLiteral("closepltop")).value_or(pl.EkImgBtn6->y()));
            // closeplleft is a distance from the playlist window's right edge: with a 275-pixel
            // window and a value of 11, the button goes to x 264. The distance is also kept in
            // closeRight.
            if (auto d = key(QStringLiteral("closeplleft"))) {
                if (pl.skin)
                    pl.skin->closeRight = *d;
                if (pl.window)
                    pl.EkImgBtn6->move(pl.window->width() - *d, pl.EkImgBtn6->y());
            }
        }
    }

    void step12() {
        step = 12;
        auto& e = t_.equalizer;
        // Eighteen bands, with keys Eq1Left and Eq1TOp through Eq18Left and Eq18TOp.
        for (int i = 0; i < 18; ++i)
            place(e.bands[i], QStringLiteral("Eq%1Left").arg(i + 1),
                  QStringLiteral("Eq%1TOp").arg(i + 1));
        place(e.Preamp, "preamleft", "preamtop");
        for (TOrvelSliderVertical* s : e.bands)
            if (s)
                s->LoadImages(*m_, QStringLiteral("eqruler"), QStringLiteral("eqthumb"),
                              QStringLiteral("eqprogress"));
        if (e.Preamp)
            e.Preamp->LoadImages(*m_, QStringLiteral("eqruler"), QStringLiteral("eqthumb"),
                                 QStringLiteral("eqprogress"));
        // Runs after the bands are placed, so visibility follows the new positions.
        HideParkedBands(e);
    }

    void step13() {
        step = 13;
        // Colours come from resource 101; any colour absent there keeps its earlier value in the
        // shared state.
        InterfaceColours& c = skinState().colours;
        auto read = [&](QColor& into, const char* k) {
            if (auto v = ReadSkinColor(*m_, 101, QString::fromLatin1(k)))
                into = *v;
        };
        read(c.Hint1, "Hint1");
        read(c.Hint2, "Hint2");
        read(c.Menus1, "Menus1");
        read(c.Menus2, "Menus2");
        read(c.SpectrumBar, "SpectrumBar");
        read(c.SpectrumPeack, "SpectrumPeack");
        if (auto* panel = t_.main.OrvelMain1) {
            auto& s = panel->spectrum();
            // Each spectrum coordinate falls back to the panel's current one.
            panel->PlaceSpectrum(key(QStringLiteral("spectrumleft")).value_or(s.left),
                                 key(QStringLiteral("spectrumtop")).value_or(s.top),
                                 key(QStringLiteral("spectrumwidth")).value_or(s.width),
                                 key(QStringLiteral("spectrumheight")).value_or(s.height),
                                 c.SpectrumBar, c.SpectrumPeack);
        }
    }

    void step14() {
        step = 14;
        const QImage back = bmp("back");
        if (auto* panel = t_.main.OrvelMain1)
            panel->SetSpectrumBackground(back);
        InterfaceColours& c = skinState().colours;
        if (auto v = ReadSkinColor(*m_, 101, QStringLiteral("FontColor")))
            c.FontColor = *v;
        if (t_.main.window && t_.main.scroll) {
            // The title font is the window's font at 10 points and only the scroll gets it; the
            // window itself gets the font colour through its palette.
            QFont font = t_.main.window->font();
            font.setPointSize(10);
            QPalette pal = t_.main.window->palette();
            pal.setColor(QPalette::WindowText, c.FontColor);
            t_.main.window->setPalette(pal);
            t_.main.scroll->SetTitleFont(font, c.FontColor);
        }
    }

    void step15() {
        step = 15;
        // Stored so that step 16 dresses the playlist menus with the same picture.
        skinState().menuPicture = bmp("MENU");
        const auto& c = skinState().colours;
        for (QMenu* m : t_.main.menus)
            ApplyMenuSkin(m, skinState().menuPicture, c.Menus1, c.Menus2);
    }

    void step16() {
        step = 16;
        auto& pl = t_.playlist;
        // Works on a copy and writes it back only at the end, so a picture or colour that fails to
        // load leaves the playlist skin as it was. Without a playlist skin, the copy is filled and
        // then dropped.
        PlaylistSkin loaded = pl.skin ? *pl.skin : PlaylistSkin{};
        loaded.pltrackbar = bmp("pltrackbar");
        loaded.pltrackruler = bmp("pltrackruler");
        loaded.pltop = bmp("pltop");
        loaded.plbottom = bmp("plbottom");
        loaded.plright = bmp("plright");
        loaded.plleft = bmp("plleft");
        loaded.tabcontainer = bmp("tabcontainer");
        loaded.tabbutton = bmp("tabbutton");
        loaded.setSliceDefaults();
        // Resource 100 holds the playlist colours and font as text; a missing font name gives an
        // empty string.
        const QByteArray colours = m_->data(QStringLiteral("100"));
        auto read = [&](QColor& into, const char* k) {
            if (auto v = ReadSkinColorText(colours, QString::fromLatin1(k)))
                into = *v;
        };
        read(loaded.Normal, "Normal");
        read(loaded.Current, "Current");
        read(loaded.NormalBG, "NormalBG");
        read(loaded.SelectedBG, "SelectedBG");
        loaded.Font = QString::fromUtf8(
            ReadSkinValue(colours, QStringLiteral("Font")).value_or(QByteArray()));
        if (pl.skin)
            *pl.skin = loaded;
        const auto& c = skinState().colours;
        for (QMenu* m : pl.menus)
            ApplyMenuSkin(m, skinState().menuPicture, c.Menus1, c.Menus2);
        if (auto* panel = t_.main.OrvelMain1) {
            panel->spectrum().bar = c.SpectrumBar;
            panel->spectrum().peak = c.SpectrumPeack;
        }
        if (pl.relayout)
            pl.relayout();
        if (pl.window)
            pl.window->update();
    }

    void step17() {
        step = 17;
        // Any non-zero value turns the in-window visualisation on.
        if (auto v = key(QStringLiteral("showvis")))
            skinState().showvis = *v != 0;
        if (auto* panel = t_.main.OrvelMain1)
            panel->VisInWindow = skinState().showvis;
        button(t_.main.VisBtn, "visbutton");
        place(t_.main.VisBtn, "VisBtnLeft", "VisBtnTop");
        const QImage visbmp = bmp("visbmp");
        if (t_.vis.background)
            t_.vis.background->SetPicture(visbmp);
        if (t_.vis.window)
            t_.vis.window->resize(visbmp.size());
        place(t_.vis.VisNext, "VisNextLeft", "VisNextTop");
        place(t_.vis.VisPrev, "VisPrevLeft", "VisPrevTop");
        button(t_.vis.VisNext, "visnext");
        button(t_.vis.VisPrev, "visprev");
        // Visfw and Visfh are the right and bottom edges, not sizes: Visfl 10 and Visfw 110 give a
        // frame 100 wide. Each missing key keeps the frame's current edge.
        if (QRect* f = t_.vis.frame) {
            const int right = key(QStringLiteral("Visfw")).value_or(f->left() + f->width());
            const int bottom = key(QStringLiteral("Visfh")).value_or(f->top() + f->height());
            const int top = key(QStringLiteral("Visft")).value_or(f->top());
            const int left = key(QStringLiteral("Visfl")).value_or(f->left());
            *f = QRect(left, top, right - left, bottom - top);
        }
    }

    void step18() {
        step = 18;
        applyPanOwner();
    }

    void step19() {
        step = 19;
        if (PlaylistSkin* s = t_.playlist.skin) {
            // Reads five top slices and three bottom ones, with keys such as toprect1top or
            // botrect3right; each missing key keeps that edge.
            for (int i = 0; i < 5; ++i) {
                const QString n = QStringLiteral("toprect%1").arg(i + 1);
                Slice& r = s->top[i];
                r.top = key(n + "top").value_or(r.top);
                r.left = key(n + "left").value_or(r.left);
                r.right = key(n + "right").value_or(r.right);
                r.bottom = key(n + "bottom").value_or(r.bottom);
            }
            for (int i = 0; i < 3; ++i) {
                const QString n = QStringLiteral("botrect%1").arg(i + 1);
                Slice& r = s->bottom[i];
                r.top = key(n + "top").value_or(r.top);
                r.left = key(n + "left").value_or(r.left);
                r.right = key(n + "right").value_or(r.right);
                r.bottom = key(n + "bottom").value_or(r.bottom);
            }
        }
        if (t_.vis.window)
            t_.vis.window->hide();
        if (t_.playlist.window)
            t_.playlist.window->update();
        // Glued windows follow the main window when it moves.
        if (QWidget* w = t_.main.window)
            w->move(w->x(), w->y() - 1);
    }

    void step20() {
        step = 20;
        // Re-syncs the equalizer button with the switch after every other step.
        if (auto* b = t_.equalizer.EkImgBtn8)
            b->SetState(t_.equalizerOn() ? 2 : 1);
    }

    SkinTargets& t_;
    const SkinResourceModule* m_;
    bool native_;
    QByteArray layout_;
};

// Only SkinError is caught; success returns the default result, which is ok with step 0.
SkinLoadResult apply(SkinTargets& targets, const SkinResourceModule* module, bool native) {
    NativeSkinApplier applier(targets, module, native);
    try {
        applier.run();
    } catch (const SkinError& e) {
        return {false, applier.step, QString::fromStdString(e.what())};
    }
    return {};
}

} // namespace

SkinLoadResult LoadDefaultSkin(SkinTargets& targets, const QByteArray& resourceImage) {
    SkinState& s = skinState();
    // Releases the previous skin file's module before building the default one, and clears the
    // path so CurrentSkinPath reports the default skin.
    s.module.reset();
    s.currentSkinPath.clear();
    QString error;
    // The decoding error text is not passed on; a module that fails to build makes step 2 fail
    // with its own message.
    s.defaultModule = SkinResourceModule::fromBytes(resourceImage, &error);
    return apply(targets, s.defaultModule.get(), false);
}

SkinLoadResult LoadSkinFile(SkinTargets& targets, const QString& path) {
    SkinState& s = skinState();
    s.module.reset();
    QString error;
    // The path is recorded even when the file fails to open.
    s.module = SkinResourceModule::fromFile(path, &error);
    s.currentSkinPath = path;
    SkinLoadResult r = apply(targets, s.module.get(), true);
    // When no module was built, the opener's own error replaces step 2's generic message.
    if (!r.ok && !s.module)
        r.error = error;
    return r;
}

} // namespace orvel::skin
