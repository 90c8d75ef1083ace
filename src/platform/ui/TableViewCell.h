#pragma once

#include <QString>
#include <QWidget>

namespace platform {

// One row of a table. Cells are made from the prototypes a table registers by reuse identifier and are reused
// across reloads, so a cell's content is whatever the data source last put into it.
class TableViewCell : public QWidget {
    Q_OBJECT

public:
    enum class SelectionStyle { None, Default };

    explicit TableViewCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style) { selectionStyle_ = style; }
    // Called when the table takes the cell back for reuse.
    virtual void prepareForReuse() {}

private:
    friend class TableView;

    QString reuseIdentifier_;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
};

} // namespace platform
