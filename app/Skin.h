#pragma once

// The application's one custom look: a style sheet kept in the program and
// applied to every window the application opens, held by a non-visual
// component of the main window.

#include <QObject>
#include <QString>

namespace velloran {

inline constexpr char kSkinComponentName[] = "SkinData1";
inline constexpr char kDefaultSkinStore[] = "(Good)";
inline constexpr int kDefaultDisableTag = 99;

// The dynamic property by which the style sheet's rules find the widgets the
// skin draws: kSkinnedWindow on windows, kSkinnedControl on the rest.
inline constexpr char kSkinnedProperty[] = "skinned";
inline constexpr char kSkinnedWindow[] = "window";
inline constexpr char kSkinnedControl[] = "true";

class SkinData : public QObject {
    Q_OBJECT
    // On from the start; off gives back the platform's plain look.
    Q_PROPERTY(bool Active READ active WRITE setActive)
    // The embedded skin's name, in parentheses: "(Good)" is :/skins/Good.qss.
    Q_PROPERTY(QString SkinStore READ skinStore WRITE setSkinStore)
    // A widget whose tag is this value keeps its plain look.
    Q_PROPERTY(int DisableTag READ disableTag WRITE setDisableTag)

public:
    explicit SkinData(QObject *parent);
    ~SkinData() override;
    SkinData(const SkinData &) = delete;
    SkinData &operator=(const SkinData &) = delete;

    bool active() const { return active_; }
    void setActive(bool active);
    QString skinStore() const { return skinStore_; }
    void setSkinStore(const QString &skinStore);
    int disableTag() const { return disableTag_; }
    void setDisableTag(int tag) { disableTag_ = tag; }

    // The style sheet of the skin named by SkinStore; empty when the program
    // holds no such skin.
    QString styleSheet() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void remove();
    void mark(QWidget &widget) const;

    bool active_ = false;
    QString skinStore_ = QString::fromLatin1(kDefaultSkinStore);
    int disableTag_ = kDefaultDisableTag;
};

} // namespace velloran
