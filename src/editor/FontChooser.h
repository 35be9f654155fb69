#pragma once

#include <QFont>
#include <QObject>

#include <optional>

class QWidget;

// A font chooser kept like a dialog component, shown through the dialog seam, with no size limits.
class FontChooser final : public QObject
{
    Q_OBJECT

public:
    explicit FontChooser(QWidget *parent);

    // The chosen font, or none when the user cancels.
    std::optional<QFont> choose(const QFont &initial) const;

private:
    QWidget *m_parent;
};
