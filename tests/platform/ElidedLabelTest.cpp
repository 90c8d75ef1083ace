// A label for texts that users write, laid out beside other widgets in a window narrower than its text.

#include "platform/ui/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QChar kEllipsis(0x2026);

// A row as the list cells lay theirs out: the title takes what room the count beside it leaves.
struct TitleRow {
    explicit TitleRow(const QString& text) {
        title->setText(text);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(title, 1);
        layout->addWidget(count);
        window.resize(kWidth, 40);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    static constexpr int kWidth = 200;
    QWidget window;
    platform::ElidedLabel* title = new platform::ElidedLabel;
    QLabel* count = new QLabel(QStringLiteral("3/4"));
};

TEST(ElidedLabelTest, ALongTextEndsInAnEllipsisWhereTheLayoutEndsTheLabel) {
    const QString text =
        QStringLiteral("A world far longer than the row it is shown in, as players name theirs");
    TitleRow row(text);

    // The window keeps its width: the label does not ask the layout for its whole text.
    EXPECT_EQ(row.window.width(), TitleRow::kWidth);
    EXPECT_LT(row.title->width(), row.title->fontMetrics().horizontalAdvance(text));
    EXPECT_EQ(row.title->text(), text);
    EXPECT_TRUE(row.title->shownText().endsWith(kEllipsis)) << row.title->shownText().toStdString();
    EXPECT_LE(row.title->fontMetrics().horizontalAdvance(row.title->shownText()), row.title->width());
    // The count beside it is whole and in sight.
    EXPECT_GE(row.count->width(), row.count->sizeHint().width());
    EXPECT_LE(row.count->geometry().right(), row.window.width() - 1);

    // A text that fits is shown whole.
    row.title->setText(QStringLiteral("Castle"));
    EXPECT_EQ(row.title->shownText(), QStringLiteral("Castle"));
}

} // namespace
