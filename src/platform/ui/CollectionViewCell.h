#pragma once

#include <QString>
#include <QWidget>

namespace platform {

// One item of a collection grid. Cells come from the prototypes a grid registers by reuse identifier and are
// reused across reloads.
class CollectionViewCell : public QWidget {
    Q_OBJECT

public:
    explicit CollectionViewCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    bool isSelected() const { return selected_; }
    // The grid marks the cell selected or not; subclasses that show it override and call this first.
    virtual void setSelected(bool selected) { selected_ = selected; }

private:
    QString reuseIdentifier_;
    bool selected_ = false;
};

} // namespace platform
